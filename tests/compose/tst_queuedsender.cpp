// Sending the Queued mailbox on a scripted SMTP connection: the stored
// header read back, the account each message goes through, one connection
// for consecutive messages of one sender, and the move of each sent message
// to Sent.
#include "../protocols/SmtpScriptConnection.h"
#include "../retrieval/StoreFaults.h"

#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "compose/MessageSender.h"
#include "compose/OutgoingMessageSaver.h"
#include "compose/QueuedSender.h"
#include "protocols/OutgoingMessageEncoder.h"
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"

#include <QTest>
#include <QTimeZone>

using namespace bf;
using namespace Qt::StringLiterals;

// Each slot builds its own store, accounts and SMTP script, so no state carries from one test to
// the next; the static helpers below build every piece of a scripted run.
class TstQueuedSender : public QObject
{
    Q_OBJECT

    static QDateTime fixedDate()
    {
        // One fixed time at UTC+1 serves as the saver's clock, the SMTP client's clock and the
        // encoder's date, so the Date in the stored message and in the expected wire bytes is the
        // same.
        return QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9), QTimeZone(3600));
    }

    // Incoming and outgoing server are the same host and the outgoing port is 25, which is why
    // opened() reports entries such as "one.example.com:25".
    static void addAccount(MessageStoreFixture &store, const QString &email, const QString &host,
                           const QString &user, const QString &password = QStringLiteral("pw"),
                           bool isPop = true)
    {
        AccountRecord a;
        a.isPop = isPop;
        a.realName = user;
        a.email = email;
        a.userName = user;
        // An empty password is stored as an empty string rather than scrambled, so the account
        // keeps no password and the sender must prompt for it, as the password tests need.
        a.password = password.isEmpty() ? QString() : scramblePassword(password);
        a.incomingServer = host;
        a.outgoingServer = host;
        a.outgoingPort = QStringLiteral("25");
        // Accounts are appended in call order; the later of two accounts holding the same address
        // is the one a tie resolves to in oneConnectionPerSender.
        AccountList(store.settings()).add(a);
    }

    static ComposedMessage message(const QString &from, const QString &subject)
    {
        ComposedMessage m;
        m.from = from;
        m.to = QStringLiteral("bob@example.com");
        m.subject = subject;
        m.body = {QStringLiteral("Hello,"), QStringLiteral("bye")};
        return m;
    }

    // Saves the message into the Queued mailbox with the fixed clock and returns the new row id,
    // taken from the saver's optional result.
    static qint64 queue(MessageStoreFixture &store, const ComposedMessage &m)
    {
        // No dialog is scripted for the save.
        ScriptedDialogs none;
        OutgoingMessageSaver saver(store.data(), none);
        saver.setClock(&fixedDate);
        return *saver.SaveMsgToFiles(m, QStringLiteral("Queued"));
    }

    // Builds the exact bytes the client must send after DATA: the sending model of the message
    // plus the X-Mailer line the SMTP client adds, encoded with the fixed date, so any difference
    // in headers or date makes the script fail.
    static QByteArray wire(const MessageStoreFixture &store, const ComposedMessage &m)
    {
        MailMessage w = m.sendingModel(store.attachmentsFolder());
        w.extraHeaderLines.append(QStringLiteral("X-Mailer: ") + SmtpClient::MailAgent);
        return OutgoingMessageEncoder::encode(w, fixedDate());
    }

    // The banner, an EHLO carrying the local host name each test sets on the client, and a
    // capability list offering AUTH LOGIN; it is repeated for every new connection.
    static void greeting(SmtpScriptConnection &c)
    {
        c.server("220 mail.example.com ESMTP")
            .client("EHLO client.example.com")
            .server("250-mail.example.com")
            .server("250 AUTH LOGIN");
    }

    // The user name is sent base64-encoded via toBase64(); the password line the client must send
    // is fixed, so every scripted login expects the same password.
    static void login(SmtpScriptConnection &c, const QByteArray &user)
    {
        c.client("AUTH LOGIN").server("334 VXNlcm5hbWU6").client(user.toBase64());
        c.server("334 UGFzc3dvcmQ6").client("cHc=").server("235 Ok");
    }

    // One message's envelope and data; `last` is the server's reply after the terminating dot, so
    // a test can refuse just that message while the rest of the dialogue stays unchanged.
    static void transaction(SmtpScriptConnection &c, const QByteArray &from,
                            const QByteArray &data, const QByteArray &last = "250 queued")
    {
        c.client("MAIL FROM:<" + from + ">").server("250 Ok");
        c.client("RCPT TO:<bob@example.com>").server("250 Ok");
        c.client("DATA").server("354 go ahead");
        // The whole encoded message is expected as one block before the lone dot line.
        c.clientBlock(data);
        c.client(".").server(last);
    }

