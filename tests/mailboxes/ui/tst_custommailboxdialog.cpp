// The custom-mailbox dialog in the running program: its texts, Add, Rename,
// Delete, Ok and Cancel, and the main window following it.
#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"
#include "support/ui/MainFormClicks.h"

#include "mailboxes/CustomMailboxes.h"
#include "mailboxes/ui/CustomMailboxCommands.h"
#include "mailboxes/ui/TNewMailBoxFrm.h"
#include "mailboxes/ui/TRenameMailboxFrm.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/ui/OptionsApplicationPage.h"
#include "settings/ui/SettingsCommands.h"
#include "settings/ui/TOptionsFrm.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

using namespace bf;

// Drives the program's custom-mailbox dialog end to end through a real ProgramSession built on a
// fresh MessageStoreFixture, with ScriptedDialogs answering message boxes in the order the tests
// expect. Each test seeds mailboxes or settings straight into the store, calls start() to open the
// session and hook CustomMailboxCommands, then opens the dialog with edit(). The hook runs the
// test's script inside the dialog in place of a modal loop and returns the dialog's result. Rename
// dialogs opened from inside it are answered from the m_renames queue. Afterwards tests compare
// the main window's list and menus, the stored names and the settings, where In is the standard
// mailbox that settings fall back to.
static const QString In = QStringLiteral("In");

