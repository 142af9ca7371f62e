// "Send queued" in the real main window, on a scripted SMTP connection: the
// empty-queue box, the "Send mail" dialog's texts, "Cancel transfer" and
// "Close window", and the Queued window listed again.
#include "../../protocols/SmtpScriptConnection.h"

#include "ScriptedDialogs.h"

#include "compose/ComposedMessage.h"
#include "compose/MessageSender.h"
#include "compose/OutgoingMessageSaver.h"
#include "compose/QueuedSender.h"
#include "compose/ui/SendQueuedController.h"
#include "compose/ui/TSendMailFrm.h"
#include "reading/ui/MainAction.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace bf;

// Each test opens a real program session in a fresh temporary folder with scripted dialogs and
// queues messages into Queued. It then replaces the Send-queued controller's connection factory
// and dialog exec with hooks, triggers the action from the main window and checks what the send
// dialog showed and what stayed in the store.
class TstSendQueuedCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the message boxes a test expects in order; tests end with allUsed() to prove each
    // expected box was really shown.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Made by start(); cleanup resets it before m_dialogs and m_dir, so the session goes before
    // the dialogs object and the folder it was handed.
    std::unique_ptr<ProgramSession> m_session;

    // Only valid after start() has made m_session; before that the pointer is null.
    TMainForm &main() { return m_session->mainForm(); }
    // Opens the program on the temporary folder and shows the main window, so actions and the
    // mailbox windows behave as in use.
    void start()
    {
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
    }
    // Writes one account into MailClient.ini of the temporary folder; the tests that need an
    // account call it before start().
    void addAccount()
    {
        Settings s(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
        AccountRecord a;
        a.email = QStringLiteral("ann@example.com");
        a.userName = QStringLiteral("ann");
        // The password goes into the record in its scrambled form, the form the account list
        // stores.
        a.password = scramblePassword(QStringLiteral("pw"));
        a.incomingServer = QStringLiteral("mail.example.com");
        AccountList(s).add(a);
    }
    // Saves a message into the Queued mailbox through the program's own saver; it needs
    // main().data(), so it only works after start().
    void queue(const QString &subject)
    {
        ComposedMessage m;
        m.from = QStringLiteral("ann@example.com");
        m.to = QStringLiteral("bob@example.com");
        m.subject = subject;
        m.body = {QStringLiteral("Hi")};
        QVERIFY(OutgoingMessageSaver(main().data(), *m_dialogs)
                    .SaveMsgToFiles(m, QStringLiteral("Queued")));
    }

    // Runs inside the exec hook in place of the modal loop, in a fixed order: texts before the
    // run, a refused cancel, then runTransfer against the refused connection, then the texts after
    // it.
    void failedRunSteps(TSendMailFrm &frm)
    {
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("Send mail"));
        QCOMPARE(frm.counterLabel()->text(), QStringLiteral("(0 / 0)"));
        QCOMPARE(frm.currentLabel()->text(), QStringLiteral("Untitled1"));
        QCOMPARE(frm.cancelButton()->text(), QStringLiteral("Cancel transfer"));
        // Answering false to the cancel question keeps the dialog open, which the next check
        // confirms.
        m_dialogs->expectQuestion(TSendMailFrm::cancelQuestionText(), false);
        frm.cancelButton()->click();
        QVERIFY(frm.isVisible());
        // Both boxes appear during runTransfer, so they must be expected before it: the sender's
        // error first, then the summary for one message.
        m_dialogs->expectError(MessageSender::errorText(QStringLiteral("Connection refused")));
        m_dialogs->expectInformation(QueuedSender::summaryText(1));
        frm.runTransfer();
        // After one message the counter reads "( 1 / 1)", with a blank the pre-run "(0 / 0)"
        // lacks.
        QCOMPARE(frm.counterLabel()->text(), QStringLiteral("( 1 / 1)"));
        QCOMPARE(frm.currentLabel()->text(), QStringLiteral("Done (with errors)!"));
        QCOMPARE(frm.currentGroup()->title(), QString());
        QCOMPARE(frm.totalProgress()->value(), 100);
        // After the run the same button turns into "Close window"; clicking it asks nothing (no
        // question is expected) and hides the dialog.
        QCOMPARE(frm.cancelButton()->text(), QStringLiteral("Close window"));
        QVERIFY(frm.isVisible());
        frm.cancelButton()->click();
        QVERIFY(!frm.isVisible());
    }
    // Answering true before any run closes the dialog at once; runTransfer is never called on this
    // path.
    void cancelSteps(TSendMailFrm &frm)
    {
        frm.show();
        m_dialogs->expectQuestion(TSendMailFrm::cancelQuestionText(), true);
        frm.cancelButton()->click();
        QVERIFY(!frm.isVisible());
        // Someone else took one message meanwhile: the list shows it.
        Statement(main().data().database(), QStringLiteral("DELETE FROM QueuedMBX WHERE ID = 1"))
            .exec();
    }

    // connection is the object the factory lambda made; cancelDuringRunSteps dereferences it, so
    // the factory must have run before the dialog is executed.
    void cancelDuringRunSteps(TSendMailFrm &frm, SmtpScriptConnection *connection)
    {
        frm.show();
        // The click waits in the event queue; the run lets it through
        // between messages.
        QTimer::singleShot(0, frm.cancelButton(), &QPushButton::click);
        // The question is answered when the queued click gets through during runTransfer; the
        // summary for two messages is still shown afterwards.
        m_dialogs->expectQuestion(TSendMailFrm::cancelQuestionText(), true);
        m_dialogs->expectInformation(QueuedSender::summaryText(2));
        frm.runTransfer();
        QVERIFY(!frm.isVisible());
        QCOMPARE(frm.currentLabel()->text(), QStringLiteral("Done (with errors)!"));
        // Nothing was opened on the scripted connection, so no message was sent.
        QVERIFY(connection->opened().isEmpty());
    }

