// Choosing an account under "Check mail" in the real main window: the
// password prompt, the dialog, and the mailbox window listed again.
#include "../RecordingConnection.h"
#include "../TestMail.h"

#include "protocols/SocketConnection.h"
#include "retrieval/ServerMailSource.h"
#include "store/TDataForm.h"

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
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace bf;

// Drives the check-mail command through a real ProgramSession. Each test writes its accounts into
// the ini file of a fresh temporary directory, starts the session, puts an exec hook in place of
// the dialog's modal run, and triggers an account action in the account menu.
class TstCheckMailCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Tests queue the prompts they expect on this before the step that raises them, for example
    // expectInformation before retrieveHeaders.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;

    void addAccount(const QString &host, int port, bool pop, const QString &user,
                    const QString &password)
    {
        // Each call opens the ini in the test directory and appends one record, so the first call
        // made is account 1 and the second is account 2, as choose counts them.
        Settings s(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
        AccountRecord a;
        a.email = user + QStringLiteral("@localhost");
        a.userName = user;
        // The password is stored scrambled, the form the session reads back.
        a.password = scramblePassword(password);
        a.incomingServer = host;
        // The port is stored as text.
        a.incomingPort = QString::number(port);
        a.isPop = pop;
        AccountList(s).add(a);
    }
    TMainForm &main() { return m_session->mainForm(); }
    void start()
    {
        // The session reads the ini written by addAccount, so accounts must be added before start.
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
    }
    void choose(int n)
    {
        // Actions are counted from 1 here, so choose(1) triggers the first account action, which
        // runs the whole check through CheckMailController.
        SettingsCommands::of(main())->accountMenu()->accountActions()[n - 1]->trigger();
    }

private slots:
    void init()
    {
        // Each test gets its own directory and scripted dialogs, so accounts and expectations
        // never carry over between tests.
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        // The session goes first, before the dialogs and directory it was started with.
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    // An account without a stored password asks for it; cancelling opens no dialog.
    void cancelledPassword()
    {
        // No stored password, so the prompt comes before any connection and port 1 is never tried.
        addAccount(QStringLiteral("localhost"), 1, true, QStringLiteral("x"), QString());
        start();
        int shown = 0;
        // The hook stands in for the modal run and counts its calls, so shown stays 0 only if the
        // controller stops after the cancelled prompt.
        CheckMailController::of(main())->setExecHook(
            [&](QDialog &) { return ++shown, int(QDialog::Rejected); });
        // Answering the prompt with std::nullopt is the cancel.
        m_dialogs->expectEnterPassword(QStringLiteral("Please enter the account password."),
                                       std::nullopt);
        choose(1);
        QCOMPARE(shown, 0);
    }

    void unreachableServer()
    {
        // A non-POP account on the loopback address at port 1, where the test expects the
        // connection to fail.
        addAccount(QStringLiteral("127.0.0.1"), 1, false, QStringLiteral("x"),
                   QStringLiteral("pw"));
        start();
        int shown = 0;
        CheckMailController::of(main())->setExecHook([&](QDialog &dialog) {
            ++shown;
            // The controller hands its TCheckMailFrm to the hook as a QDialog, so the cast is how
            // the test reaches retrieveHeaders.
            auto &frm = static_cast<TCheckMailFrm &>(dialog);
            m_dialogs->expectInformation(
                QStringLiteral("Can't connect to server, please check your connection."));
            // Called directly instead of waiting for the dialog's start timer; it must raise the
            // connect-failure message queued just above.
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
        // Skips unless the environment points to the real servers; the mailbox is cleared first so
        // the three dropped messages are the only ones.
        const TestServers servers = TestServers::fromEnvironment();
        if (!servers.available())
            QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
        const TestServers::User user = servers.user(QStringLiteral("LARA"));
        servers.clearMailbox(user);
        for (int i = 1; i <= 3; ++i)
            servers.dropMessage(user, TestMail::plain("message " + QByteArray::number(i)));
        addAccount(servers.hostName(), servers.pop3Port(), true, user.name, user.password);
        start();
        // The window is taken before the check, so the count read afterwards is of the same
        // window, listed again by the controller.
        TInBoxFrm *window = main().activeMailboxWindow();
        QVERIFY(window);
        QCOMPARE(window->currentMailbox(), QStringLiteral("In"));
        QCOMPARE(window->messageCount(), 0);
        CheckMailController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TCheckMailFrm &>(dialog);
            frm.retrieveHeaders();
            // Unticking row 1, the second message, leaves two to transfer under the default rules,
            // so the In window ends with 2 messages.
            frm.headerList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            m_dialogs->expectInformation(QStringLiteral("Operation complete"));
            frm.getAndDelete();
            return int(QDialog::Rejected);
        });
        choose(1);
        QCOMPARE(window->messageCount(), 2);
    }

    // Cancel during a POP3 download against the real Dovecot (user LARA):
    // the messages stored so far are deleted on the server (QUIT is sent),
    // so a second check lists only the rest and nothing is stored twice.
    void cancelDuringDownloadThenCheckAgain()
    {
        const TestServers servers = TestServers::fromEnvironment();
        if (!servers.available())
            QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
        const TestServers::User user = servers.user(QStringLiteral("LARA"));
        servers.clearMailbox(user);
        for (int i = 1; i <= 4; ++i)
            servers.dropMessage(user, TestMail::plain("message " + QByteArray::number(i)));
        addAccount(servers.hostName(), servers.pop3Port(), true, user.name, user.password);
        start();
        // A server description with the same host, port and credentials as the account, for the
        // two dialogs built directly below without the controller.
        const IncomingServer server{true,  servers.hostName(), servers.pop3Port(),
                                    false, user.name,          user.password};

        // The first check: Cancel is pressed as DELE 2 goes out.
        {
            SocketConnection socket;
            // RecordingConnection wraps the socket so the test can see, and rewrite, every line
            // that goes out.
            RecordingConnection connection(socket);
            // The socket is passed as well as the mail source, since Cancel works on the socket
            // directly.
            TCheckMailFrm dialog(1, makeMailSource(connection, server), &socket, main().data(),
                                 main().settings(), main().dialogs(),
                                 *CheckMailController::of(main()), &main());
            // The hook sees each command before it is sent; rejecting as DELE 2 goes out is the
            // Cancel in mid-download, and the bytes pass unchanged.
            connection.rewrite = [&](const QByteArray &bytes) {
                if (bytes.startsWith("DELE 2"))
                    dialog.reject();
                return bytes;
            };
            dialog.retrieveHeaders();
            QCOMPARE(dialog.headerList()->topLevelItemCount(), 4);
            dialog.getAndDelete();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // RETR 3 never goes out and QUIT is the last line, so the loop stopped and the session
            // ended, letting the server remove the two messages already stored.
            QVERIFY(!connection.sent("RETR 3"));
            QCOMPARE(connection.lines.last(), QByteArray("QUIT"));
        }
        // QTRY_COMPARE polls until the server has dropped the deleted files: 4 dropped minus the 2
        // deleted leaves 2.
        QTRY_COMPARE(servers.messageFiles(user).size(), 2);

        // The second check lists and stores only the other two.
        {
            SocketConnection socket;
            // This time the plain socket is the connection, with nothing recorded.
            TCheckMailFrm dialog(1, makeMailSource(socket, server), &socket, main().data(),
                                 main().settings(), main().dialogs(),
                                 *CheckMailController::of(main()), &main());
            dialog.retrieveHeaders();
            QCOMPARE(dialog.headerList()->topLevelItemCount(), 2);
            m_dialogs->expectInformation(QStringLiteral("Operation complete"));
            dialog.getAndDelete();
            // Closing ends the session with QUIT, which lets the server remove the last two.
            dialog.reject();
        }
        Statement st(main().data().database(),
                     QStringLiteral("SELECT Hdrs FROM InMBX ORDER BY ID"));
        QStringList subjects;
        while (st.step()) {
            const QString hdrs = st.text(0);
            // 11 is the length of CRLF plus "Subject: ", so at points to the subject's first
            // character, and mid takes everything up to the next CRLF.
            const qsizetype at = hdrs.indexOf(QStringLiteral("\r\nSubject: ")) + 11;
            subjects.append(hdrs.mid(at, hdrs.indexOf(QStringLiteral("\r\n"), at) - at));
        }
        // Four subjects, each once and in order of ID, show that messages 1 and 2, stored before
        // the cancel, were not fetched a second time.
        QCOMPARE(subjects, QStringList({QStringLiteral("message 1"), QStringLiteral("message 2"),
                                        QStringLiteral("message 3"), QStringLiteral("message 4")}));
        QTRY_COMPARE(servers.messageFiles(user).size(), 0);
    }

    // The caption of the check-mail dialog names the account chosen.
    void dialogNamesTheAccount()
    {
        // Two accounts at the same unreachable address; the hook rejects at once, so only the
        // caption is read.
        addAccount(QStringLiteral("127.0.0.1"), 1, true, QStringLiteral("first"),
                   QStringLiteral("pw"));
        addAccount(QStringLiteral("127.0.0.1"), 1, true, QStringLiteral("second"),
                   QStringLiteral("pw"));
        start();
        QString caption;
        CheckMailController::of(main())->setExecHook([&](QDialog &dialog) {
            caption = dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        choose(2);
        // The caption shows the address addAccount built for the second account.
        QCOMPARE(caption, QStringLiteral("Check Mail - second@localhost"));
    }
};

QTEST_MAIN(TstCheckMailCommand)
#include "tst_checkmailcommand.moc"
