// The search in the running program: the quick-find bar, the find dialog and
// the results window with the commands that work on it.
#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "assistance/HelpFile.h"
#include "assistance/ui/HelpViewer.h"
#include "mailboxes/CustomMailboxes.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "search/MessageSearch.h"
#include "search/SearchRequest.h"
#include "search/SearchResultViewer.h"
#include "search/ui/SearchController.h"
#include "search/ui/TSearchForFrm.h"
#include "search/ui/TSearchResFrmBx.h"
#include "settings/Settings.h"
#include "store/MessageSeeder.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

using namespace bf;
using R = SearchRequest;

// The mailbox names as the fixture and the results window's Mailbox column spell them. Tests add
// messages under these names and compare cells against them.
static const QString In = QStringLiteral("In");
static const QString Sent = QStringLiteral("Sent");

// Each test function gets a fresh message store and scripted dialogs from init(). It seeds its
// messages and settings, calls start() itself, and cleanup() destroys everything in reverse order.
class TstSearchWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // Answers the program's message boxes. A test queues the expected text and the answer before
    // the action that shows the box, and allUsed() checks that every queued answer was consumed.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;
    // Stands in for the user inside the find dialog. The exec hook runs it, so find() or the test
    // must set it before the dialog is triggered.
    std::function<void(TSearchForFrm &)> m_script;
    // Paths given to the external launcher. Tests see what would have been opened without another
    // program starting.
    QStringList m_launched;

    // Must run after messages and settings are written, because the session is started on the
    // store folder as it is at that moment.
    void start()
    {
        m_session = ProgramSession::start(m_store->folder(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
        main().resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        // Records the path instead of opening it, so html bodies and attachments can be checked
        // from m_launched.
        search()->setLauncher([this](const QString &path) { m_launched << path; });
        // Replaces the modal loop of any dialog the search controller runs. A TSearchForFrm is
        // driven by m_script and its result() becomes the exec result. Any other dialog returns
        // Rejected without running the script.
        search()->setExecHook([this](QDialog &d) -> int {
            auto *dialog = qobject_cast<TSearchForFrm *>(&d);
            if (!dialog)
                return QDialog::Rejected;
            m_script(*dialog);
            return dialog->result();
        });
    }
    TMainForm &main() { return m_session->mainForm(); }
    SearchController *search() { return SearchController::of(main()); }
    // Null when the active child is a mailbox window or there is no active child. Tests use it
    // both to find the new window and to check which window is active.
    TSearchResFrmBx *results() { return qobject_cast<TSearchResFrmBx *>(main().activeChild()); }
    // Builds a minimal header of From, To and Subject with CRLF line ends. The returned id counts
    // within its mailbox, so the first message in In and the first in Sent both get 1.
    qint64 add(const QString &mailbox, const QString &subject, const QString &body, int status = 0)
    {
        return m_store->add(mailbox,
                            QStringLiteral("From: Ann <a@x.org>\r\nTo: bob@y.org\r\nSubject: ") +
                                subject + QStringLiteral("\r\n"),
                            body, status);
    }
    // Fills in the quick-find bar and runs it as a user would.
    void quickFind(const QString &text, R::Fields fields)
    {
        // Sets all six field boxes, not only the requested ones, so a box checked by an earlier
        // call cannot carry over into this search.
        for (R::Field f : {R::Date, R::Subject, R::From, R::To, R::Body, R::Cc})
            search()->fieldBox(f)->setChecked(fields.testFlag(f));
        search()->quickFindEdit()->setText(text);
        // The click only starts the search, as cancelStopsAndKeepsWhatWasFound shows with
        // running() still true afterwards. finish() is called before the test looks at any window.
        search()->quickFindButton()->click();
        search()->finish();
    }
    // The three numbers are combo indices. Mailbox index 0 is "All" and 4 is "Sent", by the list
    // that findDialogListsAndRefusal checks.
    void find(const QString &text, int mailbox, int place, int criterion)
    {
        m_script = [=](TSearchForFrm &d) {
            d.mailboxList()->setCurrentIndex(mailbox);
            d.placeList()->setCurrentIndex(place);
            d.criterionList()->setCurrentIndex(criterion);
            d.searchEdit()->setText(text);
            d.searchButton()->click();
        };
        main().action(MainAction::FindButton)->trigger();
        search()->finish();
    }
    // Clicks the centre of the row's rectangle on the viewport, so the list's own click handling
    // loads the message. Setting the current item directly would not do this.
    void clickRow(TSearchResFrmBx *w, int row)
    {
        QTreeWidget *list = w->messageList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(row)).center());
    }
    QStringList column(TSearchResFrmBx *w, int col)
    {
        QStringList out;
        for (int i = 0; i < w->rowCount(); ++i)
            out << w->cell(i, col);
        return out;
    }
    // The Reply action's enabled state stands for all of the message buttons.
    bool messageButtonsOn() { return main().action(MainAction::ReplyButton)->isEnabled(); }

