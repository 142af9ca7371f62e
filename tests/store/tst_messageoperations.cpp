/*
 * Tests MessageOperations: deleting, transferring and moving messages, emptying the trash and
 * changing read status, all against a store fixture. Each test gets a fresh MessageStoreFixture
 * from init(), with two files in the attachments folder, and a ScriptedDialogs object that expects
 * given questions and gives scripted answers. Most tests show a mailbox in the shared MailboxTbl
 * first, then check the returned WindowUpdate flags and the rows, attachment lists and files left
 * behind. The ApplicationOpt settings WarnOnDel and MoveToTrashOnDel decide whether a delete asks
 * first and whether it goes to Trash.
 */
#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "common/Error.h"
#include "store/MessageOperations.h"

#include <QTest>

using namespace bf;

// Mailbox names; the store keeps each mailbox in a table named after it with an MBX suffix, such
// as InMBX.
static const QString In = QStringLiteral("In");
static const QString Trash = QStringLiteral("Trash");
// The question texts must match the dialogs MessageOperations raises word for word, or
// ScriptedDialogs will not recognise them.
static const QString DeleteQuestion =
    QStringLiteral("Are you sure you want to delete this message?");
static const QString EmptyQuestion =
    QStringLiteral("Are you sure you want to delete all the messages in the trash folder?");

