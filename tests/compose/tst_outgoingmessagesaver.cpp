// Saving composed messages: the rows written to Draft, Queued and Sent, the
// attachment list beside them, refusals, and what a store that refuses a
// write leaves behind.
#include "../retrieval/StoreFaults.h"

#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "common/Error.h"
#include "compose/OutgoingMessageSaver.h"
#include "store/HeaderBlockGenerator.h"

#include <QTimeZone>

#include <QTest>

using namespace bf;

// Each test saves through OutgoingMessageSaver into a fresh fixture store and then reads the rows
// back, with scripted dialogs expecting each box the saver shows.
class TstOutgoingMessageSaver : public QObject
{
    Q_OBJECT

    static QDateTime fixedDate()
    {
        // A fixed time with a one-hour offset, so the Date line in Hdrs can be compared with
        // formatDate of the same value.
        return QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9), QTimeZone(3600));
    }

    static ComposedMessage sample()
    {
        ComposedMessage m;
        m.from = QStringLiteral("Ann Example <ann@example.com>");
        m.to = QStringLiteral("bob@example.com,Cy <cy@example.com>");
        m.subject = QStringLiteral("Plans");
        m.body = {QStringLiteral("Hello Bob,"), QString(), QStringLiteral("see you.")};
        return m;
    }

    // Builds a saver on the fixed clock and calls saveWithRetry with the draft failure text
    // whatever the mailbox; the result is the new row's ID, or nullopt when the save was refused.
    std::optional<qint64> save(MessageStoreFixture &store, ScriptedDialogs &dialogs,
                               const ComposedMessage &m, const QString &mailbox)
    {
        OutgoingMessageSaver saver(store.data(), dialogs);
        saver.setClock(&fixedDate);
        return saver.saveWithRetry(m, mailbox, OutgoingMessageSaver::draftFailureText());
    }