private slots:
    // Fresh folder and dialogs for every test function, so no store, settings or expectation
    // carries into the next test.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    // Resets in reverse order of dependence: session, then dialogs, then the folder.
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    // No account and nothing queued; the hook counts dialogs, and the comma expression returns 0
    // after incrementing.
    void emptyQueue()
    {
        start();
        int shown = 0;
        SendQueuedController::of(main())->setExecHook([&](QDialog &) { return ++shown, 0; });
        m_dialogs->expectInformation(QStringLiteral("There are no messages in the Queued mailbox!"));
        // The information box is the only thing expected, and shown staying 0 proves the send
        // dialog was never executed.
        main().action(MainAction::SendQueuedButton)->trigger();
        QCOMPARE(shown, 0);
    }

    // A run whose only message fails keeps the dialog open with its final
    // texts until "Close window"; "Cancel transfer" asks first.
    void failedRunStaysOpen()
    {
        addAccount();
        start();
        queue(QStringLiteral("Plans"));
        SendQueuedController *controller = SendQueuedController::of(main());
        // No server at all: the connection is refused.
        controller->setConnectionFactory([] {
            // refuseOpen makes opening fail with this text, which the error box in failedRunSteps
            // is expected to carry.
            auto c = std::make_unique<SmtpScriptConnection>();
            c->refuseOpen(QStringLiteral("Connection refused"));
            // Converted to the LineConnection base that the factory must return.
            return std::unique_ptr<LineConnection>(std::move(c));
        });
        int shown = 0;
        // Replaces the dialog's modal exec; returning dialog.result() hands back what its buttons
        // set.
        controller->setExecHook([&](QDialog &dialog) {
            ++shown;
            failedRunSteps(static_cast<TSendMailFrm &>(dialog));
            return dialog.result();
        });
        main().action(MainAction::SendQueued)->trigger();
        // Exactly one send dialog for the one trigger.
        QCOMPARE(shown, 1);
        QVERIFY(m_dialogs->allUsed());
    }

    // Cancelling before the run starts closes the dialog and sends nothing;
    // the open Queued window is listed again.
    void cancelledRunRelistsQueued()
    {
        addAccount();
        start();
        queue(QStringLiteral("One"));
        queue(QStringLiteral("Two"));
        // The mailbox window open after start; it is switched to Queued and listed so the count
        // after the run can be compared.
        TInBoxFrm *window = main().activeMailboxWindow();
        QVERIFY(window);
        window->setCurrentMailbox(QStringLiteral("Queued"));
        window->listMailbox();
        QCOMPARE(window->messageCount(), 2);
        SendQueuedController *controller = SendQueuedController::of(main());
        // An unscripted connection; the run is cancelled before it starts, so nothing is sent over
        // it.
        controller->setConnectionFactory([] {
            return std::unique_ptr<LineConnection>(std::make_unique<SmtpScriptConnection>());
        });
        controller->setExecHook([&](QDialog &dialog) {
            cancelSteps(static_cast<TSendMailFrm &>(dialog));
            return dialog.result();
        });
        main().action(MainAction::SendQueued)->trigger();
        QVERIFY(m_dialogs->allUsed());
        // cancelSteps deleted ID 1 from QueuedMBX behind the window's back, so the count only
        // drops from 2 to 1 if the cancelled run lists Queued again.
        QCOMPARE(window->messageCount(), 1);
        QCOMPARE(window->currentMailbox(), QStringLiteral("Queued"));
    }
    // "Cancel transfer" while the run goes on: no further message is
    // started, and the dialog closes by itself when the run has ended.
    void cancelDuringTheRun()
    {
        addAccount();
        start();
        queue(QStringLiteral("One"));
        queue(QStringLiteral("Two"));
        SendQueuedController *controller = SendQueuedController::of(main());
        // Set by the factory when the controller asks for a connection; the hook reads it through
        // the same reference.
        SmtpScriptConnection *connection = nullptr;
        controller->setConnectionFactory([&] {
            auto c = std::make_unique<SmtpScriptConnection>();
            connection = c.get();
            return std::unique_ptr<LineConnection>(std::move(c));
        });
        int shown = 0;
        controller->setExecHook([&](QDialog &dialog) {
            ++shown;
            cancelDuringRunSteps(static_cast<TSendMailFrm &>(dialog), connection);
            return dialog.result();
        });
        main().action(MainAction::SendQueued)->trigger();
        QCOMPARE(shown, 1);
        QVERIFY(m_dialogs->allUsed());
        // Both queued messages remain, since the cancel stopped the run before any was sent.
        Statement st(main().data().database(), QStringLiteral("SELECT count(*) FROM QueuedMBX"));
        QVERIFY(st.step());
        QCOMPARE(st.integer(0), 2);
    }
};

// QTEST_MAIN creates a full application object, which the widgets in these tests need.
QTEST_MAIN(TstSendQueuedCommand)
#include "tst_sendqueuedcommand.moc"