private slots:
    // Each row is raw stored header text; tags other than the five read, such as Date, are
    // skipped, and an absent tag gives an empty string.
    void storedHeader_data()
    {
        QTest::addColumn<QString>("hdrs");
        QTest::addColumn<QStringList>("fields"); // from, subject, to, cc, bcc
        // Tag order in the text does not matter, and no Cc line leaves cc empty.
        QTest::newRow("plain") << QStringLiteral(
            "Bcc: c@x.org\r\nFrom: Ann <a@x.org>\r\nTo: b@x.org\r\nSubject: Hi\r\nDate: x\r\n")
                               << QStringList{u"Ann <a@x.org>"_s, u"Hi"_s, u"b@x.org"_s, u""_s, u"c@x.org"_s};
        QTest::newRow("folded To") << QStringLiteral("To: b@x.org,\r\n d@x.org\r\nCc: e@x.org\r\n")
                                   << QStringList{u""_s, u""_s, u"b@x.org, d@x.org"_s, u"e@x.org"_s, u""_s};
        // The continuation belongs to the skipped Date field, so it must not leak into Subject or
        // anywhere else.
        QTest::newRow("continuation after an ignored line")
            << QStringLiteral("Date: Tue\r\n more\r\nSubject: S\r\n")
            << QStringList{u""_s, u"S"_s, u""_s, u""_s, u""_s};
        // Only a tag at the start of a line counts, so "From: " inside the Subject value leaves
        // from empty.
        QTest::newRow("the first tag in the line decides")
            << QStringLiteral("Subject: From: me\r\nBcc: c@x.org\r\n")
            << QStringList{u""_s, u"From: me"_s, u""_s, u""_s, u"c@x.org"_s};
    }
    void storedHeader()
    {
        QFETCH(QString, hdrs);
        QFETCH(QStringList, fields);
        // parseStoredHeader is static, so it needs no store, settings or connection.
        const QueuedSender::StoredHeader h = QueuedSender::parseStoredHeader(hdrs);
        QCOMPARE((QStringList{h.from, h.subject, h.to, h.cc, h.bcc}), fields);
    }

    // counterText pads the index to two places ("( 2 / 5)"), fromAddress takes the part in angle
    // brackets or a bare address and gives an empty string for text with no address, and crLfLines
    // turns LF into CR LF and adds a final line end.
    void texts()
    {
        QCOMPARE(QueuedSender::counterText(2, 5), QStringLiteral("( 2 / 5)"));
        QCOMPARE(QueuedSender::summaryText(1),
                 QStringLiteral("There were errors trying to send your email(s)! 1 email(s) "
                                "not sent."));
        QCOMPARE(QueuedSender::fromAddress(QStringLiteral("Ann <a@x.org>")),
                 QStringLiteral("a@x.org"));
        QCOMPARE(QueuedSender::fromAddress(QStringLiteral("a@x.org")), QStringLiteral("a@x.org"));
        QCOMPARE(QueuedSender::fromAddress(QStringLiteral("nobody")), QString());
        QCOMPARE(QueuedSender::crLfLines(QStringLiteral("a\nb")), QStringLiteral("a\r\nb\r\n"));
    }

    // Two messages of one account share one connection and one login; the
    // third, from another account, reconnects. The From address that two
    // accounts hold goes through the later one. All three end in Sent.
    void oneConnectionPerSender()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        addAccount(store, QStringLiteral("cy@example.com"), QStringLiteral("two.example.com"),
                   QStringLiteral("cy"));
        addAccount(store, QStringLiteral("Cy <cy@example.com>"),
                   QStringLiteral("three.example.com"), QStringLiteral("cy3"));
        const ComposedMessage m1 = message(QStringLiteral("Ann <ann@example.com>"), u"One"_s);
        const ComposedMessage m2 = message(QStringLiteral("Ann <ann@example.com>"), u"Two"_s);
        const ComposedMessage m3 = message(QStringLiteral("cy@example.com"), u"Three"_s);
        // Queue order is send order: the script below lists m1, m2 and m3 in that sequence.
        queue(store, m1);
        queue(store, m2);
        queue(store, m3);

        SmtpScriptConnection c;
        greeting(c);
        // An RSET follows each greeting before the login.
        c.client("RSET").server("250 Ok");
        login(c, "ann");
        transaction(c, "ann@example.com", wire(store, m1));
        // Same sender as m1: only an RSET and a new transaction, with no greeting or login in
        // between.
        c.client("RSET").server("250 Ok");
        transaction(c, "ann@example.com", wire(store, m2));
        // The sender changes, so the connection is closed and the next one gets its own greeting,
        // RSET and login.
        c.client("QUIT");
        greeting(c);
        c.client("RSET").server("250 Ok");
        login(c, "cy3");
        transaction(c, "cy@example.com", wire(store, m3));

        ScriptedDialogs dialogs;
        // The client the sender owns is configured after construction and before run(); its host
        // name must match the EHLO line in greeting() and its clock must match the date wire()
        // encodes with.
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        QStringList counters;
        QStringList subjects;
        // Only counter and current are set, to record each progress text and each message's
        // subject in order.
        QueuedSender::Hooks hooks;
        hooks.counter = [&](const QString &t) { counters << t; };
        hooks.current = [&](const QString &t) { subjects << t; };
        sender.setHooks(hooks);
        const QueuedSender::Summary s = sender.run();
        // An empty failure() means every line matched the script; finished() means the whole
        // script was used.
        QCOMPARE(c.failure(), QString());
        QVERIFY(c.finished());
        // Three messages but two connections, one per run of consecutive messages from one sender.
        QCOMPARE(c.opened(), (QStringList{QStringLiteral("one.example.com:25"),
                                          QStringLiteral("three.example.com:25")}));
        QCOMPARE(s.failures, 0);
        QCOMPARE(s.sent, 3);
        // The first entry, shown before any message goes out, has no blank after the parenthesis;
        // each later one is in counterText's padded form, one per sent message.
        QCOMPARE(counters, (QStringList{u"(0 / 3)"_s, u"( 1 / 3)"_s, u"( 2 / 3)"_s, u"( 3 / 3)"_s}));
        QCOMPARE(subjects, (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
        // count() takes the table names QueuedMBX and SentMBX, while column() takes the mailbox
        // names Queued and Sent.
        QCOMPARE(store.count(QStringLiteral("QueuedMBX")), 0);
        QCOMPARE(store.count(QStringLiteral("SentMBX")), 3);
    }

    // The third message is refused: the first two move to Sent, the third
    // stays queued, and the summary counts it.
    void refusedMessageStaysQueued()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        const ComposedMessage m1 = message(QStringLiteral("ann@example.com"), u"One"_s);
        const ComposedMessage m2 = message(QStringLiteral("ann@example.com"), u"Two"_s);
        const ComposedMessage m3 = message(QStringLiteral("ann@example.com"), u"Three"_s);
        queue(store, m1);
        queue(store, m2);
        // The third id is kept to show that this row is the one left in Queued.
        const qint64 third = queue(store, m3);

        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        login(c, "ann");
        transaction(c, "ann@example.com", wire(store, m1));
        c.client("RSET").server("250 Ok");
        transaction(c, "ann@example.com", wire(store, m2));
        c.client("RSET").server("250 Ok");
        // The 554 reply after the data refuses only this message; the first two were already
        // accepted.
        transaction(c, "ann@example.com", wire(store, m3), "554 rejected for policy");

        ScriptedDialogs dialogs;
        // The error box carries the server's reply text without its code, and one summary box
        // follows with a count of 1.
        dialogs.expectError(MessageSender::errorText(QStringLiteral("rejected for policy")));
        dialogs.expectInformation(QueuedSender::summaryText(1));
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        const QueuedSender::Summary s = sender.run();
        QCOMPARE(c.failure(), QString());
        QCOMPARE(s.failures, 1);
        QCOMPARE(store.count(QStringLiteral("SentMBX")), 2);
        QCOMPARE(store.count(QStringLiteral("QueuedMBX")), 1);
        // A valid ID column means the row with the saved id still exists in Queued.
        QVERIFY(store.column(QStringLiteral("Queued"), third, QStringLiteral("ID")).isValid());
    }

    // Moving keeps the stored header and its Date, gives the texts CR LF
    // line ends with a final one, keeps READ and HasAttc, and re-keys the
    // attachment list to the new Sent row.
    void moveKeepsHeaderAndAttachments()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        // A Sent row already exists, so the row the move creates is the second one in Sent,
        // checked below as sentId 2.
        store.add(QStringLiteral("Sent"), QStringLiteral("From: x\r\n"), QStringLiteral("x"));
        // Header lines end in LF only and the last has none; the move must store them with CR LF
        // and a final line end.
        const QString hdrs = QStringLiteral("From: ann@example.com\nTo: bob@example.com\n"
                                            "Subject: Att\nDate: Mon, 1 Jan 2024 10:00:00 +0000");
        // The two trailing values are the READ and HasAttc values, 1 and true, that the checks
        // below expect on the Sent row.
        const qint64 id = store.add(QStringLiteral("Queued"), hdrs, QStringLiteral("Body\nend"),
                                    1, true);
        // One attachment row keyed to the Queued row; after the move it must name the Sent row and
        // mailbox.
        store.addAttachmentList(id, QStringLiteral("Queued"), QString());
        // The expected wire bytes come from an equivalent composed message, encoded with the
        // client's fixed clock rather than the stored Date.
        ComposedMessage m = message(QStringLiteral("ann@example.com"), QStringLiteral("Att"));
        m.body = {QStringLiteral("Body"), QStringLiteral("end")};

        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        login(c, "ann");
        transaction(c, "ann@example.com", wire(store, m));
        ScriptedDialogs dialogs;
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        QCOMPARE(sender.run().failures, 0);
        QCOMPARE(c.failure(), QString());
        QCOMPARE(store.count(QStringLiteral("QueuedMBX")), 0);
        // Sent already held one row before the move.
        const qint64 sentId = 2;
        QCOMPARE(store.column(QStringLiteral("Sent"), sentId, QStringLiteral("Hdrs")).toString(),
                 QStringLiteral("From: ann@example.com\r\nTo: bob@example.com\r\n"
                                "Subject: Att\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n"));
        QCOMPARE(store.column(QStringLiteral("Sent"), sentId, QStringLiteral("Msg")).toString(),
                 QStringLiteral("Body\r\nend\r\n"));
        QCOMPARE(store.column(QStringLiteral("Sent"), sentId, QStringLiteral("READ")).toInt(), 1);
        QCOMPARE(store.column(QStringLiteral("Sent"), sentId, QStringLiteral("HasAttc")).toInt(),
                 1);
        // Raw SQL on the attachment table: its single row must now carry the Sent id and the
        // mailbox name Sent.
        Statement st(store.data().database(), QStringLiteral("SELECT MSGID, MbxID FROM Attachm"));
        QVERIFY(st.step());
        QCOMPARE(st.integer(0), sentId);
        QCOMPARE(st.text(1), QStringLiteral("Sent"));
    }

    // A Sent row the store refuses leaves the message in Queued, with its
    // attachment list, and shows the recovery box.
    void failedMoveKeepsTheMessage()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        const ComposedMessage m1 = message(QStringLiteral("ann@example.com"), u"One"_s);
        const qint64 id = queue(store, m1);
        store.addAttachmentList(id, QStringLiteral("Queued"), QString());

        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        login(c, "ann");
        transaction(c, "ann@example.com", wire(store, m1));
        // The SMTP exchange succeeds, and then the next single insert into SentMBX fails.
        StoreFaults::failNextInserts(store.data().database(), QStringLiteral("SentMBX"), 1);

        ScriptedDialogs dialogs;
        // The recovery box is scripted with Ok as its buttons and as the answer given.
        dialogs.expectMessage(MessageSender::recoveredText(),
                              QStringLiteral("Write failed recover!"),
                              Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        dialogs.expectInformation(QueuedSender::summaryText(1));
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        const QueuedSender::Summary s = sender.run();
        QCOMPARE(c.failure(), QString());
        // The message counts both as sent and as a failure: the server accepted it but it never
        // reached Sent.
        QCOMPARE(s.sent, 1);
        QCOMPARE(s.failures, 1);
        QCOMPARE(store.count(QStringLiteral("QueuedMBX")), 1);
        QCOMPARE(store.count(QStringLiteral("SentMBX")), 0);
        // The attachment row stays in place, neither lost nor duplicated.
        QCOMPARE(store.count(QStringLiteral("Attachm")), 1);
    }

    // An account that keeps no password asks for it: a POP3 account only
    // while the connection is closed, an IMAP4 account for every message.
    void passwordPrompt_data()
    {
        // prompts is the number of password dialogs expected for two messages from one account
        // with no stored password.
        QTest::addColumn<bool>("isPop");
        QTest::addColumn<int>("prompts");
        QTest::newRow("POP3") << true << 1;
        QTest::newRow("IMAP4") << false << 2;
    }
    void passwordPrompt()
    {
        QFETCH(bool, isPop);
        QFETCH(int, prompts);
        MessageStoreFixture store;
        // The empty password leaves the account without one; the last argument chooses POP3 or
        // IMAP4.
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"), QString(), isPop);
        const ComposedMessage m1 = message(QStringLiteral("ann@example.com"), u"One"_s);
        const ComposedMessage m2 = message(QStringLiteral("ann@example.com"), u"Two"_s);
        queue(store, m1);
        queue(store, m2);
        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        // The script has a single login and a single connection, so the second IMAP4 prompt leads
        // to no new connection or AUTH exchange.
        login(c, "ann");
        transaction(c, "ann@example.com", wire(store, m1));
        c.client("RSET").server("250 Ok");
        transaction(c, "ann@example.com", wire(store, m2));
        ScriptedDialogs dialogs;
        // Each prompt is answered with the password the scripted login expects.
        for (int i = 0; i < prompts; ++i)
            dialogs.expectEnterPassword(QStringLiteral("Please enter the account password."),
                                        QStringLiteral("pw"));
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        QCOMPARE(sender.run().failures, 0);
        QCOMPARE(c.failure(), QString());
        QVERIFY(c.finished());
        // allUsed() fails the test if any scripted prompt was not shown.
        QVERIFY(dialogs.allUsed());
    }

    // A cancelled prompt leaves the message queued with no box of its own;
    // a From that no account holds is sent through the connection of the
    // message before it.
    void cancelledPromptAndUnknownSender()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        // cy keeps no password, so m2 triggers the prompt that is cancelled below.
        addAccount(store, QStringLiteral("cy@example.com"), QStringLiteral("two.example.com"),
                   QStringLiteral("cy"), QString());
        const ComposedMessage m1 = message(QStringLiteral("ann@example.com"), u"One"_s);
        const ComposedMessage m2 = message(QStringLiteral("cy@example.com"), u"Two"_s);
        // No account holds this address.
        const ComposedMessage m3 = message(QStringLiteral("Stranger <x@elsewhere.org>"), u"Three"_s);
        queue(store, m1);
        queue(store, m2);
        queue(store, m3);
        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        login(c, "ann");
        // After m1 the sender becomes cy; the prompt is cancelled, so no connection to
        // two.example.com is opened and m2 produces no SMTP lines.
        transaction(c, "ann@example.com", wire(store, m1));
        // Another sender: a new connection to the same server.
        c.client("QUIT");
        greeting(c);
        c.client("RSET").server("250 Ok");
        // The unknown sender goes through ann's account, the one used by the last message sent,
        // with a fresh greeting and login.
        login(c, "ann");
        // The envelope still uses m3's own address.
        transaction(c, "x@elsewhere.org", wire(store, m3));
        ScriptedDialogs dialogs;
        // std::nullopt scripts the cancel of the prompt.
        dialogs.expectEnterPassword(QStringLiteral("Please enter the account password."),
                                    std::nullopt);
        // The one failure counted is m2.
        dialogs.expectInformation(QueuedSender::summaryText(1));
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        QCOMPARE(sender.run().failures, 1);
        QCOMPARE(c.failure(), QString());
        QVERIFY(c.finished());
        // Both connections go to ann's server.
        QCOMPARE(c.opened(), (QStringList{QStringLiteral("one.example.com:25"),
                                          QStringLiteral("one.example.com:25")}));
        QCOMPARE(store.count(QStringLiteral("QueuedMBX")), 1);
    }

    // The first message's From is no account's: nothing is connected.
    void unknownFirstSender()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        // The first message has no earlier connection to fall back to.
        queue(store, message(QStringLiteral("x@elsewhere.org"), u"One"_s));
        SmtpScriptConnection c;
        ScriptedDialogs dialogs;
        // The error text quotes the address part of the From field.
        dialogs.expectError(MessageSender::errorText(
            QStringLiteral("No account sends for \"x@elsewhere.org\".")));
        dialogs.expectInformation(QueuedSender::summaryText(1));
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        QCOMPARE(sender.run().failures, 1);
        // No host was opened, so no script lines were needed.
        QVERIFY(c.opened().isEmpty());
    }

    // Names and subjects outside ASCII are stored as encoded words; the
    // message sent is the one that was queued, encoded once.
    void encodedWordsRoundTrip()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        ComposedMessage m = message(QStringLiteral("Jörg Müller <ann@example.com>"),
                                    QStringLiteral("Grüße aus Köln"));
        m.to = QStringLiteral("Zoë <bob@example.com>");
        queue(store, m);
        // Row 1 is the only queued row; its stored header does not contain the plain non-ASCII
        // subject, so the save wrote it in encoded form.
        QVERIFY(!store.column(QStringLiteral("Queued"), 1, QStringLiteral("Hdrs"))
                     .toString()
                     .contains(QStringLiteral("Grüße")));
        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        login(c, "ann");
        // wire() encodes the original composed message, so a match shows the stored encoded words
        // were decoded before the one encoding for sending.
        transaction(c, "ann@example.com", wire(store, m));
        ScriptedDialogs dialogs;
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        QStringList subjects;
        QueuedSender::Hooks hooks;
        hooks.current = [&](const QString &t) { subjects << t; };
        sender.setHooks(hooks);
        QCOMPARE(sender.run().failures, 0);
        QCOMPARE(c.failure(), QString());
        // The current hook receives the decoded subject.
        QCOMPARE(subjects, QStringList{QStringLiteral("Grüße aus Köln")});
    }

    // Cancelled after the first of five: one sent, four stay queued.
    void cancelAfterTheFirst()
    {
        MessageStoreFixture store;
        addAccount(store, QStringLiteral("ann@example.com"), QStringLiteral("one.example.com"),
                   QStringLiteral("ann"));
        QList<ComposedMessage> ms;
        // Five messages with subjects "1" to "5", all from ann.
        for (int i = 1; i <= 5; ++i) {
            ms.append(message(QStringLiteral("ann@example.com"), QString::number(i)));
            queue(store, ms.last());
        }
        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        login(c, "ann");
        // Only the first transaction is scripted, with no RSET or QUIT after it.
        transaction(c, "ann@example.com", wire(store, ms.first()));

        ScriptedDialogs dialogs;
        // The summary counts the four messages left unsent.
        dialogs.expectInformation(QueuedSender::summaryText(4));
        QueuedSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.client().setClock(&fixedDate);
        QueuedSender::Hooks hooks;
        // cancel() is called from inside a hook while run() is working; the checks below show the
        // message under way is finished and no later one starts.
        hooks.totalProgress = [&](int) { sender.cancel(); };
        sender.setHooks(hooks);
        const QueuedSender::Summary s = sender.run();
        QCOMPARE(c.failure(), QString());
        QVERIFY(s.cancelled);
        // Messages left by the cancel count as failures.
        QCOMPARE(s.failures, 4);
        QCOMPARE(store.count(QStringLiteral("QueuedMBX")), 4);
        QCOMPARE(store.count(QStringLiteral("SentMBX")), 1);
    }
};

// No GUI application object is created; every dialog goes through ScriptedDialogs.
QTEST_GUILESS_MAIN(TstQueuedSender)
#include "tst_queuedsender.moc"