private slots:
    // The row and the attachment list of a message saved to a mailbox table
    // that never held a row: ID 1, MSGID 1, every column as the reader expects.
    void rowsOfANewMessage_data()
    {
        QTest::addColumn<QString>("mailbox");
        QTest::newRow("Draft") << QStringLiteral("Draft");
        QTest::newRow("Queued") << QStringLiteral("Queued");
        QTest::newRow("Sent") << QStringLiteral("Sent");
    }
    // The same message is saved to each of the three mailboxes, so the rows must match apart from
    // the mailbox name in the list row.
    void rowsOfANewMessage()
    {
        QFETCH(QString, mailbox);
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        ComposedMessage m = sample();
        m.cc = QStringLiteral("dee@example.com");
        m.attachments = {QStringLiteral("/home/ann/report.pdf"), QStringLiteral("photo.jpg")};
        // The first row of an empty table gets ID 1.
        QCOMPARE(save(store, dialogs, m, mailbox), std::optional<qint64>(1));

        QCOMPARE(store.column(mailbox, 1, QStringLiteral("READ")).toInt(), 0);
        QCOMPARE(store.column(mailbox, 1, QStringLiteral("HasAttc")).toInt(), 1);
        // Body lines are joined with CR LF, so the empty middle line gives two CR LF in a row and
        // nothing follows the last line.
        QCOMPARE(store.column(mailbox, 1, QStringLiteral("Msg")).toString(),
                 QStringLiteral("Hello Bob,\r\n\r\nsee you."));
        // From is kept as typed while To is split and joined again with ", " and its display name
        // quoted; every line, the last one too, ends in CR LF, and the boundary and trailing lines
        // are fixed text.
        QCOMPARE(store.column(mailbox, 1, QStringLiteral("Hdrs")).toString(),
                 QStringLiteral("From: Ann Example <ann@example.com>\r\n"
                                "Subject: Plans\r\n"
                                "To: bob@example.com, \"Cy\" <cy@example.com>\r\n"
                                "Cc: dee@example.com\r\n"
                                "Content-Type: multipart/alternative; "
                                "boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Date: ") +
                     HeaderBlockGenerator::formatDate(fixedDate()) +
                     QStringLiteral("\r\nX-Priority: 3\r\nX-Library: Indy 9.00.10\r\n"));
        // The list row reads ID, mailbox and list, split by "|"; the list has each entry followed
        // by CR LF, the path and the bare name kept as given.
        QCOMPARE(store.attachmentRows(),
                 QStringList{QStringLiteral("1|") + mailbox +
                             QStringLiteral("|/home/ann/report.pdf\r\nphoto.jpg\r\n")});
    }

    // The list is keyed by the ID the row received, also after deleted rows.
    void listKeyedByTheNewId()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        // Rows 1 to 3 are added and row 3 deleted, leaving 1 and 2; the new row gets ID 3, and the
        // list row must carry that same 3.
        for (int i = 0; i < 3; ++i)
            store.add(QStringLiteral("Queued"), QString(), QString());
        Statement(store.data().database(), QStringLiteral("DELETE FROM QueuedMBX WHERE ID = 3"))
            .exec();
        ComposedMessage m = sample();
        m.attachments = {QStringLiteral("a.txt")};
        QCOMPARE(save(store, dialogs, m, QStringLiteral("Queued")), std::optional<qint64>(3));
        QCOMPARE(store.attachmentRows(), QStringList{QStringLiteral("3|Queued|a.txt\r\n")});
    }

    // A Bcc that is empty or only blanks gives no Bcc line, so From comes first; any other Bcc is
    // written untrimmed after "Bcc: ", which puts two blanks after the colon for a leading blank.
    void bccLine_data()
    {
        QTest::addColumn<QString>("bcc");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("none") << QString() << QStringLiteral("From: Ann Example <ann@example.com>");
        QTest::newRow("blanks only")
            << QStringLiteral("   ") << QStringLiteral("From: Ann Example <ann@example.com>");
        QTest::newRow("as typed") << QStringLiteral(" x@y.org,z@y.org")
                                  << QStringLiteral("Bcc:  x@y.org,z@y.org");
    }
    void bccLine()
    {
        QFETCH(QString, bcc);
        QFETCH(QString, firstLine);
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        ComposedMessage m = sample();
        m.bcc = bcc;
        QVERIFY(save(store, dialogs, m, QStringLiteral("Draft")));
        const QString hdrs =
            store.column(QStringLiteral("Draft"), 1, QStringLiteral("Hdrs")).toString();
        QCOMPARE(hdrs.section(QStringLiteral("\r\n"), 0, 0), firstLine);
        // A non-blank Bcc gives exactly one Bcc line.
        QCOMPARE(hdrs.count(QStringLiteral("Bcc:")), bcc.trimmed().isEmpty() ? 0 : 1);
        // With no attachments HasAttc is 0 and no list row is written.
        QCOMPARE(store.column(QStringLiteral("Draft"), 1, QStringLiteral("HasAttc")).toInt(), 0);
        QCOMPARE(store.attachmentRows(), QStringList());
    }

    void refusedWithoutRequiredFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("From") << QStringLiteral("from");
        QTest::newRow("To") << QStringLiteral("to");
        QTest::newRow("Subject") << QStringLiteral("subject");
    }
    // A field of only blanks counts as empty; blanking any one of From, To or Subject brings up
    // the box and writes nothing.
    void refusedWithoutRequiredFields()
    {
        QFETCH(QString, field);
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        ComposedMessage m = sample();
        (field == QLatin1String("from") ? m.from
         : field == QLatin1String("to") ? m.to
                                        : m.subject) = QStringLiteral("  ");
        dialogs.expectInformation(
            QStringLiteral("The From, To and Subject fields has to be filled in!"));
        // After the box the save returns nullopt with no retry.
        QCOMPARE(save(store, dialogs, m, QStringLiteral("Draft")), std::nullopt);
        QCOMPARE(store.count(QStringLiteral("DraftMBX")), 0);
    }

    void outsideAddressWritesNothing()
    {
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        ComposedMessage m = sample();
        m.cc = QStringLiteral("Bob <bob>@example.com");
        m.attachments = {QStringLiteral("a.txt")};
        // The unreadable Cc address throws Error out of the save before any row is written, so
        // neither table is touched.
        QVERIFY_THROWS_EXCEPTION(Error, save(store, dialogs, m, QStringLiteral("Draft")));
        QCOMPARE(store.count(QStringLiteral("DraftMBX")), 0);
        QCOMPARE(store.count(QStringLiteral("Attachm")), 0);
    }

    // A refused write is tried once more; a second refusal is boxed and
    // leaves nothing, and never a message without its attachment list.
    void refusedWrites_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("listBox");
        // One refusal on either table is covered by the retry; two on the message row use up both
        // tries; the list table needs four refusals to fail in every try, and then its own box is
        // expected before the Write failed box.
        QTest::newRow("message row once") << QStringLiteral("DraftMBX") << 1 << true << false;
        QTest::newRow("message row twice") << QStringLiteral("DraftMBX") << 2 << false << false;
        QTest::newRow("list once") << QStringLiteral("Attachm") << 1 << true << false;
        QTest::newRow("list in every try") << QStringLiteral("Attachm") << 4 << false << true;
    }
    void refusedWrites()
    {
        QFETCH(QString, table);
        QFETCH(int, failures);
        QFETCH(bool, saved);
        QFETCH(bool, listBox);
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        ComposedMessage m = sample();
        m.attachments = {QStringLiteral("/tmp/a.pdf")};
        StoreFaults::failNextInserts(store.data().database(), table, failures);
        if (listBox)
            dialogs.expectMessage(OutgoingMessageSaver::attachmentFailureText(),
                                  QStringLiteral("Information"), Dialogs::Icon::None, Dialogs::Ok,
                                  Dialogs::Ok);
        if (!saved)
            dialogs.expectMessage(QStringLiteral("Write fail when trying to write to the draft "
                                                 "mailbox! Try running the repair tool."),
                                  QStringLiteral("Write failed"), Dialogs::Icon::Information,
                                  Dialogs::Ok, Dialogs::Ok);
        const std::optional<qint64> id = save(store, dialogs, m, QStringLiteral("Draft"));
        QCOMPARE(id.has_value(), saved);
        // The two counts are both 1 or both 0, so a message row never stays without its list row.
        QCOMPARE(store.count(QStringLiteral("DraftMBX")), saved ? 1 : 0);
        QCOMPARE(store.count(QStringLiteral("Attachm")), saved ? 1 : 0);
        if (saved)
            QCOMPARE(store.attachmentRows().first().section(QLatin1Char('|'), 0, 0),
                     QString::number(*id));
    }

    // Afterwards the shared mailbox table is on the mailbox the main window
    // shows, or, with none shown, on the mailbox saved to.
    void sharedTableAfterwards_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("table");
        QTest::newRow("mailbox window on In") << QStringLiteral("In") << QStringLiteral("InMBX");
        QTest::newRow("no mailbox window") << QString() << QStringLiteral("SentMBX");
    }
    void sharedTableAfterwards()
    {
        QFETCH(QString, shown);
        QFETCH(QString, table);
        MessageStoreFixture store;
        ScriptedDialogs dialogs;
        // Trash is selected first, so the test sees the shared table being moved rather than
        // finding it already on the expected one.
        store.data().selectMailbox(QStringLiteral("Trash"));
        OutgoingMessageSaver saver(store.data(), dialogs);
        // An empty row value stands for no mailbox window, passed as nullopt.
        saver.setShownMailbox(shown.isEmpty() ? std::nullopt : std::optional<QString>(shown));
        // SaveMsgToFiles is called directly, without setting the clock.
        QVERIFY(saver.SaveMsgToFiles(sample(), QStringLiteral("Sent")));
        // The table name is the mailbox name followed by "MBX", so the shown mailbox "In" gives
        // InMBX.
        QCOMPARE(store.data().MailboxTbl.tableName(), table);
        QVERIFY(store.data().MailboxTbl.isOpen());
        // With no window shown the table stays on SentMBX, and it holds the row just saved.
        if (table == QLatin1String("SentMBX"))
            QCOMPARE(store.data().MailboxTbl.recordCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TstOutgoingMessageSaver)
#include "tst_outgoingmessagesaver.moc"