// QtTest runs each private slot as one test, calling init before it and cleanup after it, so no
// state carries over between tests.
class TstCustomMailboxDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // Holds the expected information and question boxes in order; expectQuestion's bool is the
    // scripted answer, and allUsed() reports whether every expected box was shown.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Null until start(), so main() and window() may only be used after start() has succeeded.
    std::unique_ptr<ProgramSession> m_session;
    // What the user does in the dialog; returns the button that closes it.
    std::function<void(TNewMailBoxFrm &)> m_script;
    // The answers to the rename dialog: the new name, or nothing for Cancel.
    QList<std::optional<QString>> m_renames;
    // The old-name label text of the last rename dialog, with " (not bold)" appended when its font
    // is not bold, so one compare checks both text and styling.
    QString m_renameShown;
    // Counts only TNewMailBoxFrm dialogs that reach the hook; rename dialogs are not counted.
    int m_dialogsShown = 0;

    // Writes through CustomMailboxes directly, outside the dialog; a failing QVERIFY here returns
    // only from this helper, not from the calling test.
    void addCustom(const QString &name)
    {
        CustomMailboxes boxes(m_store->data(), m_store->settings());
        QVERIFY(boxes.add(name).done());
    }
    // The store must be seeded before this, since the session and its menus are built from the
    // store as it is now.
    void start()
    {
        m_session = ProgramSession::start(m_store->folder(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
        main().resize(1000, 700);
        auto *commands = main().findChild<CustomMailboxCommands *>();
        QVERIFY(commands);
        // The hook takes the place of exec() for every dialog CustomMailboxCommands shows,
        // including rename dialogs opened from inside the custom-mailbox dialog; any other dialog
        // type is rejected.
        commands->setExecHook([this](QDialog &d) -> int {
            if (auto *rename = qobject_cast<TRenameMailboxFrm *>(&d)) {
                m_renameShown = rename->oldNameLabel()->text();
                if (!rename->oldNameLabel()->font().bold())
                    m_renameShown += QStringLiteral(" (not bold)");
                // An empty queue answers Cancel, so a rename dialog no test expected still closes
                // instead of blocking.
                if (m_renames.isEmpty())
                    return QDialog::Rejected;
                const std::optional<QString> answer = m_renames.takeFirst();
                if (!answer)
                    return QDialog::Rejected;
                // The answer is put into the edit before accepting, so the command reads it
                // exactly as if the user had typed it.
                rename->newNameEdit()->setText(*answer);
                return QDialog::Accepted;
            }
            auto *dialog = qobject_cast<TNewMailBoxFrm *>(&d);
            if (!dialog)
                return QDialog::Rejected;
            // The script is expected to click Ok or Cancel, which sets result(); if it clicks
            // neither, result() keeps QDialog's initial 0, the same value as Rejected.
            ++m_dialogsShown;
            m_script(*dialog);
            return dialog->result();
        });
    }
    TMainForm &main() { return m_session->mainForm(); }
    // May be null when no mailbox window is open, as after the start mailbox's window has been
    // closed.
    TInBoxFrm *window() { return main().activeMailboxWindow(); }
    // Opens the dialog from the menu and runs the script in it.
    void edit(const std::function<void(TNewMailBoxFrm &)> &script)
    {
        // The script is stored first because triggering the action reaches the hook before
        // trigger() returns.
        m_script = script;
        main().action(MainAction::CustomMailboxes)->trigger();
    }
    // Acts like typing a name and pressing Add; whether the field is cleared afterwards is left to
    // the dialog.
    static void type(TNewMailBoxFrm &d, const QString &name)
    {
        d.nameEdit()->setText(name);
        d.addButton()->click();
    }
    // Requires exactly one exact match; when QVERIFY fails, only this helper returns and no item
    // is made current.
    static void select(TNewMailBoxFrm &d, const QString &name)
    {
        const QList<QTreeWidgetItem *> found = d.list()->findItems(name, Qt::MatchExactly);
        QVERIFY(found.size() == 1);
        d.list()->setCurrentItem(found.first());
    }
    QStringList mailboxEntries() { return mailboxNames(main()); }
    // Returns the raw action texts, so a literal '&' shows up as "&&".
    static QStringList captions(const QMenu *menu)
    {
        QStringList items;
        for (const QAction *a : menu->actions())
            items << a->text();
        return items;
    }
    // Reads a new CustomMailboxes from the store, so it shows what was committed rather than what
    // the dialog holds.
    QStringList storedNames()
    {
        return CustomMailboxes(m_store->data(), m_store->settings()).names();
    }
    // The list and both menus show the standard mailboxes, then these.
    void verifyMainWindowShows(const QStringList &custom)
    {
        // The five standard mailboxes come first in this fixed order; the list then also ends with
        // the "Create new.." entry.
        const QStringList standard =
            QStringLiteral("In|Draft|Trash|Sent|Queued").split(QLatin1Char('|'));
        QCOMPARE(mailboxEntries(), standard + custom + QStringList{QStringLiteral("Create new..")});
        QStringList menuCaptions;
        // c is a copy, so custom is left unchanged; a single '&' in an action text marks a
        // shortcut, so "Jobs & more" is expected as "Jobs && more".
        for (QString c : custom)
            menuCaptions << c.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QCOMPARE(captions(main().viewMailboxMenu()), standard + menuCaptions);
        QCOMPARE(captions(main().transferMenu()), standard + menuCaptions);
    }
    void clickRow(int row)
    {
        // Clicks the centre of the column-1 cell of the row, in viewport coordinates, so selection
        // goes through the view's own mouse handling.
        QTreeView *view = window()->messageList();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(window()->model()->index(row, 1)).center());
    }
    QStringList subjects()
    {
        QStringList list;
        // Subjects are listed in the model's row order, so tests also check ordering.
        for (int i = 0; i < window()->messageCount(); ++i)
            list << window()->model()->row(i).subject();
        return list;
    }
    // Builds a minimal raw message with From and Subject headers and returns the fixture's id for
    // it, which is later used to attach a file list.
    qint64 add(const QString &mailbox, const QString &subject)
    {
        return m_store->add(mailbox, QStringLiteral("From: a@x\r\nSubject: ") + subject, subject,
                            1);
    }

private slots:
    // A fresh store and script queue for every test; the session stays null until the test calls
    // start().
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_renames.clear();
        m_renameShown.clear();
        m_dialogsShown = 0;
    }
    // The session goes first because it was started on the dialogs and the store's folder, which
    // are released after it.
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_store.reset();
    }

    // Work and Home are added in that order, so the dialog must list them in insertion order.
    void dialogShowsItsTextsAndTheMailboxes()
    {
        addCustom(QStringLiteral("Work"));
        addCustom(QStringLiteral("Home"));
        start();
        edit([](TNewMailBoxFrm &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("New / edit custom mailboxes"));
            QCOMPARE(d.findChild<QGroupBox *>()->title(), QStringLiteral("Mailbox:"));
            QStringList labels;
            for (const QLabel *l : d.findChildren<QLabel *>())
                labels << l->text();
            QCOMPARE(labels, QStringList{QStringLiteral("Enter mailbox name:")});
            QCOMPARE(d.addButton()->text(), QStringLiteral("Add"));
            QCOMPARE(d.renameButton()->text(), QStringLiteral("Rename.."));
            QCOMPARE(d.deleteButton()->text(), QStringLiteral("Delete.."));
            QCOMPARE(d.okButton()->text(), QStringLiteral("Ok"));
            QCOMPARE(d.cancelButton()->text(), QStringLiteral("Cancel"));
            QCOMPARE(d.list()->headerItem()->text(0), QStringLiteral("Custom mailboxes"));
            QCOMPARE(d.list()->columnCount(), 1);
            QCOMPARE(d.names(), QStringList({QStringLiteral("Work"), QStringLiteral("Home")}));
            // openingCount is the number of mailboxes the dialog was opened with, here the two
            // seeded ones.
            QCOMPARE(d.openingCount(), 2);
            // With no close button, Ok and Cancel are the only ways to leave the dialog.
            QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
            d.cancelButton()->click();
        });
        QCOMPARE(m_dialogsShown, 1);

        // "Create new.." at the end of the mailbox list opens it as well.
        m_script = [](TNewMailBoxFrm &d) { d.cancelButton()->click(); };
        QTreeWidget *list = main().mailboxList();
        // The last top-level item is "Create new..", as verifyMainWindowShows also expects.
        QTreeWidgetItem *create = list->topLevelItem(list->topLevelItemCount() - 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(create).center());
        QCOMPARE(m_dialogsShown, 2);
    }

    // Built directly without a session; the old name holds markup and '&' to show that the label
    // displays it literally.
    void renameDialogTexts()
    {
        TRenameMailboxFrm d;
        d.setOldName(QStringLiteral("<b>A & B</b>"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Rename mailbox"));
        QStringList labels;
        for (const QLabel *l : d.findChildren<QLabel *>())
            labels << l->text();
        QCOMPARE(labels,
                 QStringList({QStringLiteral("<b>A & B</b>"), QStringLiteral("Old mailbox name:"),
                              QStringLiteral("New name for mailbox:")}));
        // PlainText keeps "<b>A & B</b>" from being rendered as bold rich text.
        QCOMPARE(d.oldNameLabel()->textFormat(), Qt::PlainText);
        QVERIFY(d.oldNameLabel()->font().bold());
        QStringList buttons;
        for (const QPushButton *b : d.findChildren<QPushButton *>())
            buttons << b->text();
        // Sorted because findChildren does not promise the buttons' visual order.
        buttons.sort();
        QCOMPARE(buttons, QStringList({QStringLiteral("Cancel"), QStringLiteral("OK")}));
    }

    void addRules()
    {
        addCustom(QStringLiteral("Work"));
        start();
        edit([this](TNewMailBoxFrm &d) {
            // Empty: a message, the text stays as it was.
            d.nameEdit()->setText(QStringLiteral("   "));
            m_dialogs->expectInformation(CustomMailboxes::emptyNameMessage());
            d.addButton()->click();
            QCOMPARE(d.nameEdit()->text(), QStringLiteral("   "));
            // A duplicate: silently emptied.
            type(d, QStringLiteral(" Work "));
            QCOMPARE(d.nameEdit()->text(), QString());
            QCOMPARE(d.names(), QStringList{QStringLiteral("Work")});
            // A refused name keeps its text for mending.
            m_dialogs->expectInformation(QStringLiteral(
                "A mailbox name cannot contain a dot (\".\"). Please choose another name."));
            type(d, QStringLiteral("Work.old"));
            QCOMPARE(d.nameEdit()->text(), QStringLiteral("Work.old"));
            m_dialogs->expectInformation(QStringLiteral(
                "\"in\" is the name of a standard mailbox (mailbox names are compared without "
                "regard to case). Please choose another name."));
            // "in" is refused because it matches the standard "In" when case is ignored.
            type(d, QStringLiteral("in"));
            // A new name: appended, the field emptied.
            type(d, QStringLiteral("Old mail"));
            QCOMPARE(d.nameEdit()->text(), QString());
            QCOMPARE(d.names(), QStringList({QStringLiteral("Work"), QStringLiteral("Old mail")}));
            d.okButton()->click();
        });
        // Fails if any expected message box was never shown.
        QVERIFY(m_dialogs->allUsed());
        verifyMainWindowShows({QStringLiteral("Work"), QStringLiteral("Old mail")});
    }

    void nothingSelected()
    {
        addCustom(QStringLiteral("Work"));
        start();
        // A freshly opened dialog has no current item, so both Rename and Delete refuse and tell
        // the user.
        edit([this](TNewMailBoxFrm &d) {
            m_dialogs->expectInformation(
                QStringLiteral("Please select the mailbox to edit first!"));
            d.renameButton()->click();
            m_dialogs->expectInformation(
                QStringLiteral("Please select the mailbox to delete first!"));
            d.deleteButton()->click();
            d.cancelButton()->click();
        });
        QVERIFY(m_dialogs->allUsed());
    }

    void renameRules()
    {
        addCustom(QStringLiteral("Work"));
        addCustom(QStringLiteral("Home"));
        start();
        edit([this](TNewMailBoxFrm &d) {
            select(d, QStringLiteral("Work"));
            // Cancelled: nothing happens.
            m_renames = {std::nullopt};
            d.renameButton()->click();
            // Shows that the label held the selected name and was bold, because no " (not bold)"
            // suffix was added.
            QCOMPARE(m_renameShown, QStringLiteral("Work"));
            // Its own name and another existing name.
            m_renames = {QStringLiteral("Work"), QStringLiteral("Home")};
            m_dialogs->expectInformation(CustomMailboxes::tableExistsMessage());
            m_dialogs->expectInformation(CustomMailboxes::tableExistsMessage());
            d.renameButton()->click();
            d.renameButton()->click();
            QCOMPARE(d.names(), QStringList({QStringLiteral("Work"), QStringLiteral("Home")}));
            // A blank new name.
            m_renames = {QStringLiteral(" ")};
            m_dialogs->expectInformation(
                QStringLiteral("Please enter the new name of the mailbox first!"));
            d.renameButton()->click();
            // A good one, kept in its place in the list.
            m_renames = {QStringLiteral("Jobs & more")};
            // The renamed entry keeps index 0 rather than moving to the end of the list.
            d.renameButton()->click();
            QCOMPARE(d.names(),
                     QStringList({QStringLiteral("Jobs & more"), QStringLiteral("Home")}));
            d.okButton()->click();
        });
        QVERIFY(m_dialogs->allUsed());
        verifyMainWindowShows({QStringLiteral("Jobs & more"), QStringLiteral("Home")});
        QCOMPARE(storedNames(),
                 QStringList({QStringLiteral("Jobs & more"), QStringLiteral("Home")}));
    }

    void deleteOfTheStartMailboxTellsOnce()
    {
        addCustom(QStringLiteral("Work"));
        // Both the start mailbox and the transfer target point at Work, so deleting Work has to
        // reset two settings.
        m_store->settings().writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                                        QStringLiteral("Work"));
        m_store->settings().writeBool(QStringLiteral("CITransferToMailBox"),
                                      QStringLiteral("CITransToMbxChk"), true);
        m_store->settings().writeString(QStringLiteral("CITransferToMailBox"),
                                        QStringLiteral("MailBoxName"), QStringLiteral("Work"));
        start();
        // The session opened its window on the start mailbox, Work.
        QCOMPARE(window()->currentMailbox(), QStringLiteral("Work"));
        edit([this](TNewMailBoxFrm &d) {
            select(d, QStringLiteral("Work"));
            // No: nothing happens.
            m_dialogs->expectQuestion(QStringLiteral("Are you sure you want to delete this "
                                                     "mailbox? This operation is not reversible!"),
                                      false);
            d.deleteButton()->click();
            QCOMPARE(d.names(), QStringList{QStringLiteral("Work")});
            m_dialogs->expectQuestion(QStringLiteral("Are you sure you want to delete this "
                                                     "mailbox? This operation is not reversible!"),
                                      true);
            // One information box is expected even though two settings are reset.
            m_dialogs->expectInformation(CustomMailboxes::settingsFixedMessage());
            d.deleteButton()->click();
            QVERIFY(d.names().isEmpty());
            d.okButton()->click();
        });
        QVERIFY(m_dialogs->allUsed());
        QCOMPARE(m_store->settings().readString(QStringLiteral("ApplicationOpt"),
                                                QStringLiteral("StartIn"), QString()),
                 In);
        QCOMPARE(m_store->settings().readString(QStringLiteral("CITransferToMailBox"),
                                                QStringLiteral("MailBoxName"), QString()),
                 In);
        verifyMainWindowShows({});
        // The window on the deleted mailbox is gone; the others still open.
        QCOMPARE(main().childCount(), 0);
        QVERIFY(storedNames().isEmpty());
        main().action(MainAction::ViewSent)->trigger();
        QCOMPARE(window()->currentMailbox(), QStringLiteral("Sent"));
    }

    void cancelLeavesEverythingAsItWas()
    {
        addCustom(QStringLiteral("Work"));
        addCustom(QStringLiteral("Home"));
        add(QStringLiteral("Work"), QStringLiteral("w1"));
        m_store->settings().writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                                        QStringLiteral("Home"));
        // Snapshot of the database tables, to prove that Cancel leaves none created, renamed or
        // dropped.
        const QStringList tables = m_store->data().database().tableNames();
        start();
        edit([this](TNewMailBoxFrm &d) {
            type(d, QStringLiteral("New"));
            select(d, QStringLiteral("Work"));
            m_renames = {QStringLiteral("Jobs")};
            d.renameButton()->click();
            select(d, QStringLiteral("Home"));
            m_dialogs->expectQuestion(QStringLiteral("Are you sure you want to delete this "
                                                     "mailbox? This operation is not reversible!"),
                                      true);
            m_dialogs->expectInformation(CustomMailboxes::settingsFixedMessage());
            d.deleteButton()->click();
            // Work renamed in place to Jobs, Home removed, New appended at the end.
            QCOMPARE(d.names(), QStringList({QStringLiteral("Jobs"), QStringLiteral("New")}));
            d.cancelButton()->click();
        });
        QVERIFY(m_dialogs->allUsed());
        verifyMainWindowShows({QStringLiteral("Work"), QStringLiteral("Home")});
        QCOMPARE(storedNames(), QStringList({QStringLiteral("Work"), QStringLiteral("Home")}));
        QCOMPARE(m_store->data().database().tableNames(), tables);
        // The Work mailbox's table, "Work" plus "MBX", still holds its single message.
        QCOMPARE(m_store->count(QStringLiteral("WorkMBX")), 1);
        // The settings change of the delete stays.
        QCOMPARE(m_store->settings().readString(QStringLiteral("ApplicationOpt"),
                                                QStringLiteral("StartIn"), QString()),
                 In);
        // The already open window stays on Home even though the start setting was reset to In.
        QCOMPARE(window()->currentMailbox(), QStringLiteral("Home"));

        // The store can be written again: the dialog's transaction is over.
        addCustom(QStringLiteral("Later"));
        QCOMPARE(storedNames().size(), 3);
    }

    void okRebuildsInTheDialogsOrder()
    {
        // The dialog deletes B, adds two names, then renames A to Ä; Ok must store the list in the
        // dialog's order: Ä in A's place, then C, then the additions.
        addCustom(QStringLiteral("A"));
        addCustom(QStringLiteral("B"));
        addCustom(QStringLiteral("C"));
        start();
        edit([this](TNewMailBoxFrm &d) {
            select(d, QStringLiteral("B"));
            m_dialogs->expectQuestion(QStringLiteral("Are you sure you want to delete this "
                                                     "mailbox? This operation is not reversible!"),
                                      true);
            d.deleteButton()->click();
            type(d, QStringLiteral("O'Brien [x]"));
            type(d, QStringLiteral("Zürich"));
            select(d, QStringLiteral("A"));
            m_renames = {QStringLiteral("Ä")};
            d.renameButton()->click();
            d.okButton()->click();
        });
        QVERIFY(m_dialogs->allUsed());
        const QStringList expected{QStringLiteral("Ä"), QStringLiteral("C"),
                                   QStringLiteral("O'Brien [x]"), QStringLiteral("Zürich")};
        verifyMainWindowShows(expected);
        QCOMPARE(storedNames(), expected);

        // A second round removes exactly the entries the first one made.
        edit([](TNewMailBoxFrm &d) {
            // The second round opens with the four names stored by the first one.
            QCOMPARE(d.openingCount(), 4);
            type(d, QStringLiteral("E"));
            d.okButton()->click();
        });
        // E is appended after the four existing entries, with none lost or duplicated.
        verifyMainWindowShows(expected + QStringList{QStringLiteral("E")});
    }

    void newMailboxWorksAtOnce()
    {
        add(In, QStringLiteral("one"));
        const qint64 two = add(In, QStringLiteral("two"));
        // The attachment list holds one CRLF-terminated name, so one attachment row is expected.
        m_store->addAttachmentList(two, In, QStringLiteral("a.pdf\r\n"));
        start();
        edit([](TNewMailBoxFrm &d) {
            type(d, QStringLiteral("Kept mail"));
            d.okButton()->click();
        });
        // Move the second message there with the new "Transfer to mailbox" item.
        clickRow(1);
        // Index 5 is the first entry after the five standard mailboxes, so the new mailbox is
        // usable without restarting.
        QAction *transfer = main().transferMenu()->actions().at(5);
        QCOMPARE(transfer->text(), QStringLiteral("Kept mail"));
        transfer->trigger();
        QCOMPARE(subjects(), QStringList{QStringLiteral("one")});

        // Open it from "View mailbox", rename it, and the window follows.
        main().viewMailboxMenu()->actions().at(5)->trigger();
        QCOMPARE(window()->currentMailbox(), QStringLiteral("Kept mail"));
        QCOMPARE(subjects(), QStringList{QStringLiteral("two")});
        edit([this](TNewMailBoxFrm &d) {
            select(d, QStringLiteral("Kept mail"));
            m_renames = {QStringLiteral("Archive")};
            d.renameButton()->click();
            d.okButton()->click();
        });
        // Still one window, now showing the renamed mailbox instead of being closed.
        QCOMPARE(main().childCount(), 1);
        QCOMPARE(window()->currentMailbox(), QStringLiteral("Archive"));
        QCOMPARE(window()->windowTitle(), QStringLiteral("Mailbox: Archive"));
        QCOMPARE(subjects(), QStringList{QStringLiteral("two")});
        // Shown with its attachments.
        clickRow(0);
        QVERIFY(window()->attachmentStrip()->isVisible());
        QCOMPARE(window()->attachmentList()->topLevelItemCount(), 1);
        QCOMPARE(window()->attachmentList()->topLevelItem(0)->text(0), QStringLiteral("a.pdf"));

        // The Options dialog offers it as start mailbox.
        QStringList starts;
        // Collects the start-mailbox combo entries and rejects, so the Options dialog changes
        // nothing.
        SettingsCommands::of(main())->setExecHook([&starts](QDialog &d) {
            if (auto *options = qobject_cast<TOptionsFrm *>(&d)) {
                const QComboBox *box = options->applicationPage()->startMailbox();
                for (int i = 0; i < box->count(); ++i)
                    starts << box->itemText(i);
            }
            return int(QDialog::Rejected);
        });
        main().action(MainAction::Options)->trigger();
        // The renamed mailbox, Archive, is offered after the five standard ones.
        QCOMPARE(starts,
                 QStringLiteral("In|Draft|Trash|Sent|Queued|Archive").split(QLatin1Char('|')));
    }
};

// Generates main(), which creates the application object and runs every private slot of the class.
QTEST_MAIN(TstCustomMailboxDialog)
#include "tst_custommailboxdialog.moc"
