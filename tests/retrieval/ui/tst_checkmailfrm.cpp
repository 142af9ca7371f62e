/*
 * Tests TCheckMailFrm on its own, with a FakeMailSource in place of the server and FakeHost in
 * place of the main window, but against a real TDataForm store and Settings file in a temporary
 * directory. makeDialog hands the source to the dialog and keeps a raw pointer in m_source, so
 * tests can script refusals, sizes and per-command hooks, then read back the command log and the
 * set of deleted messages. Tests call retrieveHeaders directly instead of waiting for the start
 * timer, then click Get or call reject, and check the list, the status box, the store and the
 * host's counters. Tests that cancel pass a SocketConnection so its silence limit and abort can be
 * checked.
 */
#include "../FakeMailSource.h"
#include "../TestMail.h"

#include "protocols/SocketConnection.h"
#include "retrieval/ui/CheckMailHost.h"
#include "retrieval/ui/TCheckMailFrm.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include "ScriptedDialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace bf;

namespace
{

// The main window as the dialog sees it.
struct FakeHost : CheckMailHost {
    // What activeMailbox reports; getAndDelete expects a refresh when it is In, the transfer
    // target, and none when it is Sent.
    std::optional<QString> shown = QStringLiteral("In");
    bool children = true;
    // Counts updateMailboxIndex calls; selected collects every name passed to selectMailbox.
    int refreshed = 0;
    QStringList selected;
    // Run inside changeBehavior, in place of the user editing the rules in the behaviour window.
    std::function<void()> onChangeBehavior;
    int behaviourOpened = 0;

    std::optional<QString> activeMailbox() const override { return shown; }
    bool hasChildWindows() const override { return children; }
    void updateMailboxIndex() override { ++refreshed; }
    void selectMailbox(const QString &name) override { selected.append(name); }
    void changeBehavior(QWidget *) override
    {
        ++behaviourOpened;
        if (onChangeBehavior)
            onChangeBehavior();
    }
};

} // namespace

