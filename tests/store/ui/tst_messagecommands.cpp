// The message commands in the main window: Delete, Transfer to mailbox, Empty
// trash and Change status to, and how the mailbox window keeps in step.
#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using namespace bf;

// Mailbox names as the program shows them; the store keeps each mailbox in a table named after it
// with "MBX" added, which is why the tests count rows in "InMBX" and "TrashMBX".
static const QString In = QStringLiteral("In");
static const QString Trash = QStringLiteral("Trash");

// Each test seeds a fresh store first, then calls start to open a program session on it. It drives
// the main window through actions, clicks and keys, and checks both the message list and the
// store's row counts.
class TstMessageCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // Stands in for the user at every message box. A test queues each expected box and its answer
    // before the action that shows it, and uses allUsed where it must prove the box really
    // appeared.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Stays null until start runs, so helpers that reach the main window or the mailbox window may
    // only be called after start.
    std::unique_ptr<ProgramSession> m_session;

    // Must follow all seeding of the store and settings, because the session opens on the store
    // folder here. The window is shown, resized and waited on so that visualRect gives real
    // coordinates for clickRow.
    void start()
    {
        m_session = ProgramSession::start(m_store->folder(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
        main().resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
    }
    TMainForm &main() { return m_session->mainForm(); }
    // Follows the mailbox currently shown, so after viewStandardMailbox it returns the window for
    // the new mailbox and subjects() lists that mailbox instead.
    TInBoxFrm *window() { return main().activeMailboxWindow(); }
    // Every message gets the sender "a@x", which the typing case below relies on. The subject goes
    // into both the header text and the separate subject field, and status defaults to 1 (shown as
    // "Read"). The returned id is used later to remove or inspect the row.
    qint64 add(const QString &mailbox, const QString &subject, int status = 1)
    {
        return m_store->add(mailbox, QStringLiteral("From: a@x\r\nSubject: ") + subject, subject,
                            status);
    }
    void clickRow(int row)
    {
        // Clicks the centre of column 1 through the viewport, taking the same path as a user's
        // click.
        QTreeView *view = window()->messageList();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(window()->model()->index(row, 1)).center());
    }
    QStringList subjects()
    {
        // Rows are read in display order, so a comparison against this list also checks the order
        // of the rows.
        QStringList list;
        for (int i = 0; i < window()->messageCount(); ++i)
            list << window()->model()->row(i).subject();
        return list;
    }
    QString statusCaption(int row)
    {
        // Returns the status column's display text, which maps stored values to captions: 0
        // "Unread", 1 "Read", 2 "Read(r)", 3 "Read(f)".
        return window()
            ->model()
            ->data(window()->model()->index(row, MessageListModel::StatusColumn), Qt::DisplayRole)
            .toString();
    }
    void trigger(MainAction action) { main().action(action)->trigger(); }
    // Deletes a message of In straight in the store, as another program might.
    void removeBehindTheWindow(qint64 id)
    {
        // Uses the session's own connection and tells no window, so the mailbox window still lists
        // the row while the store no longer has it.
        Statement st(m_session->data().database(), QStringLiteral("DELETE FROM InMBX WHERE ID = ?1"));
        st.bind(1, id);
        st.exec();
    }
    // The delete confirmation, with Yes and No buttons; yes picks which button the script returns.
    void expectDeleteQuestion(bool yes)
    {
        m_dialogs->expectMessage(QStringLiteral("Are you sure you want to delete this message?"),
                                 QStringLiteral("Question"), Dialogs::Icon::Information,
                                 Dialogs::Buttons(Dialogs::Yes) | Dialogs::No,
                                 yes ? Dialogs::Yes : Dialogs::No);
    }
    // After a delete or a move: the row is gone, nothing is selected, the
    // pane and the strip are empty and the message buttons are off.
    void verifyRemoved(const QStringList &left)
    {
        // A single check for "removed cleanly": the list holds exactly left, in order, and nothing
        // stays selected, shown or enabled from the removed message.
        QCOMPARE(subjects(), left);
        QCOMPARE(window()->selectedRow(), -1);
        QCOMPARE(window()->textPane()->toPlainText(), QString());
        QVERIFY(!window()->attachmentStrip()->isVisible());
        QVERIFY(!main().action(MainAction::EditButton)->isEnabled());
        QVERIFY(!main().action(MainAction::DeleteButton)->isEnabled());
    }

private slots:
    // The session is not started here, so each test can first add messages and settings to the
    // store.
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        // The session goes first, before the dialogs and store it was started with.
        m_session.reset();
        m_dialogs.reset();
        m_store.reset();
    }

    void deleteButtonMovesToTrash()
    {
        add(In, QStringLiteral("one"));
        const qint64 two = add(In, QStringLiteral("two"));
        // The attachment list belongs to "two" (row 1), so the strip check below proves the
        // clicked message was shown. After the move, the list's single row names Trash instead of
        // In.
        m_store->addAttachmentList(two, In, QStringLiteral("a.pdf\r\n"));
        add(In, QStringLiteral("three"));
        start();
        clickRow(1);
        QVERIFY(window()->attachmentStrip()->isVisible());
        expectDeleteQuestion(true);
        trigger(MainAction::DeleteButton);
        verifyRemoved({QStringLiteral("one"), QStringLiteral("three")});
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 1);
        QCOMPARE(m_store->attachmentRows(), QStringList{QStringLiteral("1|Trash|a.pdf\r\n")});

        // The next click works on the shown mailbox again.
        clickRow(1);
        // After the delete, row 1 holds "three", and the pane shows it. This proves the next click
        // reads In again and not Trash, where the last move went.
        QVERIFY(window()->textPane()->toPlainText().endsWith(QStringLiteral("three")));
    }

    void deleteKeyAnsweredNo()
    {
        add(In, QStringLiteral("one"));
        start();
        clickRow(0);
        expectDeleteQuestion(false);
        // The Delete key on the list goes through the same confirmation as the button. Answering
        // No keeps the row, its selection and the Edit button.
        QTest::keyClick(window()->messageList(), Qt::Key_Delete);
        QCOMPARE(subjects(), QStringList{QStringLiteral("one")});
        QVERIFY(main().action(MainAction::EditButton)->isEnabled());
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 1);
    }

    void deleteMenuWithNothingSelected()
    {
        add(In, QStringLiteral("one"));
        start();
        // With no row clicked, the Delete menu item shows this notice instead of the question, and
        // the store is untouched.
        m_dialogs->expectInformation(QStringLiteral("Please select message to delete first."));
        trigger(MainAction::Delete);
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 1);
    }

    void deleteInTrashIsForGood()
    {
        // Makes the session open with Trash shown, so no navigation is needed. Deleting from Trash
        // removes the row instead of moving it.
        m_store->settings().writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                                        Trash);
        add(Trash, QStringLiteral("old"));
        start();
        clickRow(0);
        expectDeleteQuestion(true);
        trigger(MainAction::Delete);
        verifyRemoved({});
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
    }

    void transferToAnotherMailbox()
    {
        add(In, QStringLiteral("one"));
        add(In, QStringLiteral("two"), 2);
        start();
        clickRow(0);
        // Index 3 of the transfer menu is checked by its text before use. "two" has status 2,
        // which has no part here beyond being the row that stays.
        QAction *sent = main().transferMenu()->actions().at(3);
        QCOMPARE(sent->text(), QStringLiteral("Sent"));
        sent->trigger();
        verifyRemoved({QStringLiteral("two")});
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 1);
        main().navigator().viewStandardMailbox(QStringLiteral("Sent"));
        QCOMPARE(subjects(), QStringList{QStringLiteral("one")});
    }

    void transferWithNothingSelected()
    {
        add(In, QStringLiteral("one"));
        start();
        m_dialogs->expectInformation(
            QStringLiteral("Please select the message you would like to move first."));
        // Index 2 is triggered without a text check; with nothing selected, the only thing that
        // matters is the notice.
        main().transferMenu()->actions().at(2)->trigger();
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 1);
    }

    void failedMoveShowsTheErrorAndKeepsTheRow()
    {
        add(In, QStringLiteral("one"));
        start();
        // The trigger aborts every insert into TrashMBX. A delete in In moves the row there, so
        // the move fails, and the error box shows the raised text followed by " (write failure)".
        m_session->data().database().execute(
            QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON TrashMBX BEGIN SELECT "
                           "RAISE(ABORT, 'disk full'); END"));
        clickRow(0);
        expectDeleteQuestion(true);
        m_dialogs->expectMessage(QStringLiteral("disk full (write failure)"),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::Error,
                                 Dialogs::Ok, Dialogs::Ok);
        trigger(MainAction::DeleteButton);
        QVERIFY(m_dialogs->allUsed());
        // The failed insert leaves In with its one row and Trash empty, and the list still shows
        // the message.
        QCOMPARE(subjects(), QStringList{QStringLiteral("one")});
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 1);
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
        // The buttons went off before the store work and stay off.
        QVERIFY(!main().action(MainAction::EditButton)->isEnabled());
        QVERIFY(!main().action(MainAction::DeleteButton)->isEnabled());
    }

    void deleteOfAMessageGoneElsewhereLeavesTheButtonsOff()
    {
        const qint64 id = add(In, QStringLiteral("one"));
        start();
        clickRow(0);
        // The row vanishes after it was selected but before Delete. The error then names the
        // message id and the mailbox, and the Edit and Print buttons stay off.
        removeBehindTheWindow(id);
        expectDeleteQuestion(true);
        m_dialogs->expectMessage(QStringLiteral("The message %1 is no longer in the mailbox In.").arg(id),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::Error,
                                 Dialogs::Ok, Dialogs::Ok);
        trigger(MainAction::DeleteButton);
        QVERIFY(m_dialogs->allUsed());
        QVERIFY(!main().action(MainAction::EditButton)->isEnabled());
        QVERIFY(!main().action(MainAction::PrintButton)->isEnabled());
    }

    void deleteKeyWithNothingSelected()
    {
        add(In, QStringLiteral("one"));
        start();
        // The button is off from the start, but the Delete key still reaches the command, which
        // answers with the notice rather than doing nothing.
        QVERIFY(!main().action(MainAction::DeleteButton)->isEnabled());
        m_dialogs->expectInformation(QStringLiteral("Please select message to delete first."));
        QTest::keyClick(window()->messageList(), Qt::Key_Delete);
        QVERIFY(m_dialogs->allUsed());
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 1);
    }

    void clickOnAVanishedMessageDisablesTheButtons()
    {
        add(In, QStringLiteral("one"));
        const qint64 two = add(In, QStringLiteral("two"));
        start();
        clickRow(0);
        QVERIFY(main().action(MainAction::DeleteButton)->isEnabled());
        removeBehindTheWindow(two); // deleted by another window or program
        // Row 1 still lists "two", but its message is gone. The click shows an empty pane and
        // turns the buttons off instead of raising an error, and Delete later treats the state as
        // "nothing selected".
        clickRow(1);
        QCOMPARE(window()->textPane()->toPlainText(), QString());
        QVERIFY(!main().action(MainAction::DeleteButton)->isEnabled());
        QVERIFY(!main().action(MainAction::ReplyButton)->isEnabled());
        // Delete now says that nothing is selected instead of failing.
        m_dialogs->expectInformation(QStringLiteral("Please select message to delete first."));
        trigger(MainAction::Delete);
    }

    // However the selection moved, the pane shows the selected message, and
    // Delete deletes that one and no other.
    void theShownMessageIsTheSelectedOne_data()
    {
        // An empty subject means the row's target is not fixed, so only the match between pane and
        // selection is checked. With 30 rows, End reaches m29, Home reaches m00, and selectRow(17)
        // reaches m17.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("subject");
        QTest::newRow("End") << QStringLiteral("End") << QStringLiteral("m29");
        QTest::newRow("Home") << QStringLiteral("Home") << QStringLiteral("m00");
        QTest::newRow("Page Down") << QStringLiteral("PageDown") << QString();
        QTest::newRow("Page Up") << QStringLiteral("PageUp") << QString();
        QTest::newRow("typing") << QStringLiteral("typing") << QString();
        QTest::newRow("a command") << QStringLiteral("select") << QStringLiteral("m17");
    }
    void theShownMessageIsTheSelectedOne()
    {
        QFETCH(QString, how);
        QFETCH(QString, subject);
        // Two-digit zero-padded names (m00 to m29) keep the order by name and the order of adding
        // the same, and 30 rows give Page Up and Page Down room to move.
        for (int i = 0; i < 30; ++i)
            add(In, QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')));
        start();
        QTreeView *view = window()->messageList();
        clickRow(3);
        view->setFocus();
        // Home and PageUp start from the last row, so each has rows above it to move to.
        if (how == QLatin1String("Home") || how == QLatin1String("PageUp"))
            QTest::keyClick(view, Qt::Key_End);
        // Taken after the optional move to the end, so the check below proves that the move under
        // test changed the pane.
        const QString before = window()->textPane()->toPlainText();
        if (how == QLatin1String("End"))
            QTest::keyClick(view, Qt::Key_End);
        else if (how == QLatin1String("Home"))
            QTest::keyClick(view, Qt::Key_Home);
        else if (how == QLatin1String("PageDown"))
            QTest::keyClick(view, Qt::Key_PageDown);
        else if (how == QLatin1String("PageUp"))
            QTest::keyClick(view, Qt::Key_PageUp);
        else if (how == QLatin1String("typing"))
            QTest::keyClicks(view, QStringLiteral("a")); // the next sender "a@x"
        else
            window()->selectRow(17);
        // The index into subjects() is valid only because subjects() lists rows in display order.
        const int row = window()->selectedRow();
        QVERIFY(row >= 0);
        const QString selected = subjects().at(row);
        if (!subject.isEmpty())
            QCOMPARE(selected, subject);
        QVERIFY(window()->textPane()->toPlainText() != before);
        QVERIFY2(window()->textPane()->toPlainText().endsWith(selected),
                 qPrintable(window()->textPane()->toPlainText()));
        QVERIFY(main().action(MainAction::DeleteButton)->isEnabled());

        expectDeleteQuestion(true);
        trigger(MainAction::DeleteButton);
        QVERIFY(!subjects().contains(selected));
        // 30 rows less the one deleted. Trash then holds exactly that message, so no other row was
        // taken along.
        QCOMPARE(subjects().size(), 29);
        main().navigator().viewStandardMailbox(Trash);
        QCOMPARE(subjects(), QStringList{selected});
    }

    // Removing the selected row must not select and show (and so mark read)
    // the next message.
    void deleteLeavesTheNextMessageUnread()
    {
        add(In, QStringLiteral("one"));
        // "two" is stored unread (status 0).
        add(In, QStringLiteral("two"), 0);
        start();
        clickRow(0);
        expectDeleteQuestion(true);
        trigger(MainAction::DeleteButton);
        verifyRemoved({QStringLiteral("two")});
        QCOMPARE(statusCaption(0), QStringLiteral("Unread"));
        // Id 2 is "two", the second row added. Its READ is still 0, so removing "one" did not
        // select and show the next message.
        QCOMPARE(m_store->column(In, 2, QStringLiteral("READ")).toInt(), 0);
    }

    void changeStatusThroughTheHiddenMenu_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("caption");
        // The action is carried as an int and cast back to MainAction in the test. Each row pairs
        // the stored status with the caption the list shows for it.
        QTest::newRow("Unread") << int(MainAction::StatusUnread) << 0 << QStringLiteral("Unread");
        QTest::newRow("Read") << int(MainAction::StatusRead) << 1 << QStringLiteral("Read");
        QTest::newRow("Replied to")
            << int(MainAction::StatusReplied) << 2 << QStringLiteral("Read(r)");
        QTest::newRow("Forwarded")
            << int(MainAction::StatusForwarded) << 3 << QStringLiteral("Read(f)");
    }
    void changeStatusThroughTheHiddenMenu()
    {
        QFETCH(int, action);
        QFETCH(int, status);
        QFETCH(QString, caption);
        // Row 0 starts at 3 ("Read(f)") and is never selected. The last check proves that only the
        // selected row's status changes.
        add(In, QStringLiteral("one"), 3);
        const qint64 id = add(In, QStringLiteral("two"), 2);
        start();
        clickRow(1);
        trigger(MainAction(action));
        QCOMPARE(statusCaption(1), caption);
        QCOMPARE(m_store->column(In, id, QStringLiteral("READ")).toInt(), status);
        QCOMPARE(statusCaption(0), QStringLiteral("Read(f)"));
    }

    void emptyTrashWithTrashShown()
    {
        add(Trash, QStringLiteral("t1"));
        add(Trash, QStringLiteral("t2"));
        start();
        // With Trash shown and a row selected, emptying it leaves the window in the same cleared
        // state as a delete.
        main().navigator().viewStandardMailbox(Trash);
        clickRow(0);
        m_dialogs->expectQuestion(
            QStringLiteral("Are you sure you want to delete all the messages in the trash folder?"),
            true);
        trigger(MainAction::EmptyTrash);
        verifyRemoved({});
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
    }

    void emptyTrashWithAnotherMailboxShown()
    {
        add(In, QStringLiteral("one"));
        add(Trash, QStringLiteral("t1"));
        start();
        clickRow(0);
        m_dialogs->expectQuestion(
            QStringLiteral("Are you sure you want to delete all the messages in the trash folder?"),
            true);
        trigger(MainAction::EmptyTrash);
        QCOMPARE(subjects(), QStringList{QStringLiteral("one")});
        // With In shown, emptying Trash keeps the list, the selection and the shared mailbox table
        // on InMBX.
        QCOMPARE(window()->selectedRow(), 0);
        QCOMPARE(m_session->data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 0);
    }
};

// QTEST_MAIN rather than the GUI-less form, because these tests show widgets and send them mouse
// and key events.
QTEST_MAIN(TstMessageCommands)
#include "tst_messagecommands.moc"