class TstMessageOperations : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;

    // Builds a selection of the first row with the given message id as a string and the message
    // buttons on; the window is a mailbox window unless told otherwise.
    static MessageSelection
    selected(const QString &mailbox, qint64 id,
             MessageSelection::Window window = MessageSelection::Window::Mailbox)
    {
        MessageSelection s;
        s.window = window;
        s.mailbox = mailbox;
        s.row = 0;
        s.id = QString::number(id);
        s.messageButtonsEnabled = true;
        return s;
    }
    // Options are stored as booleans under the ApplicationOpt group.
    void setOption(const char *key, bool value)
    {
        m_store->settings().writeBool(QStringLiteral("ApplicationOpt"), QString::fromLatin1(key),
                                      value);
    }
    // Scripts the Yes/No delete question, answered Yes or No as asked.
    void expectDeleteQuestion(ScriptedDialogs &dialogs, bool yes)
    {
        dialogs.expectMessage(
            DeleteQuestion, QStringLiteral("Question"), Dialogs::Icon::Information,
            Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, yes ? Dialogs::Yes : Dialogs::No);
    }
    // Leaves the shared table listing `mailbox`, as a mailbox window does.
    void show(const QString &mailbox) { m_store->data().selectMailbox(mailbox); }
    // The Hdrs column holds the stored header text of a message.
    QString hdrs(qint64 id, const QString &mailbox)
    {
        return m_store->column(mailbox, id, QStringLiteral("Hdrs")).toString();
    }
    // Files are listed sorted by name, so tests can check that deleting rows leaves the files on
    // disk.
    QStringList attachmentFiles()
    {
        return QDir(m_store->attachmentsFolder()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    // Runs before each test, so every test starts with an empty store and the two files a.pdf and
    // b.txt.
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_store->writeFile(QStringLiteral("a.pdf"), "a");
        m_store->writeFile(QStringLiteral("b.txt"), "b");
    }
    void cleanup() { m_store.reset(); }

    // Deleting in Trash removes the row for good, after a question that WarnOnDel asks by default.
    void deleteInTrashIsForGood()
    {
        const qint64 keep = m_store->add(Trash, QStringLiteral("Subject: keep"), QString());
        // The fourth and fifth arguments set the READ and HasAttc columns, as the move test
        // checks.
        const qint64 id = m_store->add(Trash, QStringLiteral("Subject: gone"), QString(), 1, true);
        m_store->addAttachmentList(id, Trash, QStringLiteral("a.pdf\r\n"));
        m_store->addAttachmentList(id, Trash, QStringLiteral("b.txt\r\n"));
        m_store->addAttachmentList(keep, Trash, QStringLiteral("c.txt\r\n"));
        show(Trash);

        ScriptedDialogs dialogs;
        expectDeleteQuestion(dialogs, true);
        const WindowUpdate update = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                        .deleteMessage(selected(Trash, id));
        QVERIFY(update.removeSelectedMessage);
        QVERIFY(update.disableMessageButtons);
        QVERIFY(!m_store->column(Trash, id, QStringLiteral("ID")).isValid());
        QVERIFY(m_store->column(Trash, keep, QStringLiteral("ID")).isValid());
        // Only the first matching list goes.
        QCOMPARE(m_store->attachmentRows(),
                 (QStringList{QStringLiteral("%1|Trash|b.txt\r\n").arg(id),
                              QStringLiteral("%1|Trash|c.txt\r\n").arg(keep)}));
        // The attachment files stay on disk even though their list rows went.
        QCOMPARE(attachmentFiles(),
                 (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.txt")}));
        // Neither shared table may be left filtered once the operation ends.
        QVERIFY(!m_store->data().MailboxTbl.filtered());
        QVERIFY(!m_store->data().AttachmTbl.filtered());
    }

    void deleteElsewhereMovesToTrash()
    {
        // 41 messages already in Trash, so the moved message takes ID 42 there.
        for (int i = 0; i < 41; ++i)
            m_store->add(Trash, QStringLiteral("Subject: old"), QString());
        const qint64 id =
            m_store->add(In, QStringLiteral("Subject: s"), QStringLiteral("body"), 2, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\nb.txt\r\n"));
        show(In);

        // With WarnOnDel off, no question is scripted and none may be asked.
        setOption("WarnOnDel", false);
        ScriptedDialogs dialogs;
        const WindowUpdate update = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                        .deleteMessage(selected(In, id));
        QVERIFY(update.removeSelectedMessage);
        QVERIFY(update.disableMessageButtons);
        QVERIFY(!m_store->column(In, id, QStringLiteral("ID")).isValid());
        // The read status and the attachment flag travel with the message.
        QCOMPARE(m_store->column(Trash, 42, QStringLiteral("READ")).toInt(), 2);
        QCOMPARE(m_store->column(Trash, 42, QStringLiteral("HasAttc")).toInt(), 1);
        // The header text is stored again ending in CR LF, as the line-ending test below shows.
        QCOMPARE(hdrs(42, Trash), QStringLiteral("Subject: s\r\n"));
        // The attachment list is re-keyed to the new id and to Trash, not copied.
        QCOMPARE(m_store->attachmentRows(),
                 (QStringList{QStringLiteral("42|Trash|a.pdf\r\nb.txt\r\n")}));
        QCOMPARE(attachmentFiles().size(), 2);
        // The window's mailbox is selected again.
        QCOMPARE(m_store->data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
        // In held only the moved message, so after it is listed again it has no records.
        QCOMPARE(m_store->data().MailboxTbl.recordCount(), 0);
    }

    // With MoveToTrashOnDel off, a delete outside Trash removes the message for good and still
    // asks first.
    void deleteWithoutMoveToTrashIsForGood()
    {
        setOption("MoveToTrashOnDel", false);
        const qint64 id = m_store->add(In, QStringLiteral("Subject: s"), QString(), 0, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\n"));
        show(In);
        ScriptedDialogs dialogs;
        expectDeleteQuestion(dialogs, true);
        MessageOperations(m_store->data(), m_store->settings(), dialogs)
            .deleteMessage(selected(In, id));
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 0);
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
        // The attachment list goes with the message, while the files stay.
        QVERIFY(m_store->attachmentRows().isEmpty());
        QCOMPARE(attachmentFiles().size(), 2);
    }

    // Answering No changes no rows and sets no window flags.
    void deleteAnsweredNoChangesNothing()
    {
        const qint64 id = m_store->add(In, QStringLiteral("Subject: s"), QString());
        show(In);
        ScriptedDialogs dialogs;
        expectDeleteQuestion(dialogs, false);
        const WindowUpdate update = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                        .deleteMessage(selected(In, id));
        QVERIFY(!update.removeSelectedMessage && !update.disableMessageButtons);
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 1);
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
    }

    // A selection without a row gets an information message instead of the delete question.
    void deleteWithNothingSelected()
    {
        ScriptedDialogs dialogs;
        dialogs.expectInformation(QStringLiteral("Please select message to delete first."));
        MessageSelection none;
        none.window = MessageSelection::Window::Mailbox;
        none.mailbox = In;
        MessageOperations(m_store->data(), m_store->settings(), dialogs).deleteMessage(none);
    }

    // In a search-results window the row's own mailbox (Sent) is used, not the mailbox the shared
    // table shows.
    void deleteFromSearchResultsUsesTheRowsMailbox()
    {
        const qint64 id =
            m_store->add(QStringLiteral("Sent"), QStringLiteral("Subject: s"), QString());
        m_store->add(In, QStringLiteral("Subject: other"), QString()); // the shared table is on In
        setOption("WarnOnDel", false);
        ScriptedDialogs dialogs;
        MessageOperations(m_store->data(), m_store->settings(), dialogs)
            .deleteMessage(
                selected(QStringLiteral("Sent"), id, MessageSelection::Window::SearchResults));
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 0);
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 1);
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 1);
    }

    // The row is removed behind the operation's back, so the store work finds nothing and throws
    // Error.
    void deleteOfAVanishedMessageIsAnError()
    {
        const qint64 id = m_store->add(In, QStringLiteral("Subject: s"), QString());
        m_store->data().MailboxTbl.deleteRow();
        setOption("WarnOnDel", false);
        ScriptedDialogs dialogs;
        MessageOperations ops(m_store->data(), m_store->settings(), dialogs);
        int disabled = 0;
        ops.setMessageButtonsDisabler([&] { ++disabled; });
        // QVERIFY_THROWS_EXCEPTION passes only if Error is thrown.
        QVERIFY_THROWS_EXCEPTION(Error, ops.deleteMessage(selected(In, id)));
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
        // The buttons were disabled before the store work that failed.
        QCOMPARE(disabled, 1);
    }

    // The buttons go off only once the delete is under way: not when it is
    // refused, answered No or has no row.
    void deleteDisablesTheButtonsOnlyWhenItProceeds_data()
    {
        QTest::addColumn<int>("answer"); // -1: not asked (nothing selected)
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<int>("disabled");
        // Columns: the answer given, whether a row is selected, and how many times the disabler
        // should run.
        QTest::newRow("answered Yes") << 1 << true << 1;
        QTest::newRow("answered No") << 0 << true << 0;
        QTest::newRow("no selected row") << 1 << false << 0;
    }
    void deleteDisablesTheButtonsOnlyWhenItProceeds()
    {
        QFETCH(int, answer);
        QFETCH(bool, hasRow);
        QFETCH(int, disabled);
        const qint64 id = m_store->add(In, QStringLiteral("Subject: s"), QString());
        show(In);
        ScriptedDialogs dialogs;
        expectDeleteQuestion(dialogs, answer == 1);
        MessageSelection s = selected(In, id);
        // Row -1 stands for no selected row.
        if (!hasRow)
            s.row = -1;
        MessageOperations ops(m_store->data(), m_store->settings(), dialogs);
        int calls = 0;
        ops.setMessageButtonsDisabler([&] { ++calls; });
        ops.deleteMessage(s);
        QCOMPARE(calls, disabled);
    }

    // A transfer into the same mailbox still inserts a new row and removes the old one.
    void transferToTheSameMailbox()
    {
        const qint64 first = m_store->add(In, QStringLiteral("Subject: 1"), QString());
        m_store->add(In, QStringLiteral("Subject: 2"), QString());
        show(In);
        ScriptedDialogs dialogs;
        const WindowUpdate update = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                        .transferMessage(selected(In, first), In);
        QVERIFY(update.removeSelectedMessage);
        QVERIFY(update.disableMessageButtons);
        QVERIFY(!m_store->column(In, first, QStringLiteral("ID")).isValid());
        // The two messages took ids 1 and 2, so the reinserted one gets 3.
        QCOMPARE(hdrs(3, In), QStringLiteral("Subject: 1\r\n"));
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 2);
        QCOMPARE(m_store->data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
    }

    // Without a selected row the user is told to select one, and nothing is removed.
    void transferWithoutSelectedRow()
    {
        ScriptedDialogs dialogs;
        dialogs.expectInformation(
            QStringLiteral("Please select the message you would like to move first."));
        MessageSelection s;
        s.window = MessageSelection::Window::Mailbox;
        s.mailbox = In;
        const WindowUpdate update = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                        .transferMessage(s, Trash);
        QVERIFY(!update.removeSelectedMessage);
    }

    // A default selection has no window, so the transfer does nothing and raises no dialog.
    void transferWithoutWindowDoesNothing()
    {
        ScriptedDialogs dialogs;
        MessageOperations(m_store->data(), m_store->settings(), dialogs)
            .transferMessage(MessageSelection(), Trash);
    }

    void movedTextsEndEveryLineWithCrLf_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("moved");
        // A lone LF and a lone CR each become CR LF, and the last line gains one too.
        QTest::newRow("lone LF and CR")
            << QStringLiteral("a\nb\rc") << QStringLiteral("a\r\nb\r\nc\r\n");
        // Text already ending its lines with CR LF, blank lines included, comes through unchanged.
        QTest::newRow("already CR LF")
            << QStringLiteral("a\r\n\r\nb\r\n") << QStringLiteral("a\r\n\r\nb\r\n");
        // Empty text stays empty, with no CR LF added.
        QTest::newRow("empty") << QString() << QString();
    }
    void movedTextsEndEveryLineWithCrLf()
    {
        QFETCH(QString, stored);
        QFETCH(QString, moved);
        // The same text goes into both Hdrs and Msg, so both columns are checked.
        const qint64 id = m_store->add(In, stored, stored);
        ScriptedDialogs dialogs;
        // MoveMessage returns the id the message got in the target mailbox.
        const qint64 newId = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                 .MoveMessage(selected(In, id), QStringLiteral("Sent"));
        QCOMPARE(hdrs(newId, QStringLiteral("Sent")), moved);
        QCOMPARE(m_store->column(QStringLiteral("Sent"), newId, QStringLiteral("Msg")).toString(),
                 moved);
    }

    // The attachment list is stored under Sent, so it does not match the message in In; the move
    // still goes ahead and keeps HasAttc.
    void moveWithoutAttachmentListStillMoves()
    {
        const qint64 id = m_store->add(In, QStringLiteral("Subject: s"), QString(), 0, true);
        m_store->addAttachmentList(id, QStringLiteral("Sent"), QStringLiteral("x\r\n"));
        ScriptedDialogs dialogs;
        const qint64 newId = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                 .MoveMessage(selected(In, id), Trash);
        QCOMPARE(m_store->column(Trash, newId, QStringLiteral("HasAttc")).toInt(), 1);
        // The list under Sent is left as it was, keyed to the old id.
        QCOMPARE(m_store->attachmentRows(), (QStringList{QStringLiteral("%1|Sent|x\r\n").arg(id)}));
    }

    // A move that fails at any step leaves the message, and its attachment
    // list, where they were.
    void failedMoveLeavesTheMessage_data()
    {
        // Each row makes one step of the move fail with an SQLite trigger that raises ABORT, or by
        // dropping the target table.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("target write")
            << QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON TrashMBX BEGIN SELECT "
                              "RAISE(ABORT, 'disk full'); END");
        QTest::newRow("re-keying the list")
            << QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE ON Attachm BEGIN SELECT "
                              "RAISE(ABORT, 'disk full'); END");
        QTest::newRow("removing the source row")
            << QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON InMBX BEGIN SELECT "
                              "RAISE(ABORT, 'disk full'); END");
        QTest::newRow("missing target table") << QStringLiteral("DROP TABLE TrashMBX");
    }
    void failedMoveLeavesTheMessage()
    {
        QFETCH(QString, trigger);
        const qint64 other = m_store->add(In, QStringLiteral("Subject: other"), QString());
        const qint64 id =
            m_store->add(In, QStringLiteral("Subject: s"), QStringLiteral("body"), 1, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\n"));
        show(In);
        // The failure is installed after the setup and before the delete, so only the operation
        // meets it.
        m_store->data().database().execute(trigger);

        setOption("WarnOnDel", false);
        ScriptedDialogs dialogs;
        MessageOperations ops(m_store->data(), m_store->settings(), dialogs);
        QVERIFY_THROWS_EXCEPTION(Error, ops.deleteMessage(selected(In, id)));

        // The headers are unchanged and still lack the CR LF a completed move would add.
        QCOMPARE(hdrs(id, In), QStringLiteral("Subject: s"));
        QCOMPARE(m_store->column(In, id, QStringLiteral("Msg")).toString(), QStringLiteral("body"));
        // The target table is gone in the dropped-table row, so it can only be counted when it
        // exists.
        if (m_store->data().database().tableExists(QStringLiteral("TrashMBX")))
            QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
        QCOMPARE(m_store->attachmentRows(),
                 (QStringList{QStringLiteral("%1|In|a.pdf\r\n").arg(id)}));

        // The shared tables hold what the store holds and work on.
        Table &mbx = m_store->data().MailboxTbl;
        QCOMPARE(mbx.tableName(), QStringLiteral("InMBX"));
        QVERIFY(!mbx.filtered() && !mbx.editing());
        QCOMPARE(mbx.recordCount(), 2);
        QVERIFY(!m_store->data().AttachmTbl.editing());
        // With the failure removed, a status change has to succeed, which shows the shared tables
        // were left in working order.
        m_store->data().database().execute(QStringLiteral("DROP TRIGGER IF EXISTS fail"));
        ops.changeStatus(selected(In, other), 3);
        QCOMPARE(m_store->column(In, other, QStringLiteral("READ")).toInt(), 3);
        QCOMPARE(m_store->attachmentRows().size(), 1);
    }

    // Emptying Trash while In is shown leaves the window as it is, with no relist or clear.
    void emptyTrashWithAnotherMailboxShown()
    {
        const qint64 inId = m_store->add(In, QStringLiteral("Subject: in"), QString(), 0, true);
        m_store->addAttachmentList(inId, In, QStringLiteral("a.pdf\r\n"));
        const qint64 t1 = m_store->add(Trash, QStringLiteral("Subject: t1"), QString(), 0, true);
        m_store->add(Trash, QStringLiteral("Subject: t2"), QString());
        m_store->addAttachmentList(t1, Trash, QStringLiteral("b.txt\r\n"));
        show(In);

        ScriptedDialogs dialogs;
        dialogs.expectQuestion(EmptyQuestion, true);
        const WindowUpdate update = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                        .emptyTrash(selected(In, inId));
        QVERIFY(!update.relist && !update.clearWindow && !update.disableMessageButtons);
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
        // Only Trash's attachment lists go, and In's stays.
        QCOMPARE(m_store->attachmentRows(),
                 (QStringList{QStringLiteral("%1|In|a.pdf\r\n").arg(inId)}));
        QCOMPARE(m_store->data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
        QCOMPARE(m_store->data().MailboxTbl.recordCount(), 1);
        // Emptying the trash deletes no attachment files.
        QCOMPARE(attachmentFiles().size(), 2);
    }

    // An already empty trash still asks and still sets every window flag.
    void emptyTrashWithTrashShown_data()
    {
        QTest::addColumn<int>("messages");
        QTest::newRow("empty trash") << 0;
        QTest::newRow("two messages") << 2;
    }
    void emptyTrashWithTrashShown()
    {
        QFETCH(int, messages);
        for (int i = 0; i < messages; ++i)
            m_store->add(Trash, QStringLiteral("Subject: t"), QString());
        show(Trash);
        MessageSelection s;
        s.window = MessageSelection::Window::Mailbox;
        s.mailbox = Trash;
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(EmptyQuestion, true);
        const WindowUpdate update =
            MessageOperations(m_store->data(), m_store->settings(), dialogs).emptyTrash(s);
        // Trash is shown, so the window must be relisted, cleared and have its buttons disabled.
        QVERIFY(update.relist && update.clearWindow && update.disableMessageButtons);
        QCOMPARE(m_store->data().MailboxTbl.tableName(), QStringLiteral("TrashMBX"));
        QCOMPARE(m_store->data().MailboxTbl.recordCount(), 0);
    }

    // Answering No leaves the trash as it is; the selection does not need a window for the
    // question.
    void emptyTrashAnsweredNo()
    {
        m_store->add(Trash, QStringLiteral("Subject: t"), QString());
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(EmptyQuestion, false);
        MessageOperations(m_store->data(), m_store->settings(), dialogs)
            .emptyTrash(MessageSelection());
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 1);
    }

    // A trigger blocks deleting attachment rows, so emptying Trash fails.
    void emptyTrashFailingDeletesNothingAndSaysNothing()
    {
        const qint64 t1 = m_store->add(Trash, QStringLiteral("Subject: t"), QString(), 0, true);
        m_store->addAttachmentList(t1, Trash, QStringLiteral("b.txt\r\n"));
        m_store->data().database().execute(
            QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON Attachm BEGIN SELECT RAISE(ABORT, "
                           "'locked'); END"));
        show(In);
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(EmptyQuestion, true);
        // No exception is expected and no error dialog is scripted, so the failure is neither
        // thrown nor shown to the user.
        MessageOperations(m_store->data(), m_store->settings(), dialogs)
            .emptyTrash(selected(In, 1));
        // The messages stay too, so the trash is emptied entirely or not at all.
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 1);
        QCOMPARE(m_store->attachmentRows().size(), 1);
        QCOMPARE(m_store->data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
    }

    void changeStatus_data()
    {
        QTest::addColumn<int>("status");
        // Each status from 0 to 3 is its own row, named by its number.
        for (int s = 0; s <= 3; ++s)
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void changeStatus()
    {
        QFETCH(int, status);
        const qint64 id = m_store->add(In, QStringLiteral("Subject: s"), QString(), 1);
        show(In);
        ScriptedDialogs dialogs;
        const WindowUpdate update = MessageOperations(m_store->data(), m_store->settings(), dialogs)
                                        .changeStatus(selected(In, id), status);
        // rowStatus carries the new value so the window can update the row.
        QCOMPARE(update.rowStatus, std::optional<int>(status));
        QCOMPARE(m_store->column(In, id, QStringLiteral("READ")).toInt(), status);
        QVERIFY(!m_store->data().MailboxTbl.filtered());
    }

    // Status changes are refused in search-results windows with an information message, and the
    // stored status stays 1.
    void changeStatusRefusedInSearchResults()
    {
        const qint64 id = m_store->add(In, QStringLiteral("Subject: s"), QString(), 1);
        ScriptedDialogs dialogs;
        dialogs.expectInformation(QStringLiteral(
            "Changing status is currently not available from the search result window."));
        const WindowUpdate update =
            MessageOperations(m_store->data(), m_store->settings(), dialogs)
                .changeStatus(selected(In, id, MessageSelection::Window::SearchResults), 3);
        QVERIFY(!update.rowStatus);
        QCOMPARE(m_store->column(In, id, QStringLiteral("READ")).toInt(), 1);
    }

    // Without a row no status is changed and no dialog is raised.
    void changeStatusWithoutRowDoesNothing()
    {
        MessageSelection s;
        s.window = MessageSelection::Window::Mailbox;
        s.mailbox = In;
        ScriptedDialogs dialogs;
        QVERIFY(!MessageOperations(m_store->data(), m_store->settings(), dialogs)
                     .changeStatus(s, 2)
                     .rowStatus);
    }
};

QTEST_GUILESS_MAIN(TstMessageOperations)
#include "tst_messageoperations.moc"