class TstCheckMailFrm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDataForm> m_data;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    FakeHost m_host;
    // Points into the source owned by the dialog built last, so it is valid only while that dialog
    // lives.
    FakeMailSource *m_source = nullptr;

    std::unique_ptr<TCheckMailFrm> makeDialog(bool pop, QList<QByteArray> messages)
    {
        auto source = std::make_unique<FakeMailSource>(pop, std::move(messages));
        m_source = source.get();
        // Account 1 and no socket, so these dialogs suit tests that check neither a silence limit
        // nor an abort.
        return std::make_unique<TCheckMailFrm>(1, std::move(source), nullptr, *m_data, *m_settings,
                                               *m_dialogs, m_host);
    }
    static QList<QByteArray> messages(int n)
    {
        QList<QByteArray> out;
        // Numbered from 1, the same numbers the dialog uses in RETR, DELE and TOP commands.
        for (int i = 1; i <= n; ++i)
            out.append(TestMail::plain("message " + QByteArray::number(i)));
        return out;
    }
    QStringList statusLines(TCheckMailFrm &dlg)
    {
        // Splits the status box into lines so a test can compare the whole sequence or only the
        // last line.
        return dlg.statusBox()->toPlainText().split(QLatin1Char('\n'));
    }
    int storedIn(const QString &table)
    {
        // The table name is appended unquoted; the tests pass only fixed names.
        Statement st(m_data->database(), QStringLiteral("SELECT COUNT(*) FROM ") + table);
        st.step();
        return int(st.integer(0));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<TDataForm>(m_dir->path());
        m_settings = std::make_unique<Settings>(m_dir->filePath(QStringLiteral("MailClient.ini")));
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // Reassigning restores FakeHost's defaults: In shown, child windows present, no hook, all
        // counters zero.
        m_host = FakeHost();
    }
    void cleanup()
    {
        // Torn down in reverse order of init, so the store closes before its directory goes.
        m_dialogs.reset();
        m_settings.reset();
        m_data.reset();
        m_dir.reset();
    }

    void layoutWhenCreated()
    {
        auto dlg = makeDialog(true, messages(1));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Check Mail"));
        // The dialog starts itself from a one-second single-shot timer; the tests call
        // retrieveHeaders instead.
        QVERIFY(dlg->startTimer()->isActive());
        QVERIFY(dlg->startTimer()->isSingleShot());
        QCOMPARE(dlg->startTimer()->interval(), 1000);
        QVERIFY(!dlg->getButton()->isEnabled());
        QCOMPARE(dlg->cancelButton()->text(), QStringLiteral("Cancel"));
        // With an empty ini both labels show the TransferRule defaults.
        QCOMPARE(dlg->checkedText()->text(),
                 QStringLiteral("Trasfer to In mailbox and delete from server."));
        QCOMPARE(dlg->uncheckedText()->text(),
                 QStringLiteral("Do not download and delete from server."));
        QTreeWidget *list = dlg->headerList();
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("From"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Subject"));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("Sent at"));
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("Size"));
        QCOMPARE(list->columnWidth(0), 140);
        QCOMPARE(list->columnWidth(1), 120);
        QCOMPARE(list->columnWidth(2), 115);
        QCOMPARE(list->columnWidth(3), 62);
        QVERIFY(!list->header()->sectionsClickable());
        QCOMPARE(dlg->statusBox()->font().family(), QStringLiteral("Courier New"));
        QVERIFY(m_source->log.isEmpty()); // nothing before the timer fires
    }

    void listing()
    {
        auto dlg = makeDialog(true, messages(3));
        // Sizes in bytes by message number: 1023 stays in bytes while 2047 shows as 1 kb, so the
        // kilobyte figure is not rounded up to 2.
        m_source->sizes = {{1, 0}, {2, 1023}, {3, 2047}};
        dlg->retrieveHeaders();
        QTreeWidget *list = dlg->headerList();
        QCOMPARE(list->topLevelItemCount(), 3);
        QTreeWidgetItem *row = list->topLevelItem(1);
        QCOMPARE(row->checkState(0), Qt::Checked);
        QCOMPARE(row->text(0), QStringLiteral("Anna Berg <anna@example.org>"));
        QCOMPARE(row->text(1), QStringLiteral("message 2"));
        QVERIFY(row->text(2).contains(QStringLiteral("09"))); // 14:05:09 in some local form
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("0 bytes"));
        QCOMPARE(row->text(3), QStringLiteral("1023 bytes"));
        QCOMPARE(list->topLevelItem(2)->text(3), QStringLiteral("1 kb"));
        QVERIFY(dlg->getButton()->isEnabled());
        QCOMPARE(statusLines(*dlg),
                 QStringList({QStringLiteral("Authenticating, please wait."),
                              QStringLiteral("Downloading headers for messages, please wait."),
                              QStringLiteral("New messages count: 3")}));
        // With three rows the size column keeps its 62 pixels.
        QCOMPARE(list->columnWidth(3), 62);
    }

    void sizeColumnNarrowsAtTheSixthMessage()
    {
        // Six messages narrow the size column from 62 to 45; the sizes here are the fake's own,
        // and the first reads 9 kb.
        auto dlg = makeDialog(false, messages(6));
        dlg->retrieveHeaders();
        QCOMPARE(dlg->headerList()->columnWidth(3), 45);
        QCOMPARE(dlg->headerList()->topLevelItem(0)->text(3), QStringLiteral("9 kb"));
    }

    // Second of three unticked; the window showing In is listed again, one
    // showing Sent is not.
    void getAndDelete_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("refreshed");
        QTest::newRow("In shown") << QStringLiteral("In") << 1;
        QTest::newRow("Sent shown") << QStringLiteral("Sent") << 0;
    }
    // Row 1 unticked: messages 1 and 3 are stored, yet all three are deleted, because the
    // unchecked default is delete without download, so DELE 2 goes out but RETR 2 does not.
    void getAndDelete()
    {
        QFETCH(QString, shown);
        QFETCH(int, refreshed);
        m_host.shown = shown;
        auto dlg = makeDialog(true, messages(3));
        dlg->retrieveHeaders();
        dlg->headerList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        QTest::mouseClick(dlg->getButton(), Qt::LeftButton);
        QCOMPARE(storedIn(QStringLiteral("InMBX")), 2);
        QCOMPARE(m_source->deleted, QSet<int>({1, 2, 3}));
        QVERIFY(m_source->log.contains(QStringLiteral("DELE 2")));
        QVERIFY(!m_source->log.contains(QStringLiteral("RETR 2")));
        // After the run the list is empty, Get is disabled, Cancel reads Close and the source is
        // disconnected.
        QCOMPARE(dlg->headerList()->topLevelItemCount(), 0);
        QVERIFY(!dlg->getButton()->isEnabled());
        QCOMPARE(dlg->cancelButton()->text(), QStringLiteral("Close"));
        // The index is refreshed only when the shown window is In, the transfer target; in both
        // rows the shown mailbox is selected once.
        QCOMPARE(m_host.refreshed, refreshed);
        QCOMPARE(m_host.selected, QStringList({shown}));
        QVERIFY(!m_source->isConnected());
    }

    void changeBehavior()
    {
        auto dlg = makeDialog(true, messages(1));
        // Stands in for the behaviour window; the dialog reads Settings again after changeBehavior
        // returns, so both labels change.
        m_host.onChangeBehavior = [this] {
            m_settings->writeBool(QStringLiteral("CITransferToMailBox"),
                                  QStringLiteral("DeleteFromServer"), false);
            m_settings->writeBool(QStringLiteral("UCITransferToMailBox"),
                                  QStringLiteral("UCTransToMbxChk"), true);
        };
        QTest::mouseClick(dlg->changeBehaviorButton(), Qt::LeftButton);
        QCOMPARE(m_host.behaviourOpened, 1);
        QCOMPARE(dlg->checkedText()->text(),
                 QStringLiteral("Trasfer to In mailbox and keep copy on server."));
        QCOMPARE(dlg->uncheckedText()->text(),
                 QStringLiteral("Trasfer to Trash mailbox and delete from server."));
    }

    void connectionFailure()
    {
        auto dlg = makeDialog(true, messages(1));
        // The fake fails the connect step; the message box is queued before retrieveHeaders raises
        // it.
        m_source->refuseConnection = true;
        m_dialogs->expectInformation(
            QStringLiteral("Can't connect to server, please check your connection."));
        dlg->retrieveHeaders();
        QCOMPARE(dlg->cancelButton()->text(), QStringLiteral("Close"));
        QVERIFY(!dlg->getButton()->isEnabled());
        QCOMPARE(statusLines(*dlg).last(),
                 QStringLiteral("Can't connect to server, please check your connection."));
    }

    void noMessages()
    {
        // An empty server gives the information box and turns Cancel into Close.
        auto dlg = makeDialog(true, {});
        m_dialogs->expectInformation(QStringLiteral("No new messages"));
        dlg->retrieveHeaders();
        QCOMPARE(dlg->cancelButton()->text(), QStringLiteral("Close"));
        QVERIFY(!dlg->getButton()->isEnabled());
        QCOMPARE(statusLines(*dlg).last(), QStringLiteral("No new messages."));
        // Closing the dialog ends the session.
        QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_source->log.last(), QStringLiteral("QUIT"));
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }

    void selectRefused()
    {
        // A non-POP source that refuses the select gets the plain message box; no rows are listed,
        // the button stays Cancel, and reject ends with LOGOUT rather than QUIT.
        auto dlg = makeDialog(false, messages(2));
        m_source->refuseSelect = true;
        m_dialogs->expectMessage(QStringLiteral("Error selecting INBOX"),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::None,
                                 Dialogs::Ok, Dialogs::Ok);
        dlg->retrieveHeaders();
        QCOMPARE(dlg->headerList()->topLevelItemCount(), 0);
        QCOMPARE(dlg->cancelButton()->text(), QStringLiteral("Cancel"));
        dlg->reject();
        QCOMPARE(m_source->log.last(), QStringLiteral("LOGOUT"));
    }

    // A failed LIST reaches the general error box; the rows listed so far
    // stay and "Get / Delete eMail(s)" stays disabled.
    void sizeRequestFails()
    {
        auto dlg = makeDialog(true, messages(3));
        // The size request for message 2 fails after that message's header row is added, so two
        // rows remain.
        m_source->failSize = {2};
        m_dialogs->expectMessage(QStringLiteral("no such message"),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::Error,
                                 Dialogs::Ok, Dialogs::Ok);
        dlg->retrieveHeaders();
        QCOMPARE(dlg->headerList()->topLevelItemCount(), 2);
        QVERIFY(!dlg->getButton()->isEnabled());
    }

    // A refused DELE ends the run through the general error box: what was
    // stored stays stored, no closing message, the connection stays open
    // until the dialog is closed (then QUIT, after the store is on disk).
    void refusedDelete()
    {
        auto dlg = makeDialog(true, messages(2));
        dlg->retrieveHeaders();
        // Set after listing, so only the DELE of message 1 is refused: one message is stored and
        // the run stops before message 2.
        m_source->refuseDelete = {1};
        m_dialogs->expectMessage(QStringLiteral("-ERR cannot delete"),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::Error,
                                 Dialogs::Ok, Dialogs::Ok);
        QTest::mouseClick(dlg->getButton(), Qt::LeftButton);
        QCOMPARE(storedIn(QStringLiteral("InMBX")), 1);
        // The session stays open after the error, so QUIT goes out only on Close.
        QVERIFY(m_source->isConnected());
        QVERIFY(!dlg->getButton()->isEnabled());
        QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_source->log.last(), QStringLiteral("QUIT"));
    }

    // Close pressed again while the server does not answer the QUIT of the
    // first press: the wait is cut instead of a second QUIT being started
    // inside the first one.
    void closeTwiceWhileQuitHangs()
    {
        SocketConnection socket;
        auto source = std::make_unique<FakeMailSource>(true, messages(1));
        m_source = source.get();
        // A socket is passed so that the second Close has a connection to abort.
        TCheckMailFrm dlg(1, std::move(source), &socket, *m_data, *m_settings, *m_dialogs, m_host);
        dlg.retrieveHeaders();
        bool pressed = false;
        // beforeCommand runs before the fake handles each command; the flag lets the nested reject
        // happen only once.
        m_source->beforeCommand = [&](const QString &command) {
            if (command == QLatin1String("QUIT") && !pressed) {
                pressed = true;
                dlg.reject(); // the second press, while QUIT waits
            }
        };
        // The first reject sends QUIT; inside it the hook rejects again, and that nested press
        // aborts the socket instead of starting a second QUIT.
        dlg.reject();
        QVERIFY(pressed);
        QVERIFY(socket.isAborted());
        QCOMPARE(m_source->log.count(QStringLiteral("QUIT")), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // Cancel pressed while a message is coming in: that message is stored,
    // no further one is asked for, and the session ends with QUIT, so the
    // server deletes what was stored; the connection is told to give up on a
    // server that stays silent. The dialog closes without a word.
    void cancelDuringDownload()
    {
        SocketConnection socket; // not used by the pretend server; Cancel talks to it
        auto source = std::make_unique<FakeMailSource>(true, messages(3));
        m_source = source.get();
        TCheckMailFrm dlg(1, std::move(source), &socket, *m_data, *m_settings, *m_dialogs, m_host);
        dlg.retrieveHeaders();
        // Rejecting as RETR 2 is asked for still lets message 2 arrive and be stored, so InMBX
        // holds 2 and the QUIT deletes exactly those two.
        m_source->beforeCommand = [&](const QString &command) {
            if (command == QLatin1String("RETR 2"))
                dlg.reject();
        };
        QTest::mouseClick(dlg.getButton(), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(storedIn(QStringLiteral("InMBX")), 2);
        QCOMPARE(m_source->deleted, QSet<int>({1, 2}));
        QVERIFY(!m_source->log.contains(QStringLiteral("RETR 3")));
        QCOMPARE(m_source->log.last(), QStringLiteral("QUIT"));
        // The first Cancel only sets this silence limit on the socket and does not abort it.
        QCOMPARE(socket.silenceLimit(), TCheckMailFrm::CancelSilenceMilliseconds);
        QVERIFY(!socket.isAborted());
        QVERIFY(statusLines(dlg).last().startsWith(QLatin1String("Stopped: 2 message(s) stored")));
    }

    // A second Cancel cuts the connection at once: what was stored stays,
    // nothing is deleted (no QUIT).
    void secondCancelCutsAtOnce()
    {
        SocketConnection socket;
        auto source = std::make_unique<FakeMailSource>(true, messages(3));
        m_source = source.get();
        TCheckMailFrm dlg(1, std::move(source), &socket, *m_data, *m_settings, *m_dialogs, m_host);
        dlg.retrieveHeaders();
        // Two rejects in a row: the second aborts the socket, and dropOnCommand makes the fake
        // drop the connection at this point, as the abort would, so message 2 is lost and only 1
        // is stored.
        m_source->beforeCommand = [&](const QString &command) {
            if (command == QLatin1String("RETR 2")) {
                dlg.reject();
                dlg.reject();
                QVERIFY(socket.isAborted());
                m_source->dropOnCommand = int(m_source->log.size()); // the abort cuts it
            }
        };
        QTest::mouseClick(dlg.getButton(), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(storedIn(QStringLiteral("InMBX")), 1);
        QVERIFY(m_source->deleted.isEmpty());
        // With no QUIT the server deletes nothing, and the fake's deleted set stays empty.
        QVERIFY(!m_source->log.contains(QStringLiteral("QUIT")));
        QVERIFY(
            statusLines(dlg).join(QLatin1Char('\n')).contains(QLatin1String("Connection lost")));
    }

    // Cancel while the headers are listed cuts at once, as nothing has been
    // deleted yet.
    void cancelWhileListingCutsAtOnce()
    {
        SocketConnection socket;
        auto source = std::make_unique<FakeMailSource>(true, messages(3));
        m_source = source.get();
        TCheckMailFrm dlg(1, std::move(source), &socket, *m_data, *m_settings, *m_dialogs, m_host);
        // Rejecting while the second header is requested: nothing is deleted yet, so the first
        // press aborts at once.
        m_source->beforeCommand = [&](const QString &command) {
            if (command == QLatin1String("TOP 2 0"))
                dlg.reject();
        };
        m_source->dropOnCommand = 4; // USER/PASS, STAT, TOP 1 0, LIST 1: the abort cuts TOP 2 0
        dlg.retrieveHeaders();
        QVERIFY(socket.isAborted());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The caption names the account being checked.
    void captionNamesTheAccount_data()
    {
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("caption");
        // The caption uses "real name <email>", then the bare email, and, when both are empty, the
        // user name on the incoming server.
        QTest::newRow("label") << QStringLiteral("Anna Berg") << QStringLiteral("anna@x.org")
                               << QStringLiteral("Check Mail - Anna Berg <anna@x.org>");
        QTest::newRow("address only") << QString() << QStringLiteral("anna@x.org")
                                      << QStringLiteral("Check Mail - anna@x.org");
        QTest::newRow("no label") << QString() << QString()
                                  << QStringLiteral("Check Mail - anna on pop.x.org");
    }
    void captionNamesTheAccount()
    {
        QFETCH(QString, realName);
        QFETCH(QString, email);
        QFETCH(QString, caption);
        AccountRecord a;
        a.realName = realName;
        a.email = email;
        a.userName = QStringLiteral("anna");
        a.incomingServer = QStringLiteral("pop.x.org");
        // An empty record takes account 1, so the dialog built for account 2 has to read the
        // second record.
        AccountList(*m_settings).add(AccountRecord()); // account 1
        AccountList(*m_settings).add(a);               // account 2, the one checked
        auto source = std::make_unique<FakeMailSource>(true, messages(1));
        TCheckMailFrm dlg(2, std::move(source), nullptr, *m_data, *m_settings, *m_dialogs, m_host);
        QCOMPARE(dlg.windowTitle(), caption);
    }
};

// QTEST_MAIN starts a full application, as these tests build widgets and click them.
QTEST_MAIN(TstCheckMailFrm)
#include "tst_checkmailfrm.moc"
