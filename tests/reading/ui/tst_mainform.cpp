// The main window: start-up, menus and toolbar, the mailbox list, mailbox
// windows and the message-button state.
#include "ScriptedDialogs.h"
#include "common/Error.h"
#include "mailboxes/ui/CustomMailboxCommands.h"
#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"
#include "support/ui/MainFormClicks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace bf;

// Each test gets a fresh temporary folder and a fresh set of scripted dialog answers from init,
// may seed the store through prepare, and then starts the program with start. The session, the
// dialogs and the folder are then torn down in that order by cleanup, so nothing outlives what it
// refers to.
class TstMainForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the scripted answers for every dialog the program raises. The session is started with
    // a reference to it, so it must stay alive for as long as the session does.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Null until start succeeds. Every helper that reaches the main form or the shared table goes
    // through it, so they may only be used after a successful start.
    std::unique_ptr<ProgramSession> m_session;

    // Works on the store before the program starts.
    void prepare(const std::function<void(TDataForm &)> &work)
    {
        // Opens the store on a connection of its own in the test's folder. That connection ends
        // when prepare returns, before the program is started on the same file.
        TDataForm data(m_dir->path());
        work(data);
    }
    // Adds one message to the given mailbox's table and returns its new ID. The status goes into
    // READ, and the header text carries the From and Subject lines that the list later shows. The
    // body is a fixed string, and HasAttc starts at 0.
    static qint64 addMessage(TDataForm &data, const QString &mailbox, int status,
                             const QString &subject)
    {
        // The table name comes from mailboxTableName and is quoted as an identifier, because
        // custom mailbox names end up in the SQL text. The status and the headers are bound as
        // parameters instead.
        Statement st(data.database(),
                     QStringLiteral("INSERT INTO ") +
                         Database::quoteIdentifier(mailboxTableName(mailbox)) +
                         QStringLiteral(" (READ, Hdrs, Msg, HasAttc) VALUES (?1, ?2, 'body', 0)"));
        st.bind(1, qint64(status))
            .bind(2,
                  QStringLiteral("From: a@x.org\r\nSubject: ") + subject + QStringLiteral("\r\n"));
        st.exec();
        // Read right after exec on the same connection, so it is the ID just given to this row.
        // The attachment test links its Attachm row to this value.
        return data.database().lastInsertRowId();
    }
    // A custom mailbox needs both its own table and a row in CustMailbox. The mailbox list and the
    // mailbox menus take their custom entries from that row. A failing QVERIFY here only leaves
    // this helper, but the failure is still recorded for the test.
    static void addCustomMailbox(TDataForm &data, const QString &name)
    {
        QVERIFY(data.generalADOCommand.createMailboxTable(name));
        Statement st(data.database(),
                     QStringLiteral("INSERT INTO CustMailbox (MailBoxName) VALUES (?1)"));
        st.bind(1, name).exec();
    }
    // Writes to MailClient.ini in the test's folder. It must be called before start, since the
    // tests expect the program to pick up the setting when it starts.
    void setting(const QString &section, const QString &key, const QString &value)
    {
        Settings(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")))
            .writeString(section, key, value);
    }

    // Only valid after start has returned true.
    TMainForm &main() { return m_session->mainForm(); }
    // Returns false when ProgramSession::start gives no session, as it does when the store cannot
    // be opened and the repair is declined. With show false the main window stays hidden, and
    // nothing is listed until it is first shown (see the first-start test).
    bool start(bool show = true)
    {
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        if (!m_session)
            return false;
        if (show) {
            main().show();
            main().resize(1000, 700);
        }
        return true;
    }
    // Null when no mailbox window is active, for instance after Close. Callers check for that only
    // where the test expects it.
    TInBoxFrm *window() { return main().activeMailboxWindow(); }
    // The first-column texts of the top-level entries, in the list's order, including the closing
    // "Create new.." entry.
    QStringList mailboxEntries()
    {
        QStringList names;
        for (int i = 0; i < main().mailboxList()->topLevelItemCount(); ++i)
            names << main().mailboxList()->topLevelItem(i)->text(0);
        return names;
    }
    // Separators come out as "|", so a whole menu can be compared with one split string.
    static QStringList captions(const QMenu *menu)
    {
        QStringList items;
        for (const QAction *a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return items;
    }
    // Reads the subject of each model row up to the window's message count, in the order shown.
    QStringList subjects()
    {
        QStringList list;
        for (int i = 0; i < window()->messageCount(); ++i)
            list << window()->model()->row(i).subject();
        return list;
    }
    // The six message buttons are expected to be enabled or disabled together. A disagreement
    // calls qFatal, which aborts the whole run rather than failing one test, and otherwise the
    // common state is returned.
    bool messageButtonsEnabled()
    {
        const MainAction buttons[] = {MainAction::EditButton,     MainAction::DeleteButton,
                                      MainAction::ReplyButton,    MainAction::ForwardButton,
                                      MainAction::ReplyAllButton, MainAction::PrintButton};
        const bool first = main().action(buttons[0])->isEnabled();
        for (MainAction b : buttons)
            if (main().action(b)->isEnabled() != first)
                qFatal("the message buttons disagree");
        return first;
    }
    // Forwards to the shared click helper, so both test files click the mailbox list the same way.
    void clickMailbox(const QString &name) { ::clickMailbox(main(), name); }
    // A real mouse click at the centre of the row's second column, so it goes through the view's
    // own press and selection handling rather than a direct selection call.
    void clickRow(int row)
    {
        QTreeView *view = window()->messageList();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(window()->model()->index(row, 1)).center());
    }
    // The window's caption, its current mailbox and the shared table agree.
    void verifyShowing(const QString &mailbox)
    {
        // Each of these fails the test on the first mismatch. The MDI sub-window caption is
        // checked separately because the main window's title takes it from there.
        QVERIFY(window());
        QCOMPARE(window()->currentMailbox(), mailbox);
        QCOMPARE(window()->windowTitle(), QStringLiteral("Mailbox: ") + mailbox);
        QCOMPARE(main().mdiArea()->currentSubWindow()->windowTitle(),
                 QStringLiteral("Mailbox: ") + mailbox);
        // The shared table has to point at the shown mailbox's table, since later clicks and
        // commands read from it.
        QCOMPARE(m_session->data().MailboxTbl.tableName(), mailboxTableName(mailbox));
    }

private slots:
    // A new empty folder for each test, so every test starts without a store, and the first start
    // creates one.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    // The session goes first, because it still uses the dialogs and the store file in the folder.
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset(); // fails the test when a scripted answer was not used
        m_dir.reset();
    }

    // Started hidden, so the single mailbox window exists but has not listed anything yet.
    void firstStartMakesStoreAndAttachmentsFolder()
    {
        QVERIFY(start(false));
        QVERIFY(QFile::exists(QDir(m_dir->path()).filePath(QStringLiteral("bfMail.mdb"))));
        QVERIFY(QFileInfo(QDir(m_dir->path()).filePath(QStringLiteral("attachments"))).isDir());
        // A maximized child window adds its caption, as in any MDI frame.
        QVERIFY(main().windowTitle().startsWith(QStringLiteral("Brightfern Mail v2.0")));
        // One mailbox window, listing nothing until the main window shows.
        QCOMPARE(main().childCount(), 1);
        // The start mailbox defaults to In when no StartIn setting exists.
        QCOMPARE(window()->windowTitle(), QStringLiteral("Mailbox: In"));
        // Zero because the listing only runs at the first show.
        QCOMPARE(window()->messageCount(), 0);
        // Nothing is selected, so every message button is off.
        QVERIFY(!messageButtonsEnabled());
    }

    // A file under the store's name that is not a database at all.
    void storeThatCannotBeOpenedShowsTheErrorAndEnds()
    {
        const QString path = QDir(m_dir->path()).filePath(QStringLiteral("bfMail.mdb"));
        // Kept so the test can check the file afterwards, byte for byte.
        const QByteArray junk("this is not a database, but it is the user's file\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        QString text;
        // Opening the same file directly captures the exact error text that the program will put
        // in front of the repair question.
        try {
            TDataForm probe(m_dir->path());
        } catch (const Error &e) {
            text = e.message();
        }
        QVERIFY(!text.isEmpty());
        // A file that is no store is damage: the repair is offered, and
        // answering No leaves the file as it is.
        m_dialogs->expectMessage(text + QStringLiteral("\n\nRepair the message store now?"),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::Error,
                                 Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No);
        // The scripted No declines the repair, so start gets no session.
        QVERIFY(!start());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Declining the repair leaves the user's file exactly as it was.
        QCOMPARE(f.readAll(), junk);
        // A failed start creates no attachments folder.
        QVERIFY(!QFile::exists(QDir(m_dir->path()).filePath(QStringLiteral("attachments"))));
    }

    // Collects the menu-bar titles together with their menus, so each menu's items can be checked
    // by its position.
    void menusInOrder()
    {
        QVERIFY(start(false));
        QStringList titles;
        QList<QMenu *> menus;
        for (QAction *a : main().menuBar()->actions()) {
            titles << a->text();
            menus << a->menu();
        }
        // Exactly five menus, in this order.
        QCOMPARE(titles, QStringLiteral("File|Edit|Message|Mailbox|Help").split(QLatin1Char('|')));
        // Items are split on commas here, with "|" standing for a separator. The "Print " and
        // "preview" pieces join into one caption.
        QCOMPARE(captions(menus[0]),
                 QStringLiteral("New message,|,Save..,|,Create backup..,Restore backup..,"
                                "Repair message store..,|,"
                                "Check mail,Send queued,|,Print..,Print setup..,Print "
                                "preview,|,Find messages,|,Quit")
                     .split(QLatin1Char(',')));
        QCOMPARE(captions(menus[1]),
                 QStringLiteral("Copy,Select all,|,Options..").split(QLatin1Char(',')));
        QCOMPARE(captions(menus[2]),
                 QStringLiteral("Reply,Reply to all,Delete,Forward,Edit,|,Transfer to "
                                "mailbox,Change status to")
                     .split(QLatin1Char(',')));
        QCOMPARE(captions(menus[3]),
                 QStringLiteral("New / Edit custom mailboxes..,|,View mailbox,|,Empty "
                                "trash,|,Close")
                     .split(QLatin1Char(',')));
        QCOMPARE(captions(menus[4]),
                 QStringLiteral("Index,Contents,|,Ask a question,Program homepage,|,Tip of "
                                "the day,|,About")
                     .split(QLatin1Char(',')));
        // Both submenus list the standard mailboxes alone, without the "Create new.." entry that
        // ends the mailbox list.
        const QString standard = QStringLiteral("In,Draft,Trash,Sent,Queued");
        QCOMPARE(captions(main().transferMenu()), standard.split(QLatin1Char(',')));
        QCOMPARE(captions(main().viewMailboxMenu()), standard.split(QLatin1Char(',')));
        QCOMPARE(captions(main().changeStatusMenu()),
                 QStringLiteral("Unread,Read,Replied to,Forwarded").split(QLatin1Char(',')));
        // The status submenu is hidden in the main menu while the transfer submenu shows.
        QVERIFY(!main().changeStatusMenu()->menuAction()->isVisible());
        QVERIFY(main().transferMenu()->menuAction()->isVisible());
    }

    // Each row pairs a command, stored as an int so QTest can hold it, with its key text. An empty
    // string stands for no shortcut, since QKeySequence of an empty string is empty.
    void builtInShortcuts_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("keys");
        QTest::newRow("New message") << int(MainAction::NewMessage) << QStringLiteral("Ctrl+N");
        QTest::newRow("Save") << int(MainAction::Save) << QStringLiteral("Ctrl+S");
        QTest::newRow("Check mail") << int(MainAction::CheckMail) << QStringLiteral("Ctrl+M");
        QTest::newRow("Send queued") << int(MainAction::SendQueued) << QString();
        QTest::newRow("Print") << int(MainAction::Print) << QStringLiteral("Ctrl+P");
        QTest::newRow("Find messages") << int(MainAction::FindMessages) << QStringLiteral("Ctrl+B");
        QTest::newRow("Quit") << int(MainAction::Quit) << QStringLiteral("Ctrl+Q");
        QTest::newRow("Copy") << int(MainAction::Copy) << QStringLiteral("Ctrl+C");
        QTest::newRow("Select all") << int(MainAction::SelectAll) << QStringLiteral("Ctrl+A");
        QTest::newRow("Reply") << int(MainAction::Reply) << QStringLiteral("Ctrl+R");
        QTest::newRow("Reply to all")
            << int(MainAction::ReplyAll) << QStringLiteral("Shift+Ctrl+R");
        QTest::newRow("Delete") << int(MainAction::Delete) << QStringLiteral("Ctrl+D");
        QTest::newRow("Forward") << int(MainAction::Forward) << QStringLiteral("Ctrl+F");
        QTest::newRow("Edit") << int(MainAction::Edit) << QStringLiteral("Shift+Ctrl+E");
        QTest::newRow("Close") << int(MainAction::CloseMailbox) << QString();
    }
    void builtInShortcuts()
    {
        QFETCH(int, action);
        QFETCH(QString, keys);
        QVERIFY(start(false));
        // Started hidden, because shortcuts do not depend on the window being shown.
        QCOMPARE(main().action(MainAction(action))->shortcut(), QKeySequence(keys));
    }

    // The toolbar holds the button actions in exactly this order, each with its own tool button
    // widget.
    void toolbarInOrder()
    {
        QVERIFY(start(false));
        const MainAction buttons[] = {MainAction::CheckMailButton,  MainAction::NewButton,
                                      MainAction::SendQueuedButton, MainAction::DeleteButton,
                                      MainAction::EditButton,       MainAction::ReplyButton,
                                      MainAction::ReplyAllButton,   MainAction::ForwardButton,
                                      MainAction::PrintButton,      MainAction::FindButton};
        QStringList texts, hints;
        QList<QToolButton *> widgets;
        for (MainAction b : buttons) {
            texts << main().action(b)->text();
            hints << main().action(b)->toolTip();
            // Each action must have a tool button widget; the QVERIFY stops the test at the first
            // one that is missing.
            widgets << main().toolButton(b);
            QVERIFY(widgets.last());
        }
        QCOMPARE(texts,
                 QStringLiteral(
                     "Check mail,New,Send queued,Delete,Edit,Reply,Reply to all,Forward,Print,Find")
                     .split(QLatin1Char(',')));
        QCOMPARE(hints,
                 QStringLiteral(
                     "Check for new emails,New message,Send queued messages,Delete message,Edit "
                     "message,Replied to message,Reply to all,Forward message to..,Print "
                     "message,Find messages")
                     .split(QLatin1Char(',')));
        auto *toolBar = main().findChild<QToolBar *>(QStringLiteral("toolBar"));
        QVERIFY(toolBar);
        QList<QAction *> order;
        for (MainAction b : buttons)
            order << main().action(b);
        // Compares the toolbar's own action list, so a missing, extra or reordered button fails
        // here.
        QCOMPARE(toolBar->actions(), order);
        // With no message selected the message buttons are off, while New stays available.
        QVERIFY(!messageButtonsEnabled());
        QVERIFY(main().action(MainAction::NewButton)->isEnabled());
    }

    // Shown, because the list is only complete once the window has been shown.
    void mailboxListWithoutCustomMailboxes()
    {
        QVERIFY(start());
        QCOMPARE(main().mailboxList()->headerItem()->text(0), QStringLiteral("Mailboxes"));
        QCOMPARE(mailboxEntries(),
                 QStringLiteral("In|Draft|Trash|Sent|Queued|Create new..").split(QLatin1Char('|')));
    }

    void customMailboxesFollowTheStandardOnes()
    {
        // Two custom mailboxes are made before start, so the program finds them in CustMailbox.
        prepare([](TDataForm &data) {
            addCustomMailbox(data, QStringLiteral("A"));
            addCustomMailbox(data, QStringLiteral("B"));
        });
        QVERIFY(start(false));
        // Added when the window is first shown.
        QCOMPARE(mailboxEntries().size(), 6);
        // The first show adds A and B after the standard entries and before "Create new..".
        main().show();
        QCOMPARE(
            mailboxEntries(),
            QStringLiteral("In|Draft|Trash|Sent|Queued|A|B|Create new..").split(QLatin1Char('|')));
        const QStringList menu =
            QStringLiteral("In|Draft|Trash|Sent|Queued|A|B").split(QLatin1Char('|'));
        QCOMPARE(captions(main().viewMailboxMenu()), menu);
        QCOMPARE(captions(main().transferMenu()), menu);

        // Counts transfer requests, with the chosen mailbox name as the first argument.
        QSignalSpy transfers(&main(), &TMainForm::transferRequested);
        // With nothing selected, the transfer command refuses.
        for (int i = 0; i < 2; ++i)
            m_dialogs->expectInformation(
                QStringLiteral("Please select the message you would like to move first."));
        // Position 6 of the transfer menu is B (the five standard ones, then A, then B), and
        // position 1 is Draft. Both requests are emitted even though each one then raises the
        // scripted refusal.
        main().transferMenu()->actions().at(6)->trigger();
        main().transferMenu()->actions().at(1)->trigger();
        QCOMPARE(transfers.size(), 2);
        QCOMPARE(transfers.at(0).at(0).toString(), QStringLiteral("B"));
        QCOMPARE(transfers.at(1).at(0).toString(), QStringLiteral("Draft"));

        // The custom entries can be taken away and made again.
        main().navigator().removeCustomMailboxes();
        // Back to the five standard entries plus "Create new..".
        QCOMPARE(mailboxEntries().size(), 6);
        // Only the five standard mailboxes are left in the View submenu.
        QCOMPARE(captions(main().viewMailboxMenu()).size(), 5);
        main().navigator().addCustomMailboxes();
        QCOMPARE(captions(main().transferMenu()), menu);
    }

    // An empty StartIn means no setting is written, so the default mailbox, In, is shown.
    void startMailboxIsListed_data()
    {
        QTest::addColumn<QString>("startIn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default") << QString() << QStringLiteral("In");
        QTest::newRow("Sent") << QStringLiteral("Sent") << QStringLiteral("Sent");
        QTest::newRow("custom") << QStringLiteral("Work") << QStringLiteral("Work");
    }
    void startMailboxIsListed()
    {
        QFETCH(QString, startIn);
        QFETCH(QString, shown);
        // Every subject starts with its mailbox's name in lower case, so the loop below proves
        // that only the start mailbox's messages were listed.
        prepare([](TDataForm &data) {
            addCustomMailbox(data, QStringLiteral("Work"));
            addMessage(data, QStringLiteral("In"), 0, QStringLiteral("in 1"));
            addMessage(data, QStringLiteral("Sent"), 1, QStringLiteral("sent 1"));
            addMessage(data, QStringLiteral("Sent"), 1, QStringLiteral("sent 2"));
            addMessage(data, QStringLiteral("Work"), 1, QStringLiteral("work 1"));
        });
        if (!startIn.isEmpty())
            setting(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"), startIn);
        QVERIFY(start());
        verifyShowing(shown);
        QVERIFY(!subjects().isEmpty());
        for (const QString &s : subjects())
            QVERIFY(s.startsWith(shown.toLower()));
        // Listing at start selects no message.
        QVERIFY(!messageButtonsEnabled());
    }

    // StartIn names a mailbox that has no table at all.
    void startMailboxWithoutTableShowsTheStoreError()
    {
        setting(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                QStringLiteral("Gone"));
        // The store's error is shown once with an Ok button, and start still succeeds.
        m_dialogs->expectMessage(
            QStringLiteral("Operation is not allowed when the object is closed."),
            QStringLiteral("Brightfern mail"), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
        QVERIFY(start());
        // The window still takes the configured name in its caption and lists nothing.
        QCOMPARE(window()->windowTitle(), QStringLiteral("Mailbox: Gone"));
        QCOMPARE(window()->messageCount(), 0);
    }

    void showQFindFalseHidesTheQuickFindBar()
    {
        // The value "0" turns the quick-find bar off at start.
        setting(QStringLiteral("ApplicationOpt"), QStringLiteral("ShowQFind"), QStringLiteral("0"));
        QVERIFY(start());
        QVERIFY(main().quickFindBar()->isHidden());
        // The setting only decides the state at start; the bar can still be shown afterwards.
        main().setQuickFindVisible(true);
        QVERIFY(!main().quickFindBar()->isHidden());
    }

    void quickFindBarShownByDefault()
    {
        // With no ShowQFind setting the bar is visible.
        QVERIFY(start());
        QVERIFY(!main().quickFindBar()->isHidden());
    }

    void clickingTheMailboxListListsTheMailbox()
    {
        // Two Trash messages, so the switch shows a known list of exactly two subjects.
        prepare([](TDataForm &data) {
            addMessage(data, QStringLiteral("Trash"), 0, QStringLiteral("t1"));
            addMessage(data, QStringLiteral("Trash"), 0, QStringLiteral("t2"));
        });
        QVERIFY(start());
        // The pane, the attachment list and the strip are filled first, so the test can see that
        // switching mailboxes from the list clears all three.
        window()->textPane()->setPlainText(QStringLiteral("shown before"));
        window()->attachmentList()->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QStringLiteral("a.pdf")}));
        window()->attachmentStrip()->show();
        TInBoxFrm *before = window();
        clickMailbox(QStringLiteral("Trash"));
        QCOMPARE(window(), before); // the window is reused
        verifyShowing(QStringLiteral("Trash"));
        QCOMPARE(subjects(), QStringLiteral("t1|t2").split(QLatin1Char('|')));
        QVERIFY(window()->textPane()->toPlainText().isEmpty());
        QCOMPARE(window()->attachmentList()->topLevelItemCount(), 0);
        QVERIFY(window()->attachmentStrip()->isHidden());
    }

    // A plain start with In shown, so the test can check that In is still shown afterwards.
    void clickingCreateNewOpensTheCustomMailboxCommand()
    {
        QVERIFY(start());
        QSignalSpy custom(main().action(MainAction::CustomMailboxes), &QAction::triggered);
        // The dialog is answered with Cancel at once.
        int shown = 0;
        // Stands in for the dialog's exec: it counts the call and answers Cancel, so no real
        // dialog blocks the test.
        main().findChild<CustomMailboxCommands *>()->setExecHook([&shown](QDialog &) {
            ++shown;
            return int(QDialog::Rejected);
        });
        clickMailbox(QStringLiteral("Create new.."));
        // Clicking "Create new.." runs the custom-mailbox command exactly once.
        QCOMPARE(custom.size(), 1);
        QCOMPARE(shown, 1);
        // The entry lists no mailbox: the one window stays and In is still shown.
        QCOMPARE(main().childCount(), 1);
        verifyShowing(QStringLiteral("In"));
    }

    // Started shown, then the only window is closed so none is open.
    void clickingTheListWithNoWindowOpenMakesOne()
    {
        QVERIFY(start());
        main().action(MainAction::CloseMailbox)->trigger();
        QCOMPARE(main().childCount(), 0);
        // After Close no child is left, not even an inactive one.
        QVERIFY(!main().activeChild());
        clickMailbox(QStringLiteral("Draft"));
        // The click makes a new mailbox window for Draft.
        QCOMPARE(main().childCount(), 1);
        verifyShowing(QStringLiteral("Draft"));
    }

    // Started with one mailbox window; two more children are added below.
    void mailboxListReplacesASearchResultsWindow()
    {
        QVERIFY(start());
        // With the In window, this second mailbox window and the widget below, there are three
        // children.
        main().createMailboxWindow(); // a second mailbox window
        auto *search = new QWidget;
        search->setWindowTitle(QStringLiteral("Search results"));
        // A plain widget titled as a search results window, added as the active child.
        main().addChildWindow(search);
        QCOMPARE(main().childCount(), 3);
        QCOMPARE(main().activeChild(), search);
        clickMailbox(QStringLiteral("Sent"));
        // After the click only one child is left, the window showing Sent.
        QCOMPARE(main().childCount(), 1);
        verifyShowing(QStringLiteral("Sent"));
    }

    // Only the one mailbox window is open at start.
    void viewMailboxReplacesOnlyTheSearchResultsWindow()
    {
        QVERIFY(start());
        // A plain child widget next to the mailbox window.
        main().addChildWindow(new QWidget);
        main().action(MainAction::ViewQueued)->trigger();
        // Still two children, and the active window shows Queued.
        QCOMPARE(main().childCount(), 2);
        verifyShowing(QStringLiteral("Queued"));
    }

    // Child windows open but none of them active: every way of opening a
    // mailbox still ends with the mailbox shown in an active mailbox window.
    void openingAMailboxWithNoActiveChild_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("mailbox list") << QStringLiteral("list");
        QTest::newRow("View mailbox, standard") << QStringLiteral("standard");
        QTest::newRow("View mailbox, custom") << QStringLiteral("custom");
    }
    // Started shown, with a custom mailbox ready for the custom case.
    void openingAMailboxWithNoActiveChild()
    {
        QFETCH(QString, how);
        prepare([](TDataForm &data) { addCustomMailbox(data, QStringLiteral("Work")); });
        QVERIFY(start());
        main().addChildWindow(new QWidget);
        // Activates the main window and waits for it, since the MDI area's activation depends on
        // it.
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
        // Clears the active sub-window, so no child is active when the mailbox is opened.
        main().mdiArea()->setActiveSubWindow(nullptr);
        // Some platforms keep a current child anyway, and then the case under test cannot be set
        // up.
        if (main().mdiArea()->currentSubWindow())
            QSKIP("the platform keeps a current child window");
        // The custom case opens Work, and the other two open Trash.
        const QString mailbox =
            how == QLatin1String("custom") ? QStringLiteral("Work") : QStringLiteral("Trash");
        if (how == QLatin1String("list"))
            clickMailbox(mailbox);
        else if (how == QLatin1String("standard"))
            main().action(MainAction::ViewTrash)->trigger();
        else
            main().viewMailboxMenu()->actions().at(5)->trigger();
        verifyShowing(mailbox);
    }

    void viewMailboxStandardItems_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("mailbox");
        QTest::newRow("In") << int(MainAction::ViewIn) << QStringLiteral("In");
        QTest::newRow("Draft") << int(MainAction::ViewDraft) << QStringLiteral("Draft");
        QTest::newRow("Trash") << int(MainAction::ViewTrash) << QStringLiteral("Trash");
        QTest::newRow("Sent") << int(MainAction::ViewSent) << QStringLiteral("Sent");
        QTest::newRow("Queued") << int(MainAction::ViewQueued) << QStringLiteral("Queued");
    }
    // Each row opens one standard mailbox through its View item.
    void viewMailboxStandardItems()
    {
        QFETCH(int, action);
        QFETCH(QString, mailbox);
        prepare(
            [&mailbox](TDataForm &data) { addMessage(data, mailbox, 1, QStringLiteral("only")); });
        // The program starts on Sent, so for every row except Sent the View item has to switch
        // mailboxes.
        setting(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                QStringLiteral("Sent"));
        QVERIFY(start());
        // A View item for a standard mailbox leaves the text pane as it was. The custom item below
        // and the mailbox list both clear it instead.
        window()->textPane()->setPlainText(QStringLiteral("kept"));
        main().action(MainAction(action))->trigger();
        verifyShowing(mailbox);
        QCOMPARE(subjects(), QStringList{QStringLiteral("only")});
        QCOMPARE(window()->textPane()->toPlainText(), QStringLiteral("kept"));
    }

    // A custom mailbox with one message whose status is 3.
    void viewMailboxCustomItem()
    {
        prepare([](TDataForm &data) {
            addCustomMailbox(data, QStringLiteral("Work"));
            addMessage(data, QStringLiteral("Work"), 3, QStringLiteral("w"));
        });
        QVERIFY(start());
        window()->textPane()->setPlainText(QStringLiteral("cleared"));
        main().viewMailboxMenu()->actions().at(5)->trigger();
        verifyShowing(QStringLiteral("Work"));
        // Status 3 is shown as "Read(f)".
        QCOMPARE(window()->model()->row(0).statusText(), QStringLiteral("Read(f)"));
        // Opening the custom mailbox from the View submenu empties the text pane.
        QVERIFY(window()->textPane()->toPlainText().isEmpty());
    }

    // After the only window is closed, a second Close raises the information.
    void closeWithNoMailboxOpen()
    {
        QVERIFY(start());
        main().action(MainAction::CloseMailbox)->trigger();
        QCOMPARE(main().childCount(), 0);
        m_dialogs->expectInformation(QStringLiteral("There are no mailboxes open!"));
        main().action(MainAction::CloseMailbox)->trigger();
        // Confirms that the scripted information was actually used.
        QVERIFY(m_dialogs->allUsed());
    }

    // The close button inside the mailbox window ends it just like the Close command.
    void windowCloseButtonClosesIt()
    {
        QVERIFY(start());
        auto *close = window()->findChild<QToolButton *>(QStringLiteral("closeMailboxButton"));
        QVERIFY(close);
        // The button carries the tooltip "Close mailbox".
        QCOMPARE(close->toolTip(), QStringLiteral("Close mailbox"));
        close->click();
        QCOMPARE(main().childCount(), 0);
    }

    // Three read messages, so the list has a few rows and empty space below them.
    void messageButtonsFollowTheSelection()
    {
        prepare([](TDataForm &data) {
            for (int i = 0; i < 3; ++i)
                addMessage(data, QStringLiteral("In"), 1, QStringLiteral("m%1").arg(i));
        });
        QVERIFY(start());
        QVERIFY(!messageButtonsEnabled());
        clickRow(1);
        QCOMPARE(window()->selectedRow(), 1);
        QVERIFY(messageButtonsEnabled());

        // A click below the rows clears the selection.
        QTreeView *view = window()->messageList();
        // Three pixels above the bottom of the viewport, below the three rows.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(20, view->viewport()->height() - 3));
        QCOMPARE(window()->selectedRow(), -1);
        QVERIFY(!messageButtonsEnabled());

        clickRow(0);
        QVERIFY(messageButtonsEnabled());
        main().UpdateMailboxIndex();
        QVERIFY(messageButtonsEnabled()); // re-selected
        // Viewing the same mailbox again re-lists it without keeping the selection.
        main().action(MainAction::ViewIn)->trigger();
        QVERIFY(!messageButtonsEnabled()); // listing clears the selection
        QCOMPARE(window()->selectedRow(), -1);

        clickRow(2);
        QVERIFY(messageButtonsEnabled());
        // Closing the window turns the buttons off along with it.
        main().action(MainAction::CloseMailbox)->trigger();
        QVERIFY(!messageButtonsEnabled());
    }

    // The default In mailbox is empty in a new store.
    void emptyMailboxLeavesButtonsDisabled()
    {
        QVERIFY(start());
        QCOMPARE(window()->messageCount(), 0);
        QTreeView *view = window()->messageList();
        // A click where the first row would be hits no row, so nothing gets selected.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!messageButtonsEnabled());
    }

    // One unread message (status 0) and one replied-to message (status 2).
    void clickingMarksUnreadRead()
    {
        prepare([](TDataForm &data) {
            addMessage(data, QStringLiteral("In"), 0, QStringLiteral("unread"));
            addMessage(data, QStringLiteral("In"), 2, QStringLiteral("replied"));
        });
        QVERIFY(start());
        // The second argument is the message ID as text, and the third its status after the click.
        QSignalSpy shown(&main(), &TMainForm::showMessageRequested);
        clickRow(0);
        // Clicking the unread message marks it read: status 0 becomes 1, which is shown as "Read".
        QCOMPARE(window()->model()->row(0).statusText(), QStringLiteral("Read"));
        clickRow(1);
        // A replied-to message keeps status 2, shown as "Read(r)".
        QCOMPARE(window()->model()->row(1).statusText(), QStringLiteral("Read(r)"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("1"));
        QCOMPARE(shown.at(0).at(2).toInt(), 1);
        QCOMPARE(shown.at(1).at(1).toString(), QStringLiteral("2"));
        QCOMPARE(shown.at(1).at(2).toInt(), 2);
        // The first argument is the window that was clicked.
        QCOMPARE(shown.at(1).at(0).value<TInBoxFrm *>(), window());
    }

    // With two mailbox windows, a click reads the clicked window's mailbox
    // even when the shared table was left on the other one.
    void clickReadsTheClickedWindowsMailbox()
    {
        // An unread In message and a Sent message with status 3.
        prepare([](TDataForm &data) {
            addMessage(data, QStringLiteral("In"), 0, QStringLiteral("in"));
            addMessage(data, QStringLiteral("Sent"), 3, QStringLiteral("sent"));
        });
        QVERIFY(start());
        // Remembers the In window's sub-window to bring it back to the front later.
        QMdiSubWindow *inWindow = main().mdiArea()->currentSubWindow();
        main().addChildWindow(new QWidget); // a search results window
        // View Sent puts Sent where the plain child was, so two mailbox windows are left, and the
        // shared table ends up on Sent.
        main().action(MainAction::ViewSent)->trigger();
        QCOMPARE(main().childCount(), 2);
        QCOMPARE(m_session->data().MailboxTbl.tableName(), QStringLiteral("SentMBX"));

        // The In window becomes active again while the shared table still points at SentMBX.
        main().mdiArea()->setActiveSubWindow(inWindow);
        QCOMPARE(window()->currentMailbox(), QStringLiteral("In"));
        QSignalSpy shown(&main(), &TMainForm::showMessageRequested);
        clickRow(0);
        // The click moves the shared table back to the clicked window's mailbox before the message
        // is read.
        QCOMPARE(m_session->data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(2).toInt(), 1); // In's message was unread: marked read
        QCOMPARE(window()->model()->row(0).statusText(), QStringLiteral("Read"));
    }

    // Five messages, given IDs 1 to 5 in the new store.
    void updateMailboxIndexKeepsThePosition()
    {
        prepare([](TDataForm &data) {
            for (int i = 1; i <= 5; ++i)
                addMessage(data, QStringLiteral("In"), 1, QStringLiteral("m%1").arg(i));
        });
        QVERIFY(start());
        // The third row holds ID 3.
        clickRow(2);
        QCOMPARE(window()->identifier(2), QStringLiteral("3"));
        // Another message now stands at the third place.
        Statement(m_session->data().database(), QStringLiteral("DELETE FROM InMBX WHERE ID = 1"))
            .exec();
        QSignalSpy shown(&main(), &TMainForm::showMessageRequested);
        main().UpdateMailboxIndex();
        // Deleting ID 1 moves every remaining message up by one row.
        QCOMPARE(subjects(), QStringLiteral("m2|m3|m4|m5").split(QLatin1Char('|')));
        // The position is kept, not the message: the third row now holds ID 4, and it is shown
        // once.
        QCOMPARE(window()->selectedRow(), 2);
        QCOMPARE(window()->identifier(2), QStringLiteral("4"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("4"));
        QVERIFY(messageButtonsEnabled());
        // Focus goes back to the list, unless the test platform gives focus to no widget at all.
        QVERIFY(window()->messageList()->hasFocus() || !QApplication::focusWidget());

        // A position that no longer exists selects nothing.
        clickRow(3);
        // Only IDs 2 and 3 are left, so there is no fourth row to select again.
        Statement(m_session->data().database(), QStringLiteral("DELETE FROM InMBX WHERE ID > 3"))
            .exec();
        main().UpdateMailboxIndex();
        QCOMPARE(window()->messageCount(), 2);
        QCOMPARE(window()->selectedRow(), -1);
        QVERIFY(!messageButtonsEnabled());
    }

    // One unread message exists before start.
    void updateMailboxIndexWithoutSelection()
    {
        prepare([](TDataForm &data) {
            addMessage(data, QStringLiteral("In"), 0, QStringLiteral("x"));
        });
        QVERIFY(start());
        // A second message added on another connection while the program runs; only re-listing
        // shows it.
        prepare([](TDataForm &data) {
            addMessage(data, QStringLiteral("In"), 0, QStringLiteral("y"));
        });
        QSignalSpy shown(&main(), &TMainForm::showMessageRequested);
        // With nothing selected, re-listing shows no message and emits nothing.
        main().UpdateMailboxIndex();
        QCOMPARE(subjects(), QStringLiteral("x|y").split(QLatin1Char('|')));
        QCOMPARE(window()->selectedRow(), -1);
        QCOMPARE(shown.size(), 0);
        // Re-listing does not mark anything read: the unread first row stays unread.
        QCOMPARE(window()->model()->row(0).statusText(), QStringLiteral("Unread"));
    }

    // Re-listing when no mailbox window is open, and then when only a non-mailbox child is open.
    void updateMailboxIndexWithoutMailboxWindow()
    {
        QVERIFY(start());
        main().action(MainAction::CloseMailbox)->trigger();
        main().UpdateMailboxIndex(); // nothing happens
        main().addChildWindow(new QWidget);
        main().UpdateMailboxIndex();
        // The plain child is left alone and no mailbox window is made.
        QCOMPARE(main().childCount(), 1);
    }

    // Forty rows, so a Page Down moves the selection by more than one row.
    void keysActWhenReleased()
    {
        prepare([](TDataForm &data) {
            for (int i = 0; i < 40; ++i)
                addMessage(data, QStringLiteral("In"), 1, QStringLiteral("m%1").arg(i));
        });
        QVERIFY(start());
        clickRow(0);
        QTreeView *view = window()->messageList();
        view->setFocus();
        QSignalSpy shown(&main(), &TMainForm::showMessageRequested);

        // The key press moves the selection, but only its release shows the message.
        QTest::keyPress(view, Qt::Key_Down);
        QCOMPARE(window()->selectedRow(), 1);
        QCOMPARE(shown.size(), 0); // not yet: on release
        QTest::keyRelease(view, Qt::Key_Down);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(1).toString(), window()->identifier(1));

        // Every key that moves the selection shows the newly selected
        // message when it is released.
        QTest::keyPress(view, Qt::Key_PageDown);
        QVERIFY(window()->selectedRow() > 1);
        QCOMPARE(shown.size(), 1);
        QTest::keyRelease(view, Qt::Key_PageDown);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).at(1).toString(), window()->identifier(window()->selectedRow()));
        // keyClick is a press followed by a release, so End selects the last row (39) and shows it
        // at once.
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(window()->selectedRow(), 39);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(2).at(1).toString(), window()->identifier(39));

        // One row up from the end is row 38.
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(3).at(1).toString(), window()->identifier(38));

        // The Delete key runs the Delete command (the menu item, which is
        // never disabled), not the toolbar button.
        QSignalSpy deleted(main().action(MainAction::Delete), &QAction::triggered);
        // Answered No, so nothing is deleted; the test only counts the command's trigger.
        m_dialogs->expectMessage(QStringLiteral("Are you sure you want to delete this message?"),
                                 QStringLiteral("Question"), Dialogs::Icon::Information,
                                 Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(deleted.size(), 1);
    }

    // Attachment lists written with LF or CR line ends (by hand or by other
    // tools) are counted and shown entry by entry, as CR LF ones are.
    void attachmentListsWithAnyLineEnd_data()
    {
        // The same two file names with the three different line ends. The CR case has no trailing
        // line end.
        QTest::addColumn<QString>("attcs");
        QTest::newRow("CR LF") << QStringLiteral("a.pdf\r\nb.txt\r\n");
        QTest::newRow("LF") << QStringLiteral("a.pdf\nb.txt\n");
        QTest::newRow("CR") << QStringLiteral("a.pdf\rb.txt");
    }
    void attachmentListsWithAnyLineEnd()
    {
        QFETCH(QString, attcs);
        prepare([&](TDataForm &data) {
            const qint64 id = addMessage(data, QStringLiteral("In"), 1, QStringLiteral("x"));
            // Only one row exists, so this marks just the new message as having attachments.
            Statement(data.database(), QStringLiteral("UPDATE InMBX SET HasAttc = 1")).exec();
            // The attachment list is linked by the message ID and the mailbox name In.
            Statement st(
                data.database(),
                QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, 'In', ?2)"));
            st.bind(1, id).bind(2, attcs);
            st.exec();
        });
        QVERIFY(start());
        // The attachment column reads "yes" followed by the count, which is two for every kind of
        // line end.
        QCOMPARE(window()->model()->row(0).attachmentText(), QStringLiteral("yes 2"));
        clickRow(0);
        QTreeWidget *strip = window()->attachmentList();
        // Clicking the row fills the strip with one entry per file name.
        QCOMPARE(strip->topLevelItemCount(), 2);
        QCOMPARE(strip->topLevelItem(0)->text(0), QStringLiteral("a.pdf"));
        QCOMPARE(strip->topLevelItem(1)->text(0), QStringLiteral("b.txt"));
    }

    // One read message exists, but none is selected, so each command refuses.
    void contextMenuRunsTheMainCommands()
    {
        prepare([](TDataForm &data) {
            addMessage(data, QStringLiteral("In"), 1, QStringLiteral("x"));
        });
        QVERIFY(start());
        // Only visible items count here; the hidden submenus are checked separately.
        QMenu *menu = window()->contextMenu();
        QStringList items;
        for (QAction *a : menu->actions()) {
            if (a->isVisible())
                items << (a->isSeparator() ? QStringLiteral("|") : a->text());
        }
        QCOMPARE(items,
                 QStringLiteral("Reply,Reply to all,Forward,|,Print,|,Save to file..,|,Edit,Delete")
                     .split(QLatin1Char(',')));
        QVERIFY(!window()->contextTransferMenu()->menuAction()->isVisible());
        QVERIFY(!window()->contextStatusMenu()->menuAction()->isVisible());

        // Pairs each context-menu action's object name with the main command it should trigger.
        const struct {
            const char *item;
            MainAction command;
        } wiring[] = {{"listReply", MainAction::Reply},     {"listReplyAll", MainAction::ReplyAll},
                      {"listForward", MainAction::Forward}, {"listPrint", MainAction::Print},
                      {"listSave", MainAction::Save},       {"listEdit", MainAction::Edit},
                      {"listDelete", MainAction::Delete}};
        // With nothing selected the commands refuse.
        m_dialogs->expectInformation(QStringLiteral("Please select message to reply to first."))
            .expectInformation(QStringLiteral("Please select message to reply to first."))
            .expectInformation(QStringLiteral("Please select message to forward first."))
            .expectInformation(QStringLiteral("Please select message to print first."))
            .expectInformation(QStringLiteral("Please select message to save first."))
            .expectInformation(QStringLiteral("Please select message to edit first."))
            .expectInformation(QStringLiteral("Please select message to delete first."));
        for (const auto &w : wiring) {
            QSignalSpy spy(main().action(w.command), &QAction::triggered);
            // Looked up by object name among the menu's children.
            auto *item = menu->findChild<QAction *>(QString::fromLatin1(w.item));
            QVERIFY2(item, w.item);
            item->trigger();
            // Each context item must trigger its main command exactly once.
            QVERIFY2(spy.size() == 1, w.item);
        }
    }

    // Works on the active mailbox window's text pane.
    void copyAndSelectAllActOnTheTextPane()
    {
        QVERIFY(start());
        QPlainTextEdit *pane = window()->textPane();
        pane->setPlainText(QStringLiteral("From: a\nbody text"));
        main().action(MainAction::SelectAll)->trigger();
        // QTextCursor::selectedText gives the line break as U+2029, the paragraph separator.
        QCOMPARE(pane->textCursor().selectedText(), QStringLiteral("From: a\u2029body text"));
        QApplication::clipboard()->clear();
        main().action(MainAction::Copy)->trigger();
        // Copy puts plain text with an ordinary newline on the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("From: a\nbody text"));

        // Without a child window both do nothing.
        main().action(MainAction::CloseMailbox)->trigger();
        // Set beforehand, so the test can see that Copy did not replace it.
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        main().action(MainAction::SelectAll)->trigger();
        main().action(MainAction::Copy)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    }

    // Started shown, so the test can see the window go away.
    void quitClosesTheProgram()
    {
        QVERIFY(start());
        QVERIFY(main().isVisible());
        main().action(MainAction::Quit)->trigger();
        // Quit hides the main window.
        QVERIFY(!main().isVisible());
    }

    void mailboxWindowLayout()
    {
        QVERIFY(start());
        // A mailbox window opens maximized in the MDI area.
        QCOMPARE(main().mdiArea()->currentSubWindow()->windowState() & Qt::WindowMaximized,
                 Qt::WindowMaximized);
        QTreeView *view = window()->messageList();
        QStringList headers;
        // Six columns, read from the model's horizontal header text.
        for (int c = 0; c < window()->model()->columnCount(); ++c)
            headers << window()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers,
                 QStringLiteral("Status|From|Subject|Sent at|Has attachment(s)|Message size")
                     .split(QLatin1Char('|')));
        // Fixed widths for Status, From, Sent at and Has attachment(s); the Subject width is not
        // checked.
        QCOMPARE(view->header()->sectionSize(0), 78);
        QCOMPARE(view->header()->sectionSize(1), 130);
        QCOMPARE(view->header()->sectionSize(3), 115);
        QCOMPARE(view->header()->sectionSize(4), 130);
        // Header sections cannot be clicked.
        QVERIFY(!view->header()->sectionsClickable());
        // Only one row can be selected at a time.
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(window()->textPane()->isReadOnly());
        // The attachment strip starts hidden.
        QVERIFY(window()->attachmentStrip()->isHidden());
        QCOMPARE(window()->attachmentList()->headerItem()->text(0),
                 QStringLiteral("Message attachments"));
        // The text pane sits below the list.
        QVERIFY(window()->textPane()->mapTo(window(), QPoint(0, 0)).y() >
                view->mapTo(window(), QPoint(0, 0)).y());
    }

    // Started hidden, so the activation that comes with the first show can be seen by the spy.
    void mailboxWindowSignals()
    {
        QVERIFY(start(false));
        // Both spies are set before the window is made, so every emission is counted.
        QSignalSpy created(&main(), &TMainForm::mailboxWindowCreated);
        QSignalSpy activated(&main(), &TMainForm::mailboxWindowActivated);
        TInBoxFrm *w = main().createMailboxWindow();
        QCOMPARE(created.size(), 1);
        // The creation signal carries the new window itself.
        QCOMPARE(created.at(0).at(0).value<TInBoxFrm *>(), w);
        main().show();
        // Showing the main window activates a window at least once, and the last one activated is
        // the new window.
        QVERIFY(activated.size() >= 1);
        QCOMPARE(activated.last().at(0).value<TInBoxFrm *>(), w);
    }
};

// Creates the application object and runs every private slot above as a test, with init and
// cleanup around each one.
QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
