// Send now without its window, on a scripted SMTP connection: which server
// and port an account gives, what goes over the wire, the copy in Sent, and
// the failures that leave nothing in Sent.
#include "../protocols/SmtpScriptConnection.h"
#include "../retrieval/StoreFaults.h"

#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "compose/MessageSender.h"
#include "compose/OutgoingMessageSaver.h"
#include "compose/SmtpAccount.h"
#include "protocols/OutgoingMessageEncoder.h"
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"

#include <QTest>
#include <QTimeZone>

using namespace bf;

// Every test drives MessageSender against a scripted SMTP connection and scripted dialogs, so any
// line the sender writes that differs from the script, or any unexpected dialog, shows up as a
// failure.
class TstMessageSender : public QObject
{
    Q_OBJECT

    static QDateTime fixedDate()
    {
        // A fixed time with a one-hour offset (3600 seconds) gives the same Date header in the
        // data encoded by the test and in the data the sender writes, so the two blocks can match
        // byte for byte.
        return QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9), QTimeZone(3600));
    }

    // Writes one account through AccountList into the fixture's settings; server and port are
    // stored as the text given, so tests can pass blank or non-numeric values.
    static void addAccount(MessageStoreFixture &store, const QString &incoming,
                           const QString &outgoing, const QString &port, const QString &password)
    {
        AccountRecord a;
        a.realName = QStringLiteral("Ann Example");
        a.email = QStringLiteral("ann@example.com");
        a.userName = QStringLiteral("ann");
        a.password = password;
        a.incomingServer = incoming;
        a.outgoingServer = outgoing;
        a.outgoingPort = port;
        AccountList(store.settings()).add(a);
    }

    // The body ends in a line of only ".", which in SMTP DATA would otherwise mark the end of the
    // data.
    static ComposedMessage sample()
    {
        ComposedMessage m;
        m.from = QStringLiteral("Ann Example <ann@example.com>");
        m.to = QStringLiteral("bob@example.com");
        // A Bcc recipient must reach RCPT but never the message text.
        m.bcc = QStringLiteral("cy@example.com");
        m.subject = QStringLiteral("Plans");
        m.body = {QStringLiteral("Hello Bob,"), QStringLiteral(".")};
        return m;
    }

    static void greeting(SmtpScriptConnection &c)
    {
        c.server("220 mail.example.com ESMTP")
            .client("EHLO client.example.com")
            .server("250-mail.example.com")
            .server("250 AUTH LOGIN PLAIN");
    }

