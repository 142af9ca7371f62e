// Reply, reply to all, forward and edit: the fields built from a stored
// message, the header value reader, the account lookup, and the save-back of
// an edited message.
#include "../retrieval/StoreFaults.h"

#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "common/Error.h"
#include "compose/ReplyBuilder.h"
#include "compose/StoredMessageRewriter.h"
#include "settings/AccountList.h"
#include "store/MessageRecord.h"

#include <QTimeZone>

#include <QTest>

using namespace bf;
using namespace Qt::StringLiterals;
using Kind = ReplyBuilder::Kind;

// ReplyBuilder, ReplySource and StoredMessageRewriter are tested with in-memory accounts and
// stored rows; the static helpers build the accounts, a source message and the answer callback.
class TstReplyBuilder : public QObject
{
    Q_OBJECT

    static void addAccount(Settings &settings, const QString &email)
    {
        // Only name and address are set, which is all the account lookup reads in these tests.
        AccountRecord a;
        a.realName = QStringLiteral("Me");
        a.email = email;
        AccountList(settings).add(a);
    }

    // A message from Bob in mailbox In with id "7"; headerLines is the stored header and
    // headerPane the displayed one, and tests change one without the other to show which field
    // each kind reads.
    static ReplySource source(const QStringList &body = {QStringLiteral("Hello")})
    {
        ReplySource s;
        s.mailbox = QStringLiteral("In");
        s.id = QStringLiteral("7");
        s.fromColumn = QStringLiteral("Bob <bob@example.com>");
        s.subjectColumn = QStringLiteral("Re: Plans");
        s.sentAtColumn = QStringLiteral("Tue, 5 Mar 2024 14:05:09 +0100");
        s.headerLines = {QStringLiteral("From: Bob <bob@example.com>"),
                         QStringLiteral("To: me@example.com"), QStringLiteral("Subject: Re: Plans"),
                         QStringLiteral("Date: Tue, 5 Mar 2024 14:05:09 +0100")};
        // The pane ends with an empty string, the end of the header part as headerValue reads it.
        s.headerPane = {QStringLiteral("From: Bob <bob@example.com>"),
                        QStringLiteral("To: me@example.com"), QStringLiteral("Subject: Re: Plans"),
                        QStringLiteral("Date: Tue, 5 Mar 2024 14:05:09 +0100"), QString()};
        s.bodyLines = body;
        return s;
    }

