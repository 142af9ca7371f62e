// "New" in the real main window: the composer in new-message mode, and the
// mailbox window listed again when the mailbox it shows gained messages.
#include "ScriptedDialogs.h"

#include "addressbook/ui/AddressBookCommands.h"
#include "addressbook/ui/AddressBookPicker.h"
#include "addressbook/ui/RecipientCompleter.h"
#include "addressbook/ui/TAdrBookFrm.h"
#include "assistance/ProductAddresses.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsCommands.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <memory>

using namespace bf;

// Each test starts a real program session in a fresh temporary folder that holds one account. The
// composer and the other dialogs run through exec hooks instead of modal loops.
class TstComposeCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Scripted replies for message boxes. A test queues each expected message before the step that
    // shows it.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;

    TMainForm &main() { return m_session->mainForm(); }

private slots:
    // The account is written before the session starts, so the composer's From list shows it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Settings settings(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
        AccountRecord a;
        a.realName = QStringLiteral("Ann");
        a.email = QStringLiteral("ann@example.com");
        AccountList(settings).add(a);
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
    }
    // Objects are released in reverse order of creation, so the session is gone before the dialogs
    // and the folder it was started with.
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    // The toolbar row shows Draft, so the two drafts saved in the composer appear in that window.
    // The menu row shows In, where drafts do not appear, so the count stays 0.
    void newFromToolbarAndMenu_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("listed");
        QTest::newRow("toolbar, Draft shown")
            << int(MainAction::NewButton) << QStringLiteral("Draft") << 2;
        QTest::newRow("menu, In shown") << int(MainAction::NewMessage) << QStringLiteral("In") << 0;
    }
    void newFromToolbarAndMenu()
    {
        QFETCH(int, action);
        QFETCH(QString, shown);
        QFETCH(int, listed);
        main().navigator().viewStandardMailbox(shown);
        TInBoxFrm *window = main().activeMailboxWindow();
        QVERIFY(window);
        QCOMPARE(window->messageCount(), 0);
        int opened = 0;
        // The hook stands in for the dialog's exec and returns its result code. Dialogs with any
        // other object name are rejected.
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            ++opened;
            if (&dialog != &frm || frm.objectName() != QLatin1String("newMessageFrm"))
                return int(QDialog::Rejected);
            // QCOMPARE returns from the enclosing function on failure. An immediately called
            // lambda gives it a void function, so it can be used inside this hook, which returns
            // int.
            [&] { QCOMPARE(frm.mode(), TNewMessageFrm::Mode::NewMessage); }();
            [&] {
                QCOMPARE(frm.fromList()->currentText(), QStringLiteral("Ann <ann@example.com>"));
            }();
            // Saving as a draft keeps the composer open for another message, so one opening saves
            // two drafts.
            for (int i = 0; i < 2; ++i) {
                frm.toField()->setText(QStringLiteral("bob@example.com"));
                frm.subjectField()->setText(QStringLiteral("Note %1").arg(i));
                m_dialogs->expectMessage(
                    QStringLiteral("Message saved to draft folder. You can now "
                                   "enter another message."),
                    QStringLiteral("information"), Dialogs::Icon::Information, Dialogs::Ok,
                    Dialogs::Ok);
                frm.saveAsDraft();
            }
            // Cancelling closes the composer, and its result becomes the hook's return value.
            frm.cancelMessage();
            return frm.result();
        });
        main().action(MainAction(action))->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(window->messageCount(), listed);
        QCOMPARE(window->currentMailbox(), shown);
    }

    // The ".." beside From opens the Options dialog; after OK the From list
    // holds the accounts as they are now.
    void editAccountsOpensOptions()
    {
        int optionsShown = 0;
        // The hook adds a second account in the way the Options dialog would, and then accepts.
        SettingsCommands::of(main())->setExecHook([&](QDialog &) {
            ++optionsShown;
            AccountRecord a;
            a.email = QStringLiteral("new@example.com");
            AccountList(main().settings()).add(a);
            return int(QDialog::Accepted);
        });
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            frm.editAccounts();
            [&] {
                // After OK, the From list is rebuilt from the current accounts.
                QCOMPARE(frm.fromList()->count(), 2);
                QCOMPARE(frm.fromList()->itemText(1), QStringLiteral("new@example.com"));
            }();
            return int(QDialog::Rejected);
        });
        main().action(MainAction::NewButton)->trigger();
        QCOMPARE(optionsShown, 1);
    }

    // The button beside To opens the address book with the field's addresses;
    // after OK the field holds its recipients list. The field also completes
    // from the address book.
    void addressBookFillsTheRecipients()
    {
        AddressBookCommands::of(main())->picker().setExecHook([&](TAdrBookFrm &book) {
            // The picker starts with the addresses already in the field.
            [&] { QCOMPARE(book.recipients(), QStringList{QStringLiteral("a@example.org")}); }();
            book.setRecipients({QStringLiteral("a@example.org"), QStringLiteral("Bo <b@example.org>")});
            return int(QDialog::Accepted);
        });
        int opened = 0;
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            ++opened;
            frm.show();
            [&] { QVERIFY(frm.toField()->findChild<RecipientCompleter *>()); }();
            frm.toField()->setText(QStringLiteral("a@example.org"));
            frm.addressBookButton(frm.toField())->click();
            [&] {
                // The chosen recipients are joined by commas without spaces.
                QCOMPARE(frm.toField()->text(), QStringLiteral("a@example.org,Bo <b@example.org>"));
            }();
            return int(QDialog::Rejected);
        });
        main().action(MainAction::NewButton)->trigger();
        QCOMPARE(opened, 1);
    }

    // "Ask a question" opens the composer in one-shot mode, addressed to the
    // support address with the program's name as subject.
    void askQuestionOpensTheComposer()
    {
        int opened = 0;
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            ++opened;
            [&] {
                // The one-shot composer arrives already addressed and titled.
                QCOMPARE(frm.mode(), TNewMessageFrm::Mode::OneShot);
                QCOMPARE(frm.toField()->text(), ProductAddresses::supportEmail());
                QCOMPARE(frm.subjectField()->text(), QStringLiteral("Brightfern Mail v2"));
            }();
            return int(QDialog::Rejected);
        });
        main().action(MainAction::AskQuestion)->trigger();
        QCOMPARE(opened, 1);
    }

    // "Spell check.." of a composer opened by the main window runs the main
    // window's checker (here without a dictionary), not the placeholder text.
    void spellCheckUsesTheMainWindowsChecker()
    {
        int opened = 0;
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            ++opened;
            // The temporary folder has no dictionaries, so the main window's checker reports this
            // error. It must be queued before spellCheck runs.
            m_dialogs->expectError(QStringLiteral("No dictionary is loaded."), applicationTitle());
            frm.spellCheck();
            return int(QDialog::Rejected);
        });
        main().action(MainAction::NewButton)->trigger();
        QCOMPARE(opened, 1);
    }
};

// The composer and main window are widgets, so a full application object is needed.
QTEST_MAIN(TstComposeCommand)
#include "tst_composecommand.moc"
