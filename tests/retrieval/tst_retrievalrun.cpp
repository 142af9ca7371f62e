/*
 * Drives a RetrievalRun against FakeMailSource in both POP3 and IMAP4 mode. It checks the command
 * log the source records, the listed rows, the mail stored in the InMBX and TrashMBX tables, the
 * sets the source marks deleted or expunged, the status lines, beeps and the dialogs shown. Every
 * run is built by makeRun, and listHeaders runs before getAndDelete or close, since the rows to
 * tick and the message numbers come from the listing. init gives each test a fresh temporary
 * directory for the data form and settings file, so stored mail and written settings never carry
 * over to the next test. Each dialog text is announced to ScriptedDialogs before the call that
 * shows it.
 */
#include "FakeMailSource.h"
#include "StoreFaults.h"
#include "TestMail.h"

#include "retrieval/RetrievalRun.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include "ScriptedDialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bf;

// The check-mail run against a pretend server: what it sends in which order,
// what it stores and what it deletes.
class TstRetrievalRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the mail tables the run writes into; subjects reads them back and StoreFaults injects
    // its faults through its database.
    std::unique_ptr<TDataForm> m_data;
    // Backed by an ini file inside the temporary directory, so settings a test writes reach only
    // that test's runs.
    std::unique_ptr<Settings> m_settings;
    // Answers dialogs from texts the test announces beforehand, which lets a run's message boxes
    // be checked without a user.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Every line the run reports through its status hook, in order; tests compare the last line or
    // search the joined text.
    QStringList m_status;
    // Counts beep hook calls; after a successful listing defaultRules expects exactly one.
    int m_beeps = 0;

    // Builds a run whose status and beep hooks write into m_status and m_beeps, which init clears,
    // so each test sees only its own run's output.
    std::unique_ptr<RetrievalRun> makeRun(FakeMailSource &source)
    {
        RetrievalRun::Hooks hooks;
        hooks.status = [this](const QString &line) { m_status.append(line); };
        hooks.beep = [this] { ++m_beeps; };
        return std::make_unique<RetrievalRun>(source, *m_data, *m_settings, *m_dialogs, hooks);
    }

    // Reads the Subject of each stored message in ID order, which is the order the run inserted
    // them. It finds "\r\nSubject: " (11 characters) and takes the text up to the next CRLF,
    // searching from at + 2 to step over the leading one. Example: a match at 40 gives a value
    // from 51, and a CRLF at 56 gives a length of 56 - 40 - 11 = 5.
    QStringList subjects(const QString &table)
    {
        Statement st(m_data->database(),
                     QStringLiteral("SELECT Hdrs FROM ") + table + QStringLiteral(" ORDER BY ID"));
        QStringList out;
        while (st.step()) {
            const QString hdrs = st.text(0);
            const qsizetype at = hdrs.indexOf(QStringLiteral("\r\nSubject: "));
            out.append(hdrs.mid(at + 11, hdrs.indexOf(QStringLiteral("\r\n"), at + 2) - at - 11));
        }
        return out;
    }

    // Three plain messages with subjects one, two and three, which the fake server numbers 1 to 3.
    static QList<QByteArray> threeMessages()
    {
        return {TestMail::plain("one"), TestMail::plain("two"), TestMail::plain("three")};
    }