    // Records every question asked and always gives the same answer, so an empty list afterwards
    // shows no question was asked.
    static ReplyBuilder::Ask answer(bool yes, QStringList *asked)
    {
        return [yes, asked](const QString &q) {
            asked->append(q);
            return yes;
        };
    }

private slots:
    // The tag includes its colon and blank, and only a line that starts with it matches.
    void headerValue_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringList{u"From: a@x"_s, u"To: b@y"_s, u"Subject: s"_s}
                               << u"To: "_s << u"b@y"_s;
        // "Reply-To: " does not start with "To: ", so that line is skipped.
        QTest::newRow("reply-to skipped")
            << QStringList{u"Reply-To: r@x"_s, u"To: b@y"_s} << u"To: "_s << u"b@y"_s;
        // Continuation lines starting with a blank or tab are appended as they stand: "a@x," then
        // " b@y," then "\tc@z" give "a@x, b@y,\tc@z".
        QTest::newRow("folded keeps its blank")
            << QStringList{u"Cc: a@x,"_s, u" b@y,"_s, u"\tc@z"_s, u"Subject: s"_s} << u"Cc: "_s
            << u"a@x, b@y,\tc@z"_s;
        // A following line with no tag and no leading blank is joined with ", ".
        QTest::newRow("second value joins with comma")
            << QStringList{u"To: a@x"_s, u"b@y"_s, u"Subject: s"_s} << u"To: "_s << u"a@x, b@y"_s;
        // An empty line ends the header part, so the body line is never joined.
        QTest::newRow("stops at the end of the header part")
            << QStringList{u"To: a@x"_s, u""_s, u"body line"_s} << u"To: "_s << u"a@x"_s;
        // A tag after the empty line is body text and is never read.
        QTest::newRow("body never read")
            << QStringList{u"From: a@x"_s, u""_s, u"To: someone@else"_s} << u"To: "_s << u""_s;
        QTest::newRow("none") << QStringList{u"From: a@x"_s} << u"Bcc: "_s << u""_s;
    }
    void headerValue()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QCOMPARE(ReplyBuilder::headerValue(lines, tag), value);
    }

    // account is a 1-based position in the account list, and 0 means no account matched.
    void accountLookup_data()
    {
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<int>("account");
        QTest::newRow("first match wins") << u"x@else, Me <two@example.com>,one@example.com"_s << 2;
        // An address that is a piece of account 1's stored address still selects account 1.
        QTest::newRow("piece of a longer EM") << u"ne@example.com"_s << 1;
        QTest::newRow("none") << u"stranger@example.org"_s << 0;
        QTest::newRow("no address") << u"Nobody"_s << 0;
        QTest::newRow("empty") << u""_s << 0;
    }
    void accountLookup()
    {
        QFETCH(QString, addresses);
        QFETCH(int, account);
        MessageStoreFixture store;
        // Account 1's address is stored with blanks around it.
        addAccount(store.settings(), QStringLiteral(" one@example.com "));
        addAccount(store.settings(), QStringLiteral("two@example.com"));
        QCOMPARE(ReplyBuilder::accountFor(store.settings(), addresses), account);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<bool>("refused");
        // Reply is refused from Draft, Queued and Sent.
        for (const char *m : {"Draft", "Queued", "Sent"})
            QTest::addRow("reply %s", m) << int(Kind::Reply) << QString::fromLatin1(m) << true;
        // Reply to all from In is allowed.
        QTest::addRow("reply In") << int(Kind::ReplyAll) << u"In"_s << false;
        // Edit is refused from In, Sent and Trash, and allowed from Draft and from a mailbox such
        // as Work.
        for (const char *m : {"In", "Sent", "Trash"})
            QTest::addRow("edit %s", m) << int(Kind::Edit) << QString::fromLatin1(m) << true;
        QTest::addRow("edit Draft") << int(Kind::Edit) << u"Draft"_s << false;
        QTest::addRow("edit custom") << int(Kind::Edit) << u"Work"_s << false;
        QTest::addRow("forward Sent") << int(Kind::Forward) << u"Sent"_s << false;
    }
    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, mailbox);
        QFETCH(bool, refused);
        // refusal() returns an optional that holds a value only when the action is refused.
        QCOMPARE(ReplyBuilder::refusal(Kind(kind), mailbox).has_value(), refused);
    }

    void replyQuotesTheBody()
    {
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("me@example.com"));
        QStringList asked;
        const auto f =
            ReplyBuilder(store.settings())
                .build(Kind::Reply, source({u"one"_s, u""_s, u"three"_s}), answer(true, &asked));
        QVERIFY(f);
        // The recipient is an account, so no question is asked.
        QVERIFY(asked.isEmpty());
        QCOMPARE(f->caption, QStringLiteral("Reply to message"));
        // fromIndex is 0-based: the first account is 0, where accountFor would return 1.
        QCOMPARE(f->fromIndex, 0);
        QCOMPARE(f->to, QStringLiteral("Bob <bob@example.com>"));
        // "Re: " is added even when the subject already starts with it.
        QCOMPARE(f->subject, QStringLiteral("Re: Re: Plans"));
        QCOMPARE(f->body, (QStringList{u""_s, u"On Tue, 5 Mar 2024 14:05:09 +0100 you wrote:"_s,
                                       u">one"_s, u">"_s, u">three"_s}));
    }

    void replyToAllKeepsTheUsersAddress()
    {
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("other@example.com"));
        addAccount(store.settings(), QStringLiteral("me@example.com"));
        ReplySource s = source();
        // Entry 1 of the pane is its To line.
        s.headerPane[1] = QStringLiteral("To: me@example.com, Cy <cy@example.com>");
        QStringList asked;
        const auto f =
            ReplyBuilder(store.settings()).build(Kind::ReplyAll, s, answer(true, &asked));
        QVERIFY(f);
        QCOMPARE(f->fromIndex, 1);
        // The sender comes first, then a comma with no blank and the pane's To value as it stands,
        // the user's own address included.
        QCOMPARE(f->to,
                 QStringLiteral("Bob <bob@example.com>,me@example.com, Cy <cy@example.com>"));
    }

    // No account: the question; No opens nothing, Yes takes the first entry.
    void unknownRecipientAsks()
    {
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("other@example.com"));
        QStringList asked;
        // With the answer No, build returns an empty result.
        QVERIFY(
            !ReplyBuilder(store.settings()).build(Kind::Reply, source(), answer(false, &asked)));
        QCOMPARE(asked, QStringList{ReplyBuilder::accountQuestion(Kind::Reply)});
        asked.clear();
        // Forward with the answer Yes takes the first account, index 0; the question text depends
        // on the kind.
        const auto f =
            ReplyBuilder(store.settings()).build(Kind::Forward, source(), answer(true, &asked));
        QVERIFY(f);
        QCOMPARE(f->fromIndex, 0);
        QCOMPARE(asked, QStringList{ReplyBuilder::accountQuestion(Kind::Forward)});
    }

    // An HTML body is quoted from the conversion of the message's own HTML;
    // the added "On ..." line never decides.
    void htmlReplyQuotesTheConversion()
    {
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("me@example.com"));
        ReplySource s = source({u"<html><body>Hi<br>there</body></html>"_s});
        // Setting html makes the body HTML; its conversion splits at <br>, giving ">Hi" and
        // ">there".
        s.html = s.bodyLines.join(QString());
        QStringList asked;
        const auto f = ReplyBuilder(store.settings()).build(Kind::Reply, s, answer(true, &asked));
        QVERIFY(f);
        QCOMPARE(f->body, (QStringList{u""_s, u"On Tue, 5 Mar 2024 14:05:09 +0100 you wrote:"_s,
                                       u">Hi"_s, u">there"_s}));
        // A plain body with a date that looks like HTML stays plain.
        ReplySource plain = source({u"plain"_s});
        // HTML-looking text in the date goes into the "On ..." line, but only the html field
        // decides whether the body is HTML.
        plain.sentAtColumn = QStringLiteral("<br>");
        const auto p =
            ReplyBuilder(store.settings()).build(Kind::Reply, plain, answer(true, &asked));
        QCOMPARE(p->body.last(), QStringLiteral(">plain"));
    }

    void forward_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("attachments");
        QTest::newRow("no") << false << QStringList{};
        QTest::newRow("yes") << true << QStringList{u"a.pdf"_s, u"/home/u/b.txt"_s};
    }
    void forward()
    {
        QFETCH(bool, yes);
        QFETCH(QStringList, attachments);
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("me@example.com"));
        ReplySource s = source({u"<html>Hi</html>"_s});
        // The body is taken from the conversion of this HTML, giving "Hi".
        s.html = s.bodyLines.first();
        s.subjectColumn = QStringLiteral("Fwd: x");
        // With attachments the attachment question is asked whatever the answer; Yes takes the
        // list split at CR LF, No leaves it empty.
        s.hasAttc = true;
        s.attachmentList = QStringLiteral("a.pdf\r\n/home/u/b.txt\r\n");
        QStringList asked;
        const auto f = ReplyBuilder(store.settings()).build(Kind::Forward, s, answer(yes, &asked));
        QVERIFY(f);
        QCOMPARE(asked, QStringList{ReplyBuilder::attachmentQuestion()});
        QCOMPARE(f->caption, QStringLiteral("Forward message"));
        // "Fwd: " is added even when the subject already starts with it.
        QCOMPARE(f->subject, QStringLiteral("Fwd: Fwd: x"));
        QCOMPARE(f->to, QString());
        QCOMPARE(f->attachments, attachments);
        // An empty line, the separator, the header block built from headerLines, an empty line and
        // the converted body.
        QCOMPARE(f->body, (QStringList{u""_s, u"----Original message----"_s,
                                       u"From: Bob <bob@example.com>"_s, u"To: me@example.com"_s,
                                       u"Subject: Re: Plans"_s,
                                       u"Date: Tue, 5 Mar 2024 14:05:09 +0100"_s, u""_s, u"Hi"_s}));
    }

    // The block is rebuilt from headerLines in a fixed order: a warning for each missing From or
    // To, the subject decoded from its encoded word, an empty Date, then Cc unfolded.
    void forwardHeaderBlockIsDecoded()
    {
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("me@example.com"));
        ReplySource s = source();
        s.headerLines = {QStringLiteral("Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?="),
                         QStringLiteral("Cc: a@x,"), QStringLiteral(" b@y")};
        QStringList asked;
        const auto f = ReplyBuilder(store.settings()).build(Kind::Forward, s, answer(true, &asked));
        // mid(1, 7) skips the leading empty line and reads the seven block lines.
        QCOMPARE(
            f->body.mid(1, 7),
            (QStringList{u"----Original message----"_s, u"Warning: No \"From\" field found"_s,
                         u"Warning: No \"To\" field found!"_s, QString::fromUtf8("Subject: Grüße"),
                         u"Date: "_s, u"Cc: a@x, b@y"_s, u""_s}));
    }

    void editFillsTheStoredFields()
    {
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("other@example.com"));
        addAccount(store.settings(), QStringLiteral("bob@example.com"));
        ReplySource s = source({u"draft text"_s});
        s.mailbox = QStringLiteral("Draft");
        s.headerLines = {QStringLiteral("From: bob@example.com"),
                         QStringLiteral("To: me@x"),
                         QStringLiteral("Cc: a@x,"),
                         QStringLiteral(" b@y,"),
                         QStringLiteral("\tc@z"),
                         QStringLiteral("Bcc: hidden@x"),
                         QStringLiteral("Subject: Re: Plans")};
        s.hasAttc = true;
        s.attachmentList = QStringLiteral("a.pdf\r\n");
        QStringList asked;
        const auto f = ReplyBuilder(store.settings()).build(Kind::Edit, s, answer(false, &asked));
        QVERIFY(f);
        QVERIFY(asked.isEmpty());
        QCOMPARE(f->caption, QStringLiteral("Edit message"));
        QCOMPARE(f->fromIndex, 1);
        QCOMPARE(f->to, QStringLiteral("me@example.com"));
        QCOMPARE(f->cc, QStringLiteral("a@x, b@y,\tc@z"));
        QCOMPARE(f->bcc, QStringLiteral("hidden@x"));
        // An edit keeps the subject without a prefix and the body as stored.
        QCOMPARE(f->subject, QStringLiteral("Re: Plans"));
        QCOMPARE(f->attachments, QStringList{u"a.pdf"_s});
        QCOMPARE(f->body, QStringList{u"draft text"_s});
        QVERIFY(!f->wordWrap);

        // Unknown sender: asked in a mailbox window, never in a results window.
        s.fromColumn = QStringLiteral("stranger@x");
        // With no account for the sender and the answer No, build returns an empty result in a
        // mailbox window.
        QVERIFY(!ReplyBuilder(store.settings()).build(Kind::Edit, s, answer(false, &asked)));
        QCOMPARE(asked, QStringList{ReplyBuilder::accountQuestion(Kind::Edit)});
        asked.clear();
        s.resultsWindow = true;
        // In a results window no question is asked and the fields are still built.
        QVERIFY(ReplyBuilder(store.settings()).build(Kind::Edit, s, answer(false, &asked)));
        QVERIFY(asked.isEmpty());
    }

    // A stored HTML message is edited as its text conversion, wrapped.
    void editOfAnHtmlMessage()
    {
        MessageStoreFixture store;
        addAccount(store.settings(), QStringLiteral("bob@example.com"));
        // The body holds only the HTML marker line; the content is in html.
        ReplySource s = source({QStringLiteral("[+++Cannot displ html: *m1.htm*+++]")});
        s.mailbox = QStringLiteral("Draft");
        s.html = QStringLiteral("<html><body>Saved<br>text</body></html>");
        QStringList asked;
        const auto f = ReplyBuilder(store.settings()).build(Kind::Edit, s, answer(true, &asked));
        QVERIFY(f);
        // The body is the text conversion of html, with word wrap on.
        QCOMPARE(f->body, (QStringList{QStringLiteral("Saved"), QStringLiteral("text")}));
        QVERIFY(f->wordWrap);
    }

    // Loading from the store: the saved HTML file the marker names is the
    // message's HTML text; nothing is written.
    void loadReadsTheStoredMessage()
    {
        MessageStoreFixture store;
        // The HTML file is written into the attachments folder under the name the marker refers
        // to.
        QFile html(QDir(store.attachmentsFolder()).filePath(QStringLiteral("m1.htm")));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<html><body>Saved<br>text</body></html>");
        html.close();
        // The stored body is only the marker, and HasAttc is set.
        const qint64 id =
            store.add(QStringLiteral("In"),
                      QStringLiteral("From: =?UTF-8?Q?J=C3=B6rg?= <j@x>\r\nTo: me@x\r\nSubject: "
                                     "Hi\r\nDate: today\r\n"),
                      MessageRecord::htmlMarker(QStringLiteral("m1.htm")), 0, true);
        store.addAttachmentList(id, QStringLiteral("In"), QStringLiteral("a.pdf\r\n"));
        const auto s = ReplySource::load(store.data(), store.settings(), QStringLiteral("In"),
                                         QString::number(id));
        QVERIFY(s);
        // The From column is decoded from the encoded word in the stored header.
        QCOMPARE(s->fromColumn, QString::fromUtf8("Jörg <j@x>"));
        QCOMPARE(s->subjectColumn, QStringLiteral("Hi"));
        QCOMPARE(s->sentAtColumn, QStringLiteral("today"));
        QVERIFY(s->html.contains(QStringLiteral("Saved")));
        QCOMPARE(s->attachmentList, QStringLiteral("a.pdf\r\n"));
        // READ stays 0, so loading does not mark the message read.
        QCOMPARE(store.column(QStringLiteral("In"), id, QStringLiteral("READ")).toInt(), 0);
        // An id with no row gives an empty result.
        QVERIFY(!ReplySource::load(store.data(), store.settings(), QStringLiteral("In"),
                                   QStringLiteral("999")));
    }

    // The save-back of the stored-message editor.
    void rewriteAttachmentRow_data()
    {
        QTest::addColumn<QString>("before"); // empty: no attachment row
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("rows");
        // Each row reads as MSGID|MbxID|list in the form attachmentRows() gives.
        QTest::newRow("removing every attachment deletes the row")
            << u"a.pdf\r\n"_s << QStringList{} << QStringList{};
        QTest::newRow("the first attachment creates the row")
            << u""_s << QStringList{u"b.txt"_s} << QStringList{u"1|Draft|b.txt\r\n"_s};
        QTest::newRow("a changed list replaces it")
            << u"a.pdf\r\n"_s << QStringList{u"a.pdf"_s, u"c.doc"_s}
            << QStringList{u"1|Draft|a.pdf\r\nc.doc\r\n"_s};
    }
    void rewriteAttachmentRow()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, rows);
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        const qint64 id = store.add(QStringLiteral("Draft"), QStringLiteral("Subject: old\r\n"),
                                    QStringLiteral("old"), 0, !before.isEmpty());
        QCOMPARE(id, 1);
        if (!before.isEmpty())
            store.addAttachmentList(id, QStringLiteral("Draft"), before);
        ComposedMessage m;
        m.from = QStringLiteral("me@example.com");
        m.to = QStringLiteral("bob@example.com");
        m.subject = QStringLiteral("new");
        m.body = {QStringLiteral("line 1"), QStringLiteral("line 2")};
        m.attachments = after;
        StoredMessageRewriter rewriter(store.data(), dialogs);
        rewriter.setClock(
            [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9), QTimeZone(3600)); });
        const std::optional<qint64> size =
            rewriter.rewrite(m, QStringLiteral("Draft"), QString::number(id));
        QVERIFY(size);
        const QString hdrs = store.column(u"Draft"_s, id, u"Hdrs"_s).toString();
        QCOMPARE(*size, hdrs.size() + 14);
        QVERIFY(hdrs.contains(QStringLiteral("Subject: new")));
        QVERIFY(hdrs.contains(QStringLiteral("Date: Tue, 05 Mar 2024 14:05:09 +0100")) ||
                hdrs.contains(QStringLiteral("2024")));
        QCOMPARE(store.column(u"Draft"_s, id, u"Msg"_s).toString(),
                 QStringLiteral("line 1\r\nline 2"));
        QCOMPARE(store.column(u"Draft"_s, id, u"READ"_s).toInt(),
                 1); // an unread draft becomes Read
        // HasAttc follows whether the new list is empty.
        QCOMPARE(store.column(u"Draft"_s, id, u"HasAttc"_s).toBool(), !after.isEmpty());
        // Each name in the stored list is followed by CR LF.
        QCOMPARE(store.attachmentRows(), rows);
        QVERIFY(dialogs.allUsed());
    }

    void rewriteRefusesBlankFields()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        const qint64 id = store.add(QStringLiteral("Draft"), QStringLiteral("Subject: old\r\n"),
                                    QStringLiteral("old"));
        // m has no To and no body, so the required-fields box is expected and nothing is written.
        dialogs.expectInformation(ComposedMessage::requiredFieldsText());
        ComposedMessage m;
        m.from = QStringLiteral("me@example.com");
        m.subject = QStringLiteral("new");
        QVERIFY(!StoredMessageRewriter(store.data(), dialogs)
                     .rewrite(m, QStringLiteral("Draft"), QString::number(id)));
        QVERIFY(dialogs.allUsed());
        // Body and READ are as they were before the refused rewrite.
        QCOMPARE(store.column(u"Draft"_s, id, u"Msg"_s).toString(), QStringLiteral("old"));
        QCOMPARE(store.column(u"Draft"_s, id, u"READ"_s).toInt(), 0);
    }

    // A store that refuses the attachment row leaves the message row as it was.
    void failedAttachmentRowLeavesTheMessage()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        const qint64 id = store.add(QStringLiteral("Queued"), QStringLiteral("Subject: old\r\n"),
                                    QStringLiteral("old"));
        // The next single insert into Attachm fails, and the rewrite throws Error.
        StoreFaults::failNextInserts(store.data().database(), QStringLiteral("Attachm"), 1);
        ComposedMessage m;
        m.from = QStringLiteral("me@example.com");
        m.to = QStringLiteral("bob@example.com");
        m.subject = QStringLiteral("new");
        m.body = {QStringLiteral("new")};
        m.attachments = {QStringLiteral("a.pdf")};
        QVERIFY_THROWS_EXCEPTION(Error,
                                 StoredMessageRewriter(store.data(), dialogs)
                                     .rewrite(m, QStringLiteral("Queued"), QString::number(id)));
        // The message row keeps its old header, body, READ and HasAttc, so the failed attachment
        // insert leaves no partial rewrite.
        QCOMPARE(store.column(u"Queued"_s, id, u"Msg"_s).toString(), QStringLiteral("old"));
        QCOMPARE(store.column(u"Queued"_s, id, u"Hdrs"_s).toString(),
                 QStringLiteral("Subject: old\r\n"));
        QCOMPARE(store.column(u"Queued"_s, id, u"READ"_s).toInt(), 0);
        QCOMPARE(store.column(u"Queued"_s, id, u"HasAttc"_s).toBool(), false);
        QVERIFY(store.attachmentRows().isEmpty());
    }
};

// No GUI application object is created; dialogs are scripted.
QTEST_GUILESS_MAIN(TstReplyBuilder)
#include "tst_replybuilder.moc"