private slots:
    // Blank, non-numeric, zero and 70000 all fall back to 25, the standard SMTP port; only a
    // usable number such as 587 is kept.
    void portText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("587") << QStringLiteral("587") << 587;
        QTest::newRow("blank") << QStringLiteral(" ") << 25;
        QTest::newRow("abc") << QStringLiteral("abc") << 25;
        QTest::newRow("0") << QStringLiteral("0") << 25;
        QTest::newRow("too big") << QStringLiteral("70000") << 25;
    }
    void portText()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        // portFrom's result is cast to int to compare with the int column.
        QCOMPARE(int(SmtpAccount::portFrom(text)), port);
    }

    // Account with OS blank and OP "abc": the message goes to IS on port 25,
    // logs in, names the Bcc recipient only in RCPT, and its copy is filed.
    void sendsAndFilesTheCopy()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        addAccount(store, QStringLiteral("mail.example.com"), QStringLiteral("  "),
                   QStringLiteral("abc"), scramblePassword(QStringLiteral("pw")));
        const ComposedMessage message = sample();
        // The test builds the expected data the same way the sender must: sending model, the extra
        // X-Mailer line, encoding at the fixed time; the script then demands exactly these bytes.
        MailMessage wire = message.sendingModel(store.attachmentsFolder());
        wire.extraHeaderLines.append(QStringLiteral("X-Mailer: Brightfern MailClient v.2"));
        const QByteArray data = OutgoingMessageEncoder::encode(wire, fixedDate());
        // On the wire the display name is quoted, unlike the stored header checked at the end.
        QVERIFY(data.contains("From: \"Ann Example\" <ann@example.com>\r\n"));
        // No Bcc text appears anywhere in the encoded data.
        QVERIFY(!data.contains("Bcc"));

        SmtpScriptConnection c;
        greeting(c);
        // RSET comes after EHLO and before any login.
        c.client("RSET").server("250 Ok");
        // The LOGIN exchange has two 334 challenges, each answered by one base64 line; the script
        // compares the client's lines exactly.
        c.client("AUTH LOGIN").server("334 VXNlcm5hbWU6").client("YW5u").server("334 UGFzc3dvcmQ6");
        c.client("cHc=").server("235 Ok");
        c.client("MAIL FROM:<ann@example.com>").server("250 Ok");
        c.client("RCPT TO:<bob@example.com>").server("250 Ok");
        c.client("RCPT TO:<cy@example.com>").server("250 Ok");
        c.client("DATA").server("354 go ahead");
        // The whole encoded message is expected as one block after the 354 reply, then the lone
        // "." that ends the data.
        c.clientBlock(data);
        c.client(".").server("250 queued");

        MessageSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        // Without the fixed clock the Date header would differ from the one encoded above and the
        // data block would not match.
        sender.setClock(&fixedDate);
        QStringList steps;
        // The three hooks only record their order; a successful send calls show, sent and close in
        // that order.
        sender.setHooks({[&] { steps << QStringLiteral("show"); },
                         [&] { steps << QStringLiteral("sent"); },
                         [&] { steps << QStringLiteral("close"); }});
        QCOMPARE(sender.SendMessageToServer(message, 1), MessageSender::Result::SentAndStored);
        QCOMPARE(c.failure(), QString());
        // failure() empty means no line differed from the script; finished() means every scripted
        // step was used.
        QVERIFY(c.finished());
        // A blank outgoing server falls back to the incoming server, and the "abc" port to 25.
        QCOMPARE(c.opened(), QStringList{QStringLiteral("mail.example.com:25")});
        QCOMPARE(steps, (QStringList{QStringLiteral("show"), QStringLiteral("sent"),
                                     QStringLiteral("close")}));
        // The copy is the first row of an empty Sent table, so it gets ID 1.
        QCOMPARE(sender.sentCopyId(), std::optional<qint64>(1));
        // The copy is the stored form: the From text whole, the Bcc line kept.
        const QString hdrs =
            store.column(QStringLiteral("Sent"), 1, QStringLiteral("Hdrs")).toString();
        // The stored header starts with the Bcc line, then From exactly as typed, unquoted.
        QVERIFY(hdrs.startsWith(
            QStringLiteral("Bcc: cy@example.com\r\nFrom: Ann Example <ann@example.com>\r\n")));
        // The body lines are joined with CR LF, with no line end after the last one, and the "."
        // line stays as typed.
        QCOMPARE(store.column(QStringLiteral("Sent"), 1, QStringLiteral("Msg")).toString(),
                 QStringLiteral("Hello Bob,\r\n."));
    }

    // A cancelled password prompt sends nothing, stores nothing, shows nothing
    // more, and opens no connection.
    void cancelledPasswordOpensNothing()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        // The account has no stored password, so the sender asks for one; the nullopt answer is a
        // cancel.
        addAccount(store, QStringLiteral("mail.example.com"), QString(), QString(), QString());
        SmtpScriptConnection c;
        dialogs.expectEnterPassword(QStringLiteral("Please enter the account password."),
                                    std::nullopt);
        MessageSender sender(store.data(), store.settings(), dialogs, c);
        QCOMPARE(sender.SendMessageToServer(sample(), 1), MessageSender::Result::NotSent);
        // Cancelling happens before any host is opened.
        QCOMPARE(c.opened(), QStringList());
        // The Sent mailbox lives in the table SentMBX.
        QCOMPARE(store.count(QStringLiteral("SentMBX")), 0);
    }

    // A refused recipient: the error box with the server's text, nothing in Sent.
    void refusedRecipient()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        addAccount(store, QStringLiteral("in.example.com"), QStringLiteral("out.example.com"),
                   QStringLiteral("587"), QStringLiteral("pw"));
        SmtpScriptConnection c;
        greeting(c);
        c.client("RSET").server("250 Ok");
        c.client("AUTH LOGIN").server("334 VXNlcm5hbWU6").client("YW5u").server("334 UGFzc3dvcmQ6");
        c.client("cHc=").server("235 Ok");
        c.client("MAIL FROM:<ann@example.com>").server("250 Ok");
        // The reply ends in two blanks; the expected box shows the 550 code dropped, the trailing
        // blanks trimmed and the rest quoted between CR characters.
        c.client("RCPT TO:<bob@example.com>").server("550 5.1.1 <bob@example.com>: User unknown  ");
        dialogs.expectError(QStringLiteral("The following error accurred when I tried to send the "
                                           "message: \r\"5.1.1 <bob@example.com>: User "
                                           "unknown\"\r"));
        MessageSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        QCOMPARE(sender.SendMessageToServer(sample(), 1), MessageSender::Result::NotSent);
        // A non-blank outgoing server and port 587 are used as they stand.
        QCOMPARE(c.opened(), QStringList{QStringLiteral("out.example.com:587")});
        QCOMPARE(store.count(QStringLiteral("SentMBX")), 0);
    }

    // Sent, but the store refuses the copy twice: the "Write failed" box,
    // and the caller learns that the copy is missing.
    void copyNotStored()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        addAccount(store, QStringLiteral("mail.example.com"), QString(), QString(),
                   QStringLiteral("pw"));
        ComposedMessage message = sample();
        // Without the Bcc only one RCPT is sent.
        message.bcc.clear();
        SmtpScriptConnection c;
        // This server offers no AUTH, and the script has no login step, so the sender goes from
        // RSET straight to MAIL FROM.
        c.server("220 mail.example.com ESMTP")
            .client("EHLO client.example.com")
            .server("250 mail.example.com");
        c.client("RSET").server("250 Ok");
        c.client("MAIL FROM:<ann@example.com>").server("250 Ok");
        c.client("RCPT TO:<bob@example.com>").server("250 Ok");
        c.client("DATA").server("354 go ahead");
        MailMessage wire = message.sendingModel(store.attachmentsFolder());
        wire.extraHeaderLines.append(QStringLiteral("X-Mailer: Brightfern MailClient v.2"));
        c.clientBlock(OutgoingMessageEncoder::encode(wire, fixedDate()));
        c.client(".").server("250 queued");
        // Two refused inserts make both the first try and the one retry fail, which brings up the
        // Write failed box.
        StoreFaults::failNextInserts(store.data().database(), QStringLiteral("SentMBX"), 2);
        dialogs.expectMessage(OutgoingMessageSaver::sentFailureText(),
                              QStringLiteral("Write failed"), Dialogs::Icon::Information,
                              Dialogs::Ok, Dialogs::Ok);
        MessageSender sender(store.data(), store.settings(), dialogs, c);
        sender.client().setLocalHostName(QStringLiteral("client.example.com"));
        sender.setClock(&fixedDate);
        // SentNotStored tells the caller the message went out but its copy did not.
        QCOMPARE(sender.SendMessageToServer(message, 1), MessageSender::Result::SentNotStored);
        QCOMPARE(c.failure(), QString());
        // Neither refused insert leaves a row behind.
        QCOMPARE(store.count(QStringLiteral("SentMBX")), 0);
    }
};

QTEST_GUILESS_MAIN(TstMessageSender)
#include "tst_messagesender.moc"