private slots:
    // Runs before every test, so each one starts with an empty store, default settings, no
    // scripted dialogs and no status lines or beeps.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<TDataForm>(m_dir->path());
        m_settings = std::make_unique<Settings>(m_dir->filePath(QStringLiteral("MailClient.ini")));
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_status.clear();
        m_beeps = 0;
    }
    // Destroys members in the reverse order of creation, so the database and settings file are
    // released before the temporary directory is removed.
    void cleanup()
    {
        m_dialogs.reset();
        m_settings.reset();
        m_data.reset();
        m_dir.reset();
    }

    // Default rules, three rows, the second unticked: 1 and 3 stored in In
    // and deleted at once after storing; 2 deleted without being downloaded.
    void defaultRules_data()
    {
        // Chooses the protocol: true builds a POP3 source, false an IMAP4 one.
        QTest::addColumn<bool>("pop");
        QTest::addColumn<QStringList>("wire");
        // POP3 lists each message with TOP n 0 and then LIST n. A ticked message gets RETR and
        // then DELE straight after it is stored, and the unticked message 2 gets only DELE.
        QTest::newRow("POP3") << true
                              << QStringList({QStringLiteral("USER/PASS"), QStringLiteral("STAT"),
                                              QStringLiteral("TOP 1 0"), QStringLiteral("LIST 1"),
                                              QStringLiteral("TOP 2 0"), QStringLiteral("LIST 2"),
                                              QStringLiteral("TOP 3 0"), QStringLiteral("LIST 3"),
                                              QStringLiteral("RETR 1"), QStringLiteral("DELE 1"),
                                              QStringLiteral("DELE 2"), QStringLiteral("RETR 3"),
                                              QStringLiteral("DELE 3"), QStringLiteral("QUIT")});
        // IMAP4 fetches every header, then the bodies of the ticked messages 1 and 3, then flags
        // and expunges all three in a single STORE and EXPUNGE before LOGOUT.
        QTest::newRow("IMAP4") << false
                               << QStringList(
                                      {QStringLiteral("LOGIN"), QStringLiteral("SELECT"),
                                       QStringLiteral("FETCH 1 HEADER"),
                                       QStringLiteral("FETCH 2 HEADER"),
                                       QStringLiteral("FETCH 3 HEADER"), QStringLiteral("FETCH 1"),
                                       QStringLiteral("FETCH 3"), QStringLiteral("STORE 1,2,3"),
                                       QStringLiteral("EXPUNGE 1,2,3"), QStringLiteral("LOGOUT")});
    }
    void defaultRules()
    {
        QFETCH(bool, pop);
        QFETCH(QStringList, wire);
        FakeMailSource source(pop, threeMessages());
        auto run = makeRun(source);
        // Listing must report Listed before rows() holds anything to untick.
        QCOMPARE(run->listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(m_beeps, 1);
        QCOMPARE(run->rows().size(), 3);
        QCOMPARE(run->rows()[0].subject, QStringLiteral("one"));
        QCOMPARE(run->rows()[0].from, QStringLiteral("Anna Berg <anna@example.org>"));
        // The size comes from the source: in POP3 the byte size of the message, while the IMAP4
        // fake gives 9999 here.
        QCOMPARE(run->rows()[0].size, pop ? qint64(TestMail::plain("one").size()) : 9999);
        // Row index 1 is message 2; under the default rules an unticked row is deleted without
        // being downloaded.
        run->rows()[1].ticked = false;
        // getAndDelete ends with this dialog, so it must be announced before the call.
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        const RetrievalRun::Outcome outcome = run->getAndDelete();
        QCOMPARE(source.log, wire);
        QCOMPARE(subjects(QStringLiteral("InMBX")),
                 QStringList({QStringLiteral("one"), QStringLiteral("three")}));
        QVERIFY(subjects(QStringLiteral("TrashMBX")).isEmpty());
        // Both protocols delete all three; only IMAP4 also expunges them, and the POP3 run leaves
        // expunged empty.
        QCOMPARE(source.deleted, QSet<int>({1, 2, 3}));
        QCOMPARE(source.expunged, pop ? QSet<int>() : QSet<int>({1, 2, 3}));
        // stored counts only the two downloaded messages, while deleted also counts the unticked
        // message 2.
        QCOMPARE(outcome.stored, 2);
        QCOMPARE(outcome.deleted, 3);
        // These are the listing's three lines; the successful download adds none after them.
        QCOMPARE(m_status,
                 QStringList({QStringLiteral("Authenticating, please wait."),
                              QStringLiteral("Downloading headers for messages, please wait."),
                              QStringLiteral("New messages count: 3")}));
    }

    // With the delete flag off nothing is deleted, and an IMAP4 run sends no STORE.
    void keepOnServer_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::newRow("POP3") << true;
        QTest::newRow("IMAP4") << false;
    }
    void keepOnServer()
    {
        QFETCH(bool, pop);
        // Turns deletion off in both the CITransferToMailBox and the UCITransferToMailBox
        // sections, so neither ticked nor unticked rows are deleted.
        m_settings->writeBool(QStringLiteral("CITransferToMailBox"),
                              QStringLiteral("DeleteFromServer"), false);
        m_settings->writeBool(QStringLiteral("UCITransferToMailBox"),
                              QStringLiteral("DeleteFromServer"), false);
        FakeMailSource source(pop, threeMessages());
        auto run = makeRun(source);
        QCOMPARE(run->listHeaders(), RetrievalRun::Listing::Listed);
        // Message 3 is unticked; with deletion off it is neither stored nor deleted.
        run->rows()[2].ticked = false;
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        run->getAndDelete();
        QVERIFY(source.deleted.isEmpty());
        // Scans every command the run sent and names the offending line if a delete, flag or
        // expunge command shows up.
        for (const QString &line : std::as_const(source.log)) {
            QVERIFY2(!line.startsWith(QLatin1String("DELE")), qPrintable(line));
            QVERIFY2(!line.startsWith(QLatin1String("STORE")), qPrintable(line));
            QVERIFY2(!line.startsWith(QLatin1String("EXPUNGE")), qPrintable(line));
        }
        // The session still ends with the protocol's normal closing command.
        QCOMPARE(source.log.last(), pop ? QStringLiteral("QUIT") : QStringLiteral("LOGOUT"));
        // Only the ticked messages 1 and 2 are stored.
        QCOMPARE(subjects(QStringLiteral("InMBX")).size(), 2);
    }

    // Unticked items to be transferred with no target set go to Trash.
    void uncheckedToTrash()
    {
        // Turns on the transfer for unticked messages; no target mailbox is written, so the run
        // falls back to Trash.
        m_settings->writeBool(QStringLiteral("UCITransferToMailBox"),
                              QStringLiteral("UCTransToMbxChk"), true);
        FakeMailSource source(true, threeMessages());
        auto run = makeRun(source);
        run->listHeaders();
        // Message 1 is the unticked one, so it alone lands in TrashMBX while two and three go to
        // InMBX.
        run->rows()[0].ticked = false;
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        run->getAndDelete();
        QCOMPARE(subjects(QStringLiteral("TrashMBX")), QStringList({QStringLiteral("one")}));
        QCOMPARE(subjects(QStringLiteral("InMBX")),
                 QStringList({QStringLiteral("two"), QStringLiteral("three")}));
    }

    // A failed header fetch leaves that message out; the others keep their
    // own numbers, so no other message is downloaded or deleted in its place.
    void failedHeaderKeepsNumbers()
    {
        FakeMailSource source(true, threeMessages());
        // The fake fails the header fetch for message 2 only.
        source.failHeader = {2};
        auto run = makeRun(source);
        run->listHeaders();
        // The failed message leaves no row, so two rows remain.
        QCOMPARE(run->rows().size(), 2);
        // The second row keeps server number 3 rather than being renumbered by its position, which
        // is why RETR 3 and not RETR 2 follows.
        QCOMPARE(run->rows()[1].number, 3);
        // The count reports the rows actually listed, not the number the server gave.
        QCOMPARE(m_status.last(), QStringLiteral("New messages count: 2"));
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        run->getAndDelete();
        QVERIFY(source.log.contains(QStringLiteral("RETR 3")));
        QVERIFY(!source.log.contains(QStringLiteral("RETR 2")));
        // Message 2 was never listed, so it is neither downloaded nor deleted.
        QCOMPARE(source.deleted, QSet<int>({1, 3}));
        QCOMPARE(subjects(QStringLiteral("InMBX")),
                 QStringList({QStringLiteral("one"), QStringLiteral("three")}));
    }

    // The connection drops while the headers are listed: the listing stops
    // with the error (rows so far stay), and does not pass the missing
    // headers off as a shorter mailbox.
    void connectionDropsWhileListing_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::addColumn<int>("dropAt");
        // dropAt is the zero-based position in the log of the command at which the connection
        // drops: positions 0 to 3 are USER/PASS, STAT, TOP 1 and LIST 1, so 4 is TOP 2.
        QTest::newRow("POP3 at TOP 2") << true << 4;     // USER/PASS, STAT, TOP 1, LIST 1
        // For IMAP4, LOGIN, SELECT and FETCH 1 take positions 0 to 2, so 3 is the header fetch of
        // message 2.
        QTest::newRow("IMAP4 at FETCH 2") << false << 3; // LOGIN, SELECT, FETCH 1
    }
    void connectionDropsWhileListing()
    {
        QFETCH(bool, pop);
        QFETCH(int, dropAt);
        FakeMailSource source(pop, threeMessages());
        source.dropOnCommand = dropAt;
        auto run = makeRun(source);
        // A drop while listing comes out as a thrown Error, not as a Listing value.
        QVERIFY_THROWS_EXCEPTION(Error, run->listHeaders());
        // The row for message 1, listed before the drop, is kept.
        QCOMPARE(run->rows().size(), 1);
        // No count line is written, so the partial list is not reported as a complete, shorter
        // mailbox.
        QVERIFY(!m_status.join(QLatin1Char('\n')).contains(QLatin1String("New messages count")));
        QVERIFY(m_status.join(QLatin1Char('\n'))
                    .contains(QLatin1String("Connection lost: Connection closed by the server.")));
    }

    // A message the server refuses to hand out is neither stored nor deleted.
    void refusedRetrieval()
    {
        FakeMailSource source(true, threeMessages());
        // The fake refuses to hand out message 2.
        source.refuseRetrieve = {2};
        auto run = makeRun(source);
        run->listHeaders();
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        const RetrievalRun::Outcome outcome = run->getAndDelete();
        // The refused message is not deleted, and it is counted once in failed.
        QCOMPARE(source.deleted, QSet<int>({1, 3}));
        QCOMPARE(outcome.failed, 1);
    }

    // A store that fails once and succeeds on the second attempt: no message,
    // and the message is deleted from the server.
    void storeRetrySucceeds()
    {
        FakeMailSource source(true, threeMessages());
        auto run = makeRun(source);
        run->listHeaders();
        // The fault is injected after listing, so only the download's inserts into InMBX are hit;
        // one failure leaves the second attempt to succeed, and no extra dialog is expected.
        StoreFaults::failNextInserts(m_data->database(), QStringLiteral("InMBX"), 1);
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        run->getAndDelete();
        QCOMPARE(source.deleted, QSet<int>({1, 2, 3}));
        QCOMPARE(subjects(QStringLiteral("InMBX")).size(), 3);
    }

    // A store that fails twice: the "Write failed" message; the message stays
    // on the server and the run goes on.
    void storeFailsTwice()
    {
        FakeMailSource source(true, threeMessages());
        auto run = makeRun(source);
        run->listHeaders();
        // Two failures use up both store attempts for message 1, which raises the Write failed
        // message once; messages 2 and 3 store normally.
        StoreFaults::failNextInserts(m_data->database(), QStringLiteral("InMBX"), 2);
        m_dialogs->expectMessage(
            QStringLiteral(
                "Write fail when trying to store the mail in the mailbox! If this problem persist, "
                "you have to switch to a different mailbox, for checking mail!"),
            QStringLiteral("Write failed"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        run->getAndDelete();
        // Message 1, which could not be stored, stays on the server.
        QCOMPARE(source.deleted, QSet<int>({2, 3}));
        QCOMPARE(subjects(QStringLiteral("InMBX")),
                 QStringList({QStringLiteral("two"), QStringLiteral("three")}));
    }

    // A full disk during the store stops the run at once, with one message
    // naming the folder: what was stored stays (and is deleted on the
    // server), the rest stays on the server. IMAP4 fetches one message ahead
    // of the one being stored (it is parsed meanwhile), so the disk fills
    // when message 3 is fetched there; none after it is asked for.
    void diskFullStopsAtOnce_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::newRow("POP3") << true;
        QTest::newRow("IMAP4") << false;
    }
    void diskFullStopsAtOnce()
    {
        QFETCH(bool, pop);
        // A body of 4000 lines of 99 bytes plus a newline, 400,000 bytes in all, for message 2.
        QByteArray big;
        for (int i = 0; i < 4000; ++i)
            big += QByteArray(99, 'x') + "\n";
        FakeMailSource source(pop, {TestMail::plain("one"), TestMail::plain("big", big),
                                    TestMail::plain("three"), TestMail::plain("four")});
        auto run = makeRun(source);
        run->listHeaders();
        // The hook runs before the source handles each command. It fills the disk when message 2
        // is requested in POP3, or when message 3 is requested in IMAP4, where message 2 is being
        // stored while 3 is fetched ahead.
        source.beforeCommand = [&](const QString &command) {
            if (command == QLatin1String(pop ? "RETR 2" : "FETCH 3"))
                StoreFaults::fillDisk(m_data->database());
        };
        // The text names message 2, the one stored message before it, and the temporary directory
        // in native separators.
        const QString text =
            QStringLiteral("The disk is full: message 2 could not be stored in the folder %1. "
                           "Checking mail stopped there: the 1 message(s) stored before are kept, "
                           "and the messages not yet downloaded stay on the server. Please free "
                           "some disk space and check mail again.")
                .arg(QDir::toNativeSeparators(m_dir->path()));
        // The disk-full text is shown as a message box and, as checked at the end, also written
        // once to the status lines.
        m_dialogs->expectMessage(text, QStringLiteral("Write failed"), Dialogs::Icon::Information,
                                 Dialogs::Ok, Dialogs::Ok);
        const RetrievalRun::Outcome outcome = run->getAndDelete();
        // The outcome flags the disk-full stop and counts only message 1 as stored.
        QVERIFY(outcome.diskFull);
        QCOMPARE(outcome.stored, 1);
        QCOMPARE(subjects(QStringLiteral("InMBX")), QStringList({QStringLiteral("one")}));
        QCOMPARE(source.deleted, QSet<int>({1}));
        // Slices the log from the first download command, dropping the listing's commands.
        const QStringList download = source.log.mid(
            source.log.indexOf(pop ? QStringLiteral("RETR 1") : QStringLiteral("FETCH 1")));
        // POP3 sends RETR 2 but no DELE 2 and then quits. IMAP4 fetches up to message 3 but never
        // 4, and flags and expunges only message 1.
        QCOMPARE(download,
                 pop ? QStringList({QStringLiteral("RETR 1"), QStringLiteral("DELE 1"),
                                    QStringLiteral("RETR 2"), QStringLiteral("QUIT")})
                     : QStringList({QStringLiteral("FETCH 1"), QStringLiteral("FETCH 2"),
                                    QStringLiteral("FETCH 3"), QStringLiteral("STORE 1"),
                                    QStringLiteral("EXPUNGE 1"), QStringLiteral("LOGOUT")}));
        QCOMPARE(m_status.count(text), 1);
    }

    // Cancel during the download: the message under way is stored (and
    // deleted), no further one is asked for, and the session ends with QUIT
    // (LOGOUT), so the server carries out the deletions.
    void stopRequested_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::addColumn<QStringList>("download");
        QTest::newRow("POP3") << true
                              << QStringList({QStringLiteral("RETR 1"), QStringLiteral("DELE 1"),
                                              QStringLiteral("RETR 2"), QStringLiteral("DELE 2"),
                                              QStringLiteral("QUIT")});
        QTest::newRow("IMAP4") << false
                               << QStringList({QStringLiteral("FETCH 1"), QStringLiteral("FETCH 2"),
                                               QStringLiteral("STORE 1,2"),
                                               QStringLiteral("EXPUNGE 1,2"),
                                               QStringLiteral("LOGOUT")});
    }
    void stopRequested()
    {
        QFETCH(bool, pop);
        QFETCH(QStringList, download);
        FakeMailSource source(pop, threeMessages());
        auto run = makeRun(source);
        run->listHeaders();
        // Simulates Cancel arriving just before the request for message 2 reaches the server;
        // message 2 is still completed.
        source.beforeCommand = [&](const QString &command) {
            if (command == QLatin1String(pop ? "RETR 2" : "FETCH 2"))
                run->requestStop(); // Cancel pressed while message 2 comes in
        };
        // No dialog is announced, because a stopped run ends without the closing message.
        const RetrievalRun::Outcome outcome = run->getAndDelete(); // no closing message
        QVERIFY(outcome.stopped);
        // Messages 1 and 2 are stored and deleted; message 3 is never requested.
        QCOMPARE(outcome.stored, 2);
        QCOMPARE(source.deleted, QSet<int>({1, 2}));
        // The log from the first download command on must match the row exactly, with QUIT or
        // LOGOUT last.
        QCOMPARE(source.log.mid(source.log.indexOf(download.first())), download);
        QCOMPARE(m_status.last(), QStringLiteral("Stopped: 2 message(s) stored; the messages not "
                                                 "yet downloaded stay on the server."));
    }

    // IMAP4: a refused EXPUNGE is told in the status box; nothing is lost,
    // the run ends as usual.
    void expungeRefused()
    {
        FakeMailSource source(false, threeMessages());
        // The fake rejects EXPUNGE with this reply text, which the status line quotes in
        // parentheses.
        source.refuseExpunge = QStringLiteral("[CANNOT] Mailbox is read-only");
        auto run = makeRun(source);
        run->listHeaders();
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        run->getAndDelete();
        QCOMPARE(subjects(QStringLiteral("InMBX")).size(), 3);
        // The run still flags all three, tries the expunge and logs out.
        QCOMPARE(source.log.mid(source.log.size() - 3),
                 QStringList({QStringLiteral("STORE 1,2,3"), QStringLiteral("EXPUNGE 1,2,3"),
                              QStringLiteral("LOGOUT")}));
        QCOMPARE(m_status.last(),
                 QStringLiteral("The server did not remove the messages marked as deleted "
                                "([CANNOT] Mailbox is read-only); they stay on the server, marked "
                                "as deleted."));
    }

    // A message another program deleted meanwhile, and one past the size
    // limit: nothing stored, nothing deleted, a status line each; the run
    // goes on and ends as usual.
    void skippedMessages_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::newRow("POP3") << true;
        QTest::newRow("IMAP4") << false;
    }
    void skippedMessages()
    {
        QFETCH(bool, pop);
        FakeMailSource source(pop, {TestMail::plain("one"), TestMail::plain("two"),
                                    TestMail::plain("three"), TestMail::plain("four")});
        // Message 2 is over the size limit in both modes; message 3 has vanished only on the IMAP4
        // server.
        source.tooLarge = {2};
        if (!pop)
            source.gone = {3};
        auto run = makeRun(source);
        run->listHeaders();
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        const RetrievalRun::Outcome outcome = run->getAndDelete();
        // POP3 also stores three, inserted at index 1, giving one, three, four in ID order.
        QStringList stored = {QStringLiteral("one"), QStringLiteral("four")};
        if (pop)
            stored.insert(1, QStringLiteral("three"));
        QCOMPARE(subjects(QStringLiteral("InMBX")), stored);
        // Skipped messages are not deleted: 2 in both modes, and 3 as well in IMAP4.
        QCOMPARE(source.deleted, pop ? QSet<int>({1, 3, 4}) : QSet<int>({1, 4}));
        QVERIFY(m_status.contains(QStringLiteral(
            "Message 2 was skipped and stays on the server: The message is larger than 256 MB.")));
        if (!pop)
            QVERIFY(m_status.contains(
                QStringLiteral("Message 3 is no longer on the server (another program deleted "
                               "it): nothing was stored.")));
        QCOMPARE(source.log.last(), pop ? QStringLiteral("QUIT") : QStringLiteral("LOGOUT"));
        // failed counts each skipped message: one in POP3 and two in IMAP4.
        QCOMPARE(outcome.failed, pop ? 1 : 2);
    }

    // The connection drops half-way: what was stored is kept, nothing is
    // deleted on the server (no QUIT, no STORE), and the user is told.
    void connectionDrops_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::addColumn<int>("dropAt");
        // Position 10 follows the eight listing commands and RETR 1 and DELE 1, so message 1 is
        // already stored.
        QTest::newRow("POP3 at RETR 2") << true << 10; // after RETR 1, DELE 1
        // Position 11 is DELE 2, reached after RETR 2 has delivered message 2, so two messages are
        // already stored.
        QTest::newRow("POP3 at DELE 2") << true << 11;
        // Position 6 follows LOGIN, SELECT, three header fetches and FETCH 1.
        QTest::newRow("IMAP4 at FETCH 2") << false << 6;
    }
    void connectionDrops()
    {
        QFETCH(bool, pop);
        QFETCH(int, dropAt);
        FakeMailSource source(pop, threeMessages());
        source.dropOnCommand = dropAt;
        auto run = makeRun(source);
        run->listHeaders();
        // Only the drop at DELE 2 comes after two stores; the other rows report one stored
        // message.
        m_dialogs->expectInformation(
            pop && dropAt == 11
                ? QStringLiteral("The connection to the server was lost. The 2 message(s) stored "
                                 "before that are kept; nothing was deleted on the server, so they "
                                 "will be listed again next time.")
                : QStringLiteral("The connection to the server was lost. The 1 message(s) stored "
                                 "before that are kept; nothing was deleted on the server, so they "
                                 "will be listed again next time."));
        const RetrievalRun::Outcome outcome = run->getAndDelete();
        QVERIFY(outcome.connectionLost);
        // deleted stays empty even where DELE 1 was sent, since no QUIT followed to make it take
        // effect.
        QVERIFY(source.deleted.isEmpty());
        QVERIFY(!source.log.contains(QStringLiteral("QUIT")));
        QVERIFY(!source.log.join(QLatin1Char(' ')).contains(QLatin1String("STORE")));
        // QStringList::startsWith checks that the first stored subject is one.
        QVERIFY(subjects(QStringLiteral("InMBX")).startsWith(QStringLiteral("one")));
        QVERIFY(m_status.join(QLatin1Char('\n'))
                    .contains(QLatin1String("Connection lost: Connection closed by the server.")));
    }

    void connectFailures_data()
    {
        // true makes the fake refuse the connection itself; false lets it connect and then refuse
        // the login.
        QTest::addColumn<bool>("beforeConnected");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreachable")
            << true << QStringLiteral("Can't connect to server, please check your connection.");
        QTest::newRow("wrong password")
            << false << QStringLiteral("An error occured: [AUTH] Authentication failed.");
    }
    void connectFailures()
    {
        QFETCH(bool, beforeConnected);
        QFETCH(QString, message);
        FakeMailSource source(true, threeMessages());
        source.refuseConnection = beforeConnected;
        // Set in both rows but reached only in the wrong password row. The reply's surrounding
        // blanks are trimmed in the message shown.
        source.refuseLogin = QStringLiteral(" [AUTH] Authentication failed.  ");
        auto run = makeRun(source);
        m_dialogs->expectInformation(message);
        // Both failures return ConnectFailed rather than throwing, and the same text goes to the
        // dialog and the last status line.
        QCOMPARE(run->listHeaders(), RetrievalRun::Listing::ConnectFailed);
        QCOMPARE(m_status.last(), message);
        QVERIFY(!run->stageMark());
        // After a failed connect the run leaves no stage mark and the source is not connected.
        QVERIFY(!source.isConnected());
    }

    void selectRefused()
    {
        // IMAP4 source, since only IMAP4 has a SELECT to refuse.
        FakeMailSource source(false, threeMessages());
        source.refuseSelect = true;
        auto run = makeRun(source);
        m_dialogs->expectMessage(QStringLiteral("Error selecting INBOX"),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::None,
                                 Dialogs::Ok, Dialogs::Ok);
        // A refused SELECT is its own listing result and leaves no rows.
        QCOMPARE(run->listHeaders(), RetrievalRun::Listing::SelectRefused);
        QVERIFY(run->rows().isEmpty());
    }

    void noMessages()
    {
        // A POP3 source given no messages.
        FakeMailSource source(true);
        auto run = makeRun(source);
        m_dialogs->expectInformation(QStringLiteral("No new messages"));
        QCOMPARE(run->listHeaders(), RetrievalRun::Listing::NoMessages);
        QCOMPARE(m_status.last(), QStringLiteral("No new messages."));
        // The session stays open after listing; close is what sends QUIT.
        QVERIFY(source.isConnected()); // stays open until the dialog closes
        run->close();
        QCOMPARE(source.log.last(), QStringLiteral("QUIT"));
    }

    void skippedAttachmentsMessage()
    {
        // A skip list of one file type, held under key 0 with extension exe.
        m_settings->writeInteger(QStringLiteral("SkipAttachments"), QStringLiteral("FileTypeCount"),
                                 1);
        m_settings->writeString(QStringLiteral("SkipAttachments"), QStringLiteral("0"),
                                QStringLiteral("exe"));
        FakeMailSource source(true, {TestMail::withAttachments("x", "x", {{"run.exe", "MZ"}})});
        auto run = makeRun(source);
        run->listHeaders();
        // When an attachment was skipped, the closing dialog gets this longer text.
        m_dialogs->expectInformation(QStringLiteral(
            "Operation complete! Please note that some attachments were skipped based on rules in "
            "Edit->Options dialogbox. See status part of check mail window for more information."));
        run->getAndDelete();
        // Each skipped attachment gets its own status line naming the file.
        QVERIFY(m_status.contains(QStringLiteral("Skip attachment: run.exe")));
    }

    // The run connects again when the connection was closed after listing.
    void reconnectsForDownload()
    {
        // IMAP4 source; listing leaves the connection open.
        FakeMailSource source(false, threeMessages());
        auto run = makeRun(source);
        run->listHeaders();
        // Dropping the connection and clearing the log leaves only the download session's commands
        // to check.
        source.disconnect();
        source.log.clear();
        m_dialogs->expectInformation(QStringLiteral("Operation complete"));
        run->getAndDelete();
        // The run logs in and selects again before it fetches the first ticked message.
        QCOMPARE(source.log.mid(0, 3),
                 QStringList({QStringLiteral("LOGIN"), QStringLiteral("SELECT"),
                              QStringLiteral("FETCH 1")}));
    }

    // The connection was lost after listing and another client removed a
    // message meanwhile: the numbers no longer name the listed messages, so
    // nothing is downloaded or deleted by them.
    void mailboxChangedBeforeDownload_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::newRow("POP3") << true;
        QTest::newRow("IMAP4") << false;
    }
    void mailboxChangedBeforeDownload()
    {
        QFETCH(bool, pop);
        FakeMailSource source(pop, threeMessages());
        auto run = makeRun(source);
        run->listHeaders();
        // The unticked row would normally get a delete without download, which makes a wrong
        // delete possible if numbers shifted.
        run->rows()[1].ticked = false; // deleted without download by default
        source.disconnect();
        // With the connection closed, removing the first message shifts every later message's
        // number down by one.
        source.messages.removeFirst();
        // The run throws instead of acting on numbers that now name other messages.
        QVERIFY_THROWS_EXCEPTION(Error, run->getAndDelete());
        // Nothing is stored and no DELE is sent for any message.
        QVERIFY(source.deleted.isEmpty());
        QVERIFY(subjects(QStringLiteral("InMBX")).isEmpty());
        QVERIFY(!source.log.join(QLatin1Char(' ')).contains(QLatin1String("DELE")));
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 bytes");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 bytes");
        // Sizes below 1024 are shown in bytes; from 1024 up they are shown in whole kb, truncated.
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1 kb");
        // 2047 / 1024 is about 2.0 but truncates to 1.
        QTest::newRow("2047") << qint64(2047) << QStringLiteral("1 kb");
        // 9999 / 1024 is 9.76, shown as 9 kb.
        QTest::newRow("imap") << qint64(9999) << QStringLiteral("9 kb");
        // -1 is below 1024, so it goes through the bytes branch unchanged.
        QTest::newRow("unknown") << qint64(-1) << QStringLiteral("-1 bytes");
    }
    void sizeTexts()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(HeaderRow::sizeText(size), text);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstRetrievalRun)
#include "tst_retrievalrun.moc"