private slots:
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_launched.clear();
    }
    // The session goes first because it was started with both the store folder and the scripted
    // dialogs.
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_store.reset();
    }

    // The bar shows by default and every check box starts unchecked. The captions, in child order,
    // must equal fieldCaptions().
    void theBarsControls()
    {
        start();
        QWidget *bar = main().quickFindBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(search()->hideButton()->toolTip(), QStringLiteral("Hide find and sort"));
        QCOMPARE(search()->quickFindButton()->text(), QStringLiteral("Search"));
        QStringList boxes;
        for (QCheckBox *b : bar->findChildren<QCheckBox *>()) {
            boxes << b->text();
            QVERIFY(!b->isChecked());
        }
        QCOMPARE(boxes, R::fieldCaptions());
    }

    // Both refusals are reported in an information box and open no window. The second shows that
    // text made only of whitespace counts as no text.
    void quickFindRefusals()
    {
        start();
        const int children = main().childCount();
        m_dialogs->expectInformation(R::noFieldsMessage());
        quickFind(QStringLiteral("a"), {});
        m_dialogs->expectInformation(R::noTextMessage());
        quickFind(QStringLiteral(" \t"), R::Body);
        QCOMPARE(main().childCount(), children);
        QVERIFY(m_dialogs->allUsed());
    }

    // Answering no keeps the bar and leaves ShowQFind true. Answering yes hides the bar and writes
    // false, which is checked through a second Settings that reads MailClient.ini from disk.
    void hideQuickFindAsksFirst()
    {
        const QString question = QStringLiteral(
            "Are you sure you want to close the quick find tool? If yes you can enable it again at "
            "any time under the menu Edit->Options.");
        start();
        m_dialogs->expectQuestion(question, false);
        search()->hideButton()->click();
        QVERIFY(main().quickFindBar()->isVisible());
        QVERIFY(m_store->settings().readBool(QStringLiteral("ApplicationOpt"),
                                             QStringLiteral("ShowQFind"), true));
        m_dialogs->expectQuestion(question, true);
        search()->hideButton()->click();
        QVERIFY(!main().quickFindBar()->isVisible());
        Settings reread(QDir(m_store->folder()).filePath(QStringLiteral("MailClient.ini")));
        QVERIFY(
            !reread.readBool(QStringLiteral("ApplicationOpt"), QStringLiteral("ShowQFind"), true));
    }

    // One subject hit in In and one body hit in Sent with status 2. "PLAN" still matches "plan".
    // Status 0 shows "Unread" and 2 shows "Read(r)", and both ids are "1" because ids count per
    // mailbox.
    void quickFindListsHitsInANewWindowEachTime()
    {
        add(In, QStringLiteral("plan A"), QStringLiteral("in body"));
        add(Sent, QStringLiteral("other"), QStringLiteral("the PLAN"), 2);
        start();
        const int children = main().childCount();
        quickFind(QStringLiteral("plan"), R::Subject | R::Body);
        TSearchResFrmBx *first = results();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("Search result"));
        QCOMPARE(column(first, TSearchResFrmBx::MailboxColumn), (QStringList{In, Sent}));
        QCOMPARE(column(first, TSearchResFrmBx::StatusColumn),
                 (QStringList{QStringLiteral("Unread"), QStringLiteral("Read(r)")}));
        QCOMPARE(first->identifiers(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        QCOMPARE(first->messageList()->headerItem()->text(7), QStringLiteral("Msg size"));

        // A second quick find never reuses the first window. The child count grows by two, one per
        // search.
        quickFind(QStringLiteral("plan"), R::Subject);
        QVERIFY(results() != first);
        QCOMPARE(results()->rowCount(), 1);
        QCOMPARE(main().childCount(), children + 2);
    }

    // The results pane takes the options' font like a mailbox window: a font
    // this system lacks gives the general font at its normal size.
    void paneFontFollowsTheOptions_data()
    {
        // The "present" row takes the first installed family, and it is left out when the system
        // reports none. The other two rows give a name that is not installed and a blank one.
        QTest::addColumn<QString>("name");
        const QString present = QFontDatabase::families().value(0);
        if (!present.isEmpty())
            QTest::newRow("present") << present;
        QTest::newRow("missing") << QStringLiteral("No Such Font Family");
        QTest::newRow("blank") << QStringLiteral(" ");
    }
    void paneFontFollowsTheOptions()
    {
        QFETCH(QString, name);
        m_store->settings().writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontT"),
                                        name);
        m_store->settings().writeInteger(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"),
                                         14);
        add(In, QStringLiteral("plan A"), QStringLiteral("in body"));
        start();
        quickFind(QStringLiteral("plan"), R::Subject);
        QVERIFY(results());
        const QFont font = results()->textPane()->font();
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        if (QFontDatabase::hasFamily(name)) {
            QCOMPARE(font.family(), name);
            QCOMPARE(font.pointSize(), 14);
        } else if (QFontDatabase::hasFamily(QStringLiteral("Arial")) && name.trimmed().isEmpty()) {
            QCOMPARE(font.family(), QStringLiteral("Arial"));
            QCOMPARE(font.pointSize(), 8);
        } else {
            QCOMPARE(font.family(), general.family());
            QCOMPARE(font.pointSize(), general.pointSize());
        }
    }

    // A search with no hits shows the no-results box and opens nothing. The mailbox window
    // underneath still loads a message on a click.
    void noResultsLeavesTheMailboxWindowWorking()
    {
        add(In, QStringLiteral("hello"), QStringLiteral("first body"));
        start();
        const int children = main().childCount();
        m_dialogs->expectInformation(R::noResultsMessage());
        quickFind(QStringLiteral("nowhere"), R::Body);
        QCOMPARE(main().childCount(), children);
        TInBoxFrm *w = main().activeMailboxWindow();
        QVERIFY(w);
        w->selectRow(0);
        w->listClick();
        QVERIFY(w->textPane()->toPlainText().contains(QStringLiteral("first body")));
    }

    // Both messages get id 1, so the window must fetch each row from its own mailbox. Viewing sets
    // no READ value, the Status cell stays "Unread" and the cursor sits at the start of the text.
    void selectingShowsTheRowsOwnMailboxAndKeepsTheStatus()
    {
        const qint64 a = add(In, QStringLiteral("same id"), QStringLiteral("body from In"), 0);
        const qint64 b = add(Sent, QStringLiteral("same id"), QStringLiteral("body from Sent"), 0);
        QCOMPARE(a, b);
        start();
        quickFind(QStringLiteral("same"), R::Subject);
        TSearchResFrmBx *w = results();
        QVERIFY(!messageButtonsOn());
        clickRow(w, 1);
        QVERIFY(messageButtonsOn());
        QCOMPARE(w->currentMailbox(), Sent);
        QVERIFY(w->textPane()->toPlainText().contains(QStringLiteral("body from Sent")));
        clickRow(w, 0);
        QVERIFY(w->textPane()->toPlainText().contains(QStringLiteral("body from In")));
        QCOMPARE(w->textPane()->textCursor().position(), 0);
        QCOMPARE(m_store->column(In, a, QStringLiteral("READ")).toInt(), 0);
        QCOMPARE(m_store->column(Sent, b, QStringLiteral("READ")).toInt(), 0);
        QCOMPARE(w->cell(0, TSearchResFrmBx::StatusColumn), QStringLiteral("Unread"));

        // markAnswered(false) shows "Replied" and true shows "Forwarded". Only the cell changes:
        // READ in the store is still 0 afterwards.
        w->markAnswered(false);
        QCOMPARE(w->cell(0, TSearchResFrmBx::StatusColumn), QStringLiteral("Replied"));
        w->markAnswered(true);
        QCOMPARE(w->cell(0, TSearchResFrmBx::StatusColumn), QStringLiteral("Forwarded"));
        QCOMPARE(m_store->column(In, a, QStringLiteral("READ")).toInt(), 0);
    }

    // The status action is refused from a results window with an information box. Id 1 is the only
    // message, and its READ value stays 0.
    void changeStatusIsRefused()
    {
        add(In, QStringLiteral("x"), QString());
        start();
        quickFind(QStringLiteral("x"), R::Subject);
        clickRow(results(), 0);
        m_dialogs->expectInformation(QStringLiteral(
            "Changing status is currently not available from the search result window."));
        main().action(MainAction::StatusRead)->trigger();
        QCOMPARE(m_store->column(In, 1, QStringLiteral("READ")).toInt(), 0);
    }

    // "o" matches both "one" and "two". Delete asks a Yes/No question, answered Yes. The row goes,
    // the pane empties and the message lands in TrashMBX.
    void deleteAndTransferRemoveTheRow()
    {
        add(In, QStringLiteral("one"), QString());
        add(In, QStringLiteral("two"), QString());
        start();
        quickFind(QStringLiteral("o"), R::Subject);
        TSearchResFrmBx *w = results();
        QCOMPARE(w->rowCount(), 2);
        clickRow(w, 0);
        m_dialogs->expectMessage(QStringLiteral("Are you sure you want to delete this message?"),
                                 QStringLiteral("Question"), Dialogs::Icon::Information,
                                 Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::Yes);
        QTest::keyClick(w->messageList(), Qt::Key_Delete);
        QCOMPARE(w->rowCount(), 1);
        QCOMPARE(w->identifiers(), QStringList{QStringLiteral("2")});
        QCOMPARE(w->textPane()->toPlainText(), QString());
        QCOMPARE(m_store->count(QStringLiteral("TrashMBX")), 1);

        // Transferring the remaining row removes it too. Afterwards SentMBX holds one message and
        // InMBX none.
        clickRow(w, 0);
        main().transferMenu()->actions().at(3)->trigger(); // "Sent"
        QCOMPARE(w->rowCount(), 0);
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 1);
        QCOMPARE(m_store->count(QStringLiteral("InMBX")), 0);
    }

    // Answering yes writes the body to a file in the store folder and passes its path to the
    // launcher. The pane then ends with a notice, holds none of the html text and hides the
    // attachment strip.
    void htmlBodyAsksForAnotherProgram()
    {
        const QString html = QStringLiteral("<html><body>Hello <b>there</b></body></html>");
        add(In, QStringLiteral("web"), html);
        start();
        quickFind(QStringLiteral("web"), R::Subject);
        TSearchResFrmBx *w = results();
        m_dialogs->expectQuestion(SearchResultViewer::htmlQuestion(), true);
        clickRow(w, 0);
        const QString tmp = QDir(m_store->folder()).filePath(QStringLiteral("tmp2007abc.htm"));
        QCOMPARE(m_launched, QStringList{tmp});
        QVERIFY(QFile::exists(tmp));
        QVERIFY(w->textPane()->toPlainText().endsWith(
            QStringLiteral("Can't display html. Displayed in external program.")));
        QVERIFY(!w->textPane()->toPlainText().contains(QStringLiteral("there")));
        QVERIFY(!w->attachmentStrip()->isVisible());

        // Answering no shows the text without its tags, so "Hello there" appears, and nothing more
        // is launched.
        m_dialogs->expectQuestion(SearchResultViewer::htmlQuestion(), false);
        clickRow(w, 0);
        QVERIFY(w->textPane()->toPlainText().contains(QStringLiteral("Hello there")));
        QCOMPARE(m_launched.size(), 1);
    }

    // The attachment list names two files separated by CRLF, and only here.pdf is written to disk.
    // The Attach cell "yes 2" counts both names.
    void attachmentsShowAndOpen()
    {
        const qint64 id = m_store->add(In, QStringLiteral("Subject: files\r\n"),
                                       QStringLiteral("see attached"), 0, true);
        m_store->addAttachmentList(id, In, QStringLiteral("here.pdf\r\nmissing.pdf\r\n"));
        m_store->writeFile(QStringLiteral("here.pdf"), "%PDF");
        start();
        quickFind(QStringLiteral("files"), R::Subject);
        TSearchResFrmBx *w = results();
        QCOMPARE(w->cell(0, TSearchResFrmBx::AttachColumn), QStringLiteral("yes 2"));
        clickRow(w, 0);
        QVERIFY(w->attachmentStrip()->isVisible());
        QCOMPARE(w->attachmentList()->topLevelItemCount(), 2);
        // Opening is simulated by making the item current and emitting the double-click signal the
        // list would send.
        const auto open = [&](int row) {
            QTreeWidgetItem *item = w->attachmentList()->topLevelItem(row);
            w->attachmentList()->setCurrentItem(item);
            emit w->attachmentList()->itemDoubleClicked(item, 0);
        };
        open(0);
        QCOMPARE(
            m_launched,
            QStringList{QDir(m_store->attachmentsFolder()).filePath(QStringLiteral("here.pdf"))});
        // The missing file gets an information box and no launch, so m_launched still holds one
        // path.
        m_dialogs->expectInformation(QStringLiteral("The spesified file does not exist!"));
        open(1);
        QCOMPARE(m_launched.size(), 1);
    }

    // Zeta and Alpha follow the six built-in mailboxes in the order they were added, not sorted.
    // The place list has ten entries and defaults to "Both headers and body" with "Contains".
    void findDialogListsAndRefusal()
    {
        CustomMailboxes boxes(m_store->data(), m_store->settings());
        QVERIFY(boxes.add(QStringLiteral("Zeta")).done());
        QVERIFY(boxes.add(QStringLiteral("Alpha")).done());
        start();
        QStringList items;
        bool refused = false;
        m_script = [&](TSearchForFrm &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Search for message(s)"));
            for (int i = 0; i < d.mailboxList()->count(); ++i)
                items << d.mailboxList()->itemText(i);
            QCOMPARE(d.placeList()->currentText(), QStringLiteral("Both headers and body"));
            QCOMPARE(d.criterionList()->currentText(), QStringLiteral("Contains"));
            QCOMPARE(d.placeList()->count(), 10);
            QVERIFY(!d.mailboxList()->isEditable());
            // A blank search text is refused with noTextMessage and the dialog is not accepted.
            // items and refused are captured by reference so the test can check them after the
            // dialog returns.
            d.searchEdit()->setText(QStringLiteral("   "));
            d.searchButton()->click();
            refused = d.result() != QDialog::Accepted;
        };
        m_dialogs->expectInformation(R::noTextMessage());
        main().action(MainAction::FindMessages)->trigger();
        QVERIFY(refused);
        QCOMPARE(
            items,
            QStringLiteral("All|In|Draft|Trash|Sent|Queued|Zeta|Alpha").split(QLatin1Char('|')));
    }

    void findDialogHelpOpensItsTopic()
    {
        // The help file is built into the program: nothing beside it is needed.
        start();
        // The help button opens a top-level HelpViewer. The loop keeps the last one found among
        // the top-level widgets.
        m_script = [](TSearchForFrm &d) { d.helpButton()->click(); };
        main().action(MainAction::FindButton)->trigger();
        HelpViewer *viewer = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *h = qobject_cast<HelpViewer *>(w))
                viewer = h;
        QVERIFY(viewer);
        QCOMPARE(viewer->browser()->source().fragment(), QStringLiteral("HID_SEARCHFEMAILS"));
        QCOMPARE(viewer->browser()->source().fileName(), HelpFile::fileName());
    }

    // A find started from a results window reuses that window. It stays active, the child count is
    // unchanged, its rows are replaced by the "beta" hit in Sent, the pane empties and the message
    // buttons go off.
    void findFromAResultsWindowReplacesItsRows()
    {
        add(In, QStringLiteral("alpha"), QString());
        add(Sent, QStringLiteral("beta"), QString());
        start();
        const int children = main().childCount();
        find(QStringLiteral("alpha"), 0, R::SubjectField, R::Contains);
        TSearchResFrmBx *w = results();
        QVERIFY(w);
        QCOMPARE(main().childCount(), children + 1);
        clickRow(w, 0);
        QVERIFY(messageButtonsOn());
        find(QStringLiteral("beta"), 4, R::SubjectField, R::Contains);
        QCOMPARE(results(), w);
        QCOMPARE(main().childCount(), children + 1);
        QCOMPARE(column(w, TSearchResFrmBx::SubjectColumn), QStringList{QStringLiteral("beta")});
        QCOMPARE(w->textPane()->toPlainText(), QString());
        QVERIFY(!messageButtonsOn());

        // From a mailbox window a new results window opens.
        main().mdiArea()->setActiveSubWindow(main().mdiArea()->subWindowList().first());
        QVERIFY(main().activeMailboxWindow());
        // From a mailbox window a new results window opens. "a" matches both alpha and beta,
        // giving two rows.
        find(QStringLiteral("a"), 0, R::SubjectField, R::Contains);
        QCOMPARE(main().childCount(), children + 2);
        QCOMPARE(results()->rowCount(), 2);
    }

    // A row inserted straight into CustMailbox gives a mailbox named Ghost with no message table
    // of its own.
    void aMailboxWithoutTableIsReportedOnceAndTheSearchGoesOn()
    {
        Statement(m_store->data().database(),
                  QStringLiteral("INSERT INTO CustMailbox (MailBoxName) VALUES ('Ghost')"))
            .exec();
        CustomMailboxes boxes(m_store->data(), m_store->settings());
        QVERIFY(boxes.add(QStringLiteral("Later")).done());
        m_store->add(QStringLiteral("Later"), QStringLiteral("Subject: found\r\n"), QString());
        // The probe runs MessageSearch on its own to learn the store's exact error text, so the
        // expected box can be matched word for word. Its block ends before the session starts.
        QString storeMessage;
        {
            MessageSearch probe(m_store->data(), R::quickFind(QStringLiteral("found"), R::Subject));
            probe.run();
            const auto skipped = probe.takeSkipped();
            QCOMPARE(skipped.size(), 1);
            storeMessage = skipped[0].message;
        }
        start();
        m_dialogs->expectInformation(
            QStringLiteral("The mailbox \"Ghost\" could not be searched: ") + storeMessage);
        // Ghost is reported once and the search carries on, still listing the hit in Later.
        quickFind(QStringLiteral("found"), R::Subject);
        QVERIFY(results());
        QCOMPARE(column(results(), TSearchResFrmBx::MailboxColumn),
                 QStringList{QStringLiteral("Later")});
    }

    void cancelStopsAndKeepsWhatWasFound()
    {
        // 10000 messages, all with "@" in From, so the search is still running when cancel is
        // clicked.
        MessageSeeder::seed(m_store->data(), In, 10000);
        start();
        search()->fieldBox(R::From)->setChecked(true);
        search()->quickFindEdit()->setText(QStringLiteral("@"));
        search()->quickFindButton()->click();
        QVERIFY(search()->running());
        QVERIFY(search()->cancelButton()->isVisible());
        QCoreApplication::processEvents(); // one slice
        search()->cancelButton()->click();
        // Cancelling stops the search and opens the results window with the hits so far: at least
        // one row and fewer than all 10000.
        QVERIFY(!search()->running());
        QVERIFY(results());
        QVERIFY(results()->rowCount() > 0);
        QVERIFY(results()->rowCount() < 10000);
    }
};

// QTEST_MAIN creates a QApplication, which the windows and dialogs need.
QTEST_MAIN(TstSearchWindows)
#include "tst_searchwindows.moc"
