// Choosing an account under "Check mail" in the real main window: the
// password prompt, the dialog, and the mailbox window listed again.
#include "../TestMail.h"

#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "retrieval/ui/CheckMailController.h"
#include "retrieval/ui/TCheckMailFrm.h"
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"
#include "settings/ui/AccountMenu.h"
#include "settings/ui/SettingsCommands.h"

#include "ScriptedDialogs.h"
#include "TestServers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace bf;

class TstCheckMailCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;

    void addAccount(const QString &host, int port, bool pop, const QString &user,
                    const QString &password)
    {
        Settings s(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
        AccountRecord a;
        a.email = user + QStringLiteral("@localhost");
        a.userName = user;
        a.password = scramblePassword(password);
        a.incomingServer = host;
        a.incomingPort = QString::number(port);
        a.isPop = pop;
        AccountList(s).add(a);
    }
    TMainForm &main() { return m_session->mainForm(); }
    void start()
    {
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
    }
    void choose(int n)
    {
        SettingsCommands::of(main())->accountMenu()->accountActions()[n - 1]->trigger();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    // An account without a stored password asks for it; cancelling opens no dialog.
    void cancelledPassword()
    {
        addAccount(QStringLiteral("localhost"), 1, true, QStringLiteral("x"), QString());
        start();
        int shown = 0;
        CheckMailController::of(main())->setExecHook(
            [&](QDialog &) { return ++shown, int(QDialog::Rejected); });
        m_dialogs->expectEnterPassword(QStringLiteral("Please enter the account password."),
                                       std::nullopt);
        choose(1);
        QCOMPARE(shown, 0);
    }

    void unreachableServer()
    {
        addAccount(QStringLiteral("127.0.0.1"), 1, false, QStringLiteral("x"),
                   QStringLiteral("pw"));
        start();
        int shown = 0;
        CheckMailController::of(main())->setExecHook([&](QDialog &dialog) {
            ++shown;
            auto &frm = static_cast<TCheckMailFrm &>(dialog);
            m_dialogs->expectInformation(
                QStringLiteral("Can't connect to server, please check your connection."));
            frm.retrieveHeaders();
            return int(QDialog::Rejected);
        });
        choose(1);
        QCOMPARE(shown, 1);
    }

    // A whole run against the real Dovecot (user LARA): the mailbox window
    // showing In is listed again with the new messages.
    void runFromTheMenu()
    {
        const TestServers servers = TestServers::fromEnvironment();
        if (!servers.available())
            QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
        const TestServers::User user = servers.user(QStringLiteral("LARA"));
        servers.clearMailbox(user);
        for (int i = 1; i <= 3; ++i)
            servers.dropMessage(user, TestMail::plain("message " + QByteArray::number(i)));
        addAccount(servers.hostName(), servers.pop3Port(), true, user.name, user.password);
        start();
        TInBoxFrm *window = main().activeMailboxWindow();
        QVERIFY(window);
        QCOMPARE(window->currentMailbox(), QStringLiteral("In"));
        QCOMPARE(window->messageCount(), 0);
        CheckMailController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TCheckMailFrm &>(dialog);
            frm.retrieveHeaders();
            frm.headerList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            m_dialogs->expectInformation(QStringLiteral("Operation complete"));
            frm.getAndDelete();
            return int(QDialog::Rejected);
        });
        choose(1);
        QCOMPARE(window->messageCount(), 2);
    }
};

QTEST_MAIN(TstCheckMailCommand)
#include "tst_checkmailcommand.moc"
