// The main window's settings commands: the account menu of "Check mail", the
// shortcuts at start and after Options OK, and the rest of the update after OK.
#include "ScriptedDialogs.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "settings/ui/AccountFieldsForm.h"
#include "settings/ui/AccountMenu.h"
#include "settings/ui/OptionsAccountsPage.h"
#include "settings/ui/OptionsApplicationPage.h"
#include "settings/ui/OptionsShortcutsPage.h"
#include "settings/ui/SettingsCommands.h"
#include "settings/ui/TEditShortCutFrm.h"
#include "settings/ui/TOptionsFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace bf;

// Each test gets a fresh temporary folder and a fresh ScriptedDialogs from init(). The program
// session exists only after start(), so a test can first seed MailClient.ini through settings()
// and addAccount().
class TstMainFormSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;

    Settings settings() const
    {
        // Opens the same MailClient.ini the session reads from the test folder; it is used both to
        // seed values before start() and to inspect what the program wrote afterwards.
        return Settings(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
    }
    void addAccount(const QString &name, const QString &email)
    {
        // Appends one account record. Call this before start() so the account menu built at start
        // already lists it; accounts are numbered from 1 in the order added, as the entries' data
        // shows.
        Settings s = settings();
        AccountRecord a;
        a.realName = name;
        a.email = email;
        AccountList(s).add(a);
    }
    TMainForm &main() { return m_session->mainForm(); }
    SettingsCommands &commands() { return *SettingsCommands::of(main()); }
    void start()
    {
        // Starts the program on the test folder with the scripted dialogs and shows the main
        // window; anything a test writes to the settings must come before this call.
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
    }
    static QStringList captions(const QMenu *menu)
    {
        // Collects only visible actions, with separators as "|", so the placeholder entry drops
        // out once accounts exist: two accounts give entry, entry, "|", Add.
        QStringList items;
        for (const QAction *a : menu->actions())
            if (a->isVisible())
                items << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return items;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        // The session goes first because it was started with the scripted dialogs and the folder;
        // then the dialogs go, then the folder with its files.
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    void noAccountsAndDefaultShortcuts()
    {
        start();
        QCOMPARE(captions(main().checkMailMenu()),
                 (QStringList{QStringLiteral("(no acounts defined)"), QStringLiteral("|"),
                              QStringLiteral("Add acount..")}));
        QCOMPARE(main().action(MainAction::NewMessage)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(main().action(MainAction::ReplyAll)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        QCOMPARE(main().action(MainAction::ViewQueued)->shortcut(),
                 QKeySequence(Qt::ALT | Qt::Key_5));
        QCOMPARE(main().action(MainAction::SendQueued)->shortcut(), QKeySequence());
        QCOMPARE(main().action(MainAction::Options)->shortcut(), QKeySequence());
        // The command table has 28 slots, one per row of the Options Shortcuts page; slot 17 has
        // no main-window action, so a key stored for row 17 is never bound.
        QCOMPARE(commands().shortcutActions().size(), 28);
        QCOMPARE(commands().shortcutActions()[17], nullptr);
    }

    void storedShortcutsAtStart()
    {
        Settings s = settings();
        // Keys are shortcut row numbers: row 2 is CheckMail, 3 is SendQueued and 8 is Quit, as the
        // checks below show. An empty text and a word that is not a key both leave no shortcut,
        // and "^Q" reads as Ctrl+Q.
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("2"), QString());
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("3"), QStringLiteral("^Q"));
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("8"), QStringLiteral("hello"));
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("17"), QStringLiteral("F7"));
        start();
        QCOMPARE(main().action(MainAction::CheckMail)->shortcut(), QKeySequence());
        QCOMPARE(main().action(MainAction::SendQueued)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(main().action(MainAction::Quit)->shortcut(), QKeySequence());
        // Row 17 has no action, so its F7 must end up on none of them.
        for (int i = 0; i < int(MainAction::Count); ++i)
            QVERIFY(main().action(MainAction(i))->shortcut() != QKeySequence(Qt::Key_F7));
    }

    void accountEntriesAndChoice()
    {
        addAccount(QStringLiteral("Ann"), QStringLiteral("ann@x.org"));
        // An account without a real name is listed by its address alone.
        addAccount(QString(), QStringLiteral("bob@x.org"));
        start();
        QCOMPARE(captions(main().checkMailMenu()),
                 (QStringList{QStringLiteral("Ann <ann@x.org>"), QStringLiteral("bob@x.org"),
                              QStringLiteral("|"), QStringLiteral("Add acount..")}));
        QSignalSpy chosen(commands().accountMenu(), &AccountMenu::accountChosen);
        // Choosing starts a check-mail run; the account keeps no password,
        // and cancelling the prompt ends it.
        m_dialogs->expectEnterPassword(QStringLiteral("Please enter the account password."),
                                       std::nullopt);
        // Entry index 1 is the second account, so the signal carries its 1-based number 2.
        commands().accountMenu()->accountActions()[1]->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toInt(), 2);
    }

    void checkMailPopsTheMenuUp()
    {
        start();
        // The CheckMail command and its CheckMailButton variant both pop the account menu up; the
        // menu is hidden after each check so the next trigger starts from a closed menu.
        main().action(MainAction::CheckMail)->trigger();
        QVERIFY(main().checkMailMenu()->isVisible());
        main().checkMailMenu()->hide();
        main().action(MainAction::CheckMailButton)->trigger();
        QVERIFY(main().checkMailMenu()->isVisible());
        main().checkMailMenu()->hide();
    }

    void optionsOkUpdatesTheMainWindow()
    {
        start();
        QVERIFY(!main().quickFindBar()->isHidden());
        int opened = 0;
        // The hook runs for each modal dialog the commands open, and the shortcut editor opened by
        // Change also comes through it, so the hook tells the two apart and counts only Options
        // dialogs in opened.
        commands().setExecHook([&](QDialog &dialog) {
            auto *options = qobject_cast<TOptionsFrm *>(&dialog);
            if (!options) { // the shortcut editor on top of the dialog
                dynamic_cast<TEditShortCutFrm &>(dialog).newShortcutEdit()->setText(
                    QStringLiteral("Ctrl+K"));
                return int(QDialog::Accepted);
            }
            ++opened;
            options->show();
            // QCOMPARE returns from the enclosing function when it fails, so it sits in a void
            // lambda inside a hook that must return int.
            [&] { QCOMPARE(options->page(), TOptionsFrm::AccountsPage); }();
            OptionsAccountsPage *accounts = options->accountsPage();
            accounts->fields()->email->setText(QStringLiteral("new@x.org"));
            accounts->addButton()->click();
            OptionsShortcutsPage *keys = options->shortcutsPage();
            // Row 14 is the Delete command's row, as the check after OK shows; Ctrl+K is free
            // there, so the change is accepted.
            keys->list()->setCurrentItem(keys->list()->topLevelItem(14));
            keys->changeButton()->click();
            // Hiding quick find and picking Courier 15 through the replaced font chooser lets the
            // OK path be checked on three separate parts of the main window.
            options->applicationPage()->showQuickFind()->setChecked(false);
            options->applicationPage()->setFontChooser([](const QFont &) {
                QFont f(QStringLiteral("Courier"));
                f.setPointSize(15);
                return std::optional<QFont>(f);
            });
            options->applicationPage()->selectFont();
            options->okButton()->click();
            // Returning the dialog's own result lets the commands see Accepted and apply the
            // options.
            return options->result();
        });
        main().action(MainAction::Options)->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(captions(main().checkMailMenu()),
                 (QStringList{QStringLiteral("new@x.org"), QStringLiteral("|"),
                              QStringLiteral("Add acount..")}));
        QCOMPARE(main().action(MainAction::Delete)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
        QVERIFY(main().quickFindBar()->isHidden());
        // The font chosen on the Application page reaches the text pane of the active mailbox
        // window.
        TInBoxFrm *window = main().activeMailboxWindow();
        QVERIFY(window);
        QCOMPARE(window->textPane()->font().family(), QStringLiteral("Courier"));
        QCOMPARE(window->textPane()->font().pointSize(), 15);
    }

    // The Accounts page writes at once, so the account menu is built anew
    // also when the dialog is closed with Cancel; the other options are not
    // applied.
    void optionsCancelStillRebuildsTheAccountMenu()
    {
        start();
        commands().setExecHook([&](QDialog &dialog) {
            auto &options = dynamic_cast<TOptionsFrm &>(dialog);
            options.show();
            options.accountsPage()->fields()->email->setText(QStringLiteral("new@x.org"));
            options.accountsPage()->addButton()->click();
            options.applicationPage()->showQuickFind()->setChecked(false);
            options.cancelButton()->click();
            return options.result();
        });
        main().action(MainAction::Options)->trigger();
        Settings s = settings();
        QCOMPARE(AccountList(s).count(), 1); // written at once
        QCOMPARE(captions(main().checkMailMenu()),
                 (QStringList{QStringLiteral("new@x.org"), QStringLiteral("|"),
                              QStringLiteral("Add acount..")}));
        // With an account present, the placeholder entry is hidden.
        QVERIFY(!commands().accountMenu()->noAccountsAction()->isVisible());
        QVERIFY(!main().quickFindBar()->isHidden()); // not applied
    }

    // An account deleted in the Options dialog closed with Cancel: the menu
    // no longer offers it, so no entry checks another account than it names.
    void deletedAccountLeavesTheMenu()
    {
        addAccount(QString(), QStringLiteral("first@x.org"));
        addAccount(QString(), QStringLiteral("second@x.org"));
        start();
        QCOMPARE(commands().accountMenu()->accountActions().size(), 2);
        // The hook deletes account 1 straight in the file and then rejects, so only a rebuild
        // after the dialog can keep the menu in step with the file.
        commands().setExecHook([&](QDialog &dialog) {
            auto &options = dynamic_cast<TOptionsFrm &>(dialog);
            Settings s = settings();
            AccountList(s).remove(1); // as the Accounts page's Delete does
            options.reject();
            return int(QDialog::Rejected);
        });
        main().action(MainAction::Options)->trigger();
        const QList<QAction *> entries = commands().accountMenu()->accountActions();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0]->text(), QStringLiteral("second@x.org"));
        // The remaining account is renumbered to 1 and the entry's data follows it, so choosing
        // the entry checks the account it shows.
        QCOMPARE(entries[0]->data().toInt(), 1);
    }

    void addAccountOpensTheOptions()
    {
        start();
        int opened = 0;
        commands().setExecHook([&](QDialog &dialog) {
            ++opened;
            [&] {
                QCOMPARE(dynamic_cast<TOptionsFrm &>(dialog).page(), TOptionsFrm::AccountsPage);
            }();
            return int(QDialog::Rejected);
        });
        // The menu's Add entry opens the Options dialog on the Accounts page.
        commands().accountMenu()->addAccountAction()->trigger();
        QCOMPARE(opened, 1);
    }

    void openOptionsOnAPage()
    {
        start();
        commands().setExecHook([&](QDialog &dialog) {
            [&] {
                QCOMPARE(dynamic_cast<TOptionsFrm &>(dialog).page(), TOptionsFrm::CheckMailPage);
            }();
            return int(QDialog::Rejected);
        });
        // openOptions reports whether the dialog was accepted, so a rejected run gives false.
        QVERIFY(!commands().openOptions(TOptionsFrm::CheckMailPage));
    }
};

QTEST_MAIN(TstMainFormSettings)
#include "tst_mainformsettings.moc"
