// The store's health in the main window: "Repair message store..", the check
// after an unclean end, the read-only title and the settings file report.
#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "store/Database.h"
#include "store/RunMarker.h"
#include "store/TDataForm.h"
#include "store/ui/StoreHealthController.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace bf;

namespace
{

// Fills a mailbox with count messages, closes the store and overwrites the
// fifth leaf page of its table; returns the number of messages on it (and the
// page's number in *damaged).
int damageMailbox(MessageStoreFixture &store, const QString &mailbox, int count,
                  qint64 *damaged = nullptr)
{
    {
        // Inserting all rows in one transaction commits every one of the count messages before the
        // store is closed and its file is patched.
        Database &db = store.data().database();
        Transaction t(db);
        Statement msg(db, QStringLiteral("INSERT INTO ") + mailbox +
                              QStringLiteral("MBX (READ, Hdrs, Msg) VALUES (1, ?1, ?2)"));
        for (int i = 1; i <= count; ++i)
            msg.bind(1, QStringLiteral("From: a@x\r\nSubject: s%1\r\n").arg(i))
                .bind(2, QString(400, QLatin1Char('m')))
                .exec();
        t.commit();
    }
    // The path is read while the store is still open, and the store is then closed, so the page is
    // overwritten in a file that no open store is using.
    const QString path = store.data().databasePath();
    store.data().closeStore();
    Database db;
    // A separate read-only connection, opened with MustExist, finds the page to damage without
    // changing the file.
    db.open(path, Database::OpenMode::MustExist, Database::Access::ReadOnly);
    // OFFSET 4 skips the first four leaf pages of the mailbox table in page order and picks the
    // fifth. If there are fewer leaves, step finds no row and the function returns -1.
    Statement st(db, QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = ?1 AND "
                                    "pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 4"));
    st.bind(1, mailbox + QStringLiteral("MBX"));
    if (!st.step())
        return -1;
    const qint64 page = st.integer(0);
    // ncell is the number of rows on that leaf. Those rows become unreadable once the page is
    // overwritten, so callers treat this count as the number of messages lost.
    const int cells = int(st.integer(1));
    if (damaged)
        *damaged = page;
    // The reading connection is closed before the file is opened for writing.
    db.close();
    QFile f(path);
    // Pages are numbered from 1, so page n starts at byte (n - 1) * 4096; page 7 starts at 24576.
    // A failed open or seek also returns -1, which every caller's "> 0" check rejects.
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * 4096))
        return -1;
    // The whole page is filled with one byte value. QFile flushes and closes when f goes out of
    // scope on return.
    f.write(QByteArray(4096, '\x55'));
    return cells;
}

} // namespace

class TstStoreHealthController : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // The session is given *m_dialogs, so the dialogs must outlive it; cleanup resets the session
    // first.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;

    // The session opens dialogs while it starts, so any dialog expected during start-up must be
    // scripted before this is called.
    void start()
    {
        m_session = ProgramSession::start(m_store->folder(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
    }
    TMainForm &main() { return m_session->mainForm(); }
    // The controller is found by type among the main form's children on every call, so a new
    // session yields its own controller.
    StoreHealthController *controller() { return main().findChild<StoreHealthController *>(); }
    QString path() { return m_store->data().databasePath(); }

private slots:
    // Qt runs init before each test function, so every test gets a fresh store folder and an empty
    // dialog script.
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    // Resetting m_dialogs runs ScriptedDialogs' destructor, which fails the test if any scripted
    // answer is still unused.
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_store.reset();
    }

    void repairIsInTheFileMenuAfterRestore()
    {
        start();
        const QList<QAction *> items =
            main().findChild<QMenu *>(QStringLiteral("fileMenu"))->actions();
        // indexOf gives -1 when the action is missing, and the check on the next line catches that
        // before at(restore + 1) is reached.
        const qsizetype restore = items.indexOf(main().action(MainAction::RestoreBackup));
        QVERIFY(restore >= 0);
        QCOMPARE(items.at(restore + 1)->text(), QStringLiteral("Repair message store.."));
        QVERIFY(!main().windowTitle().contains(QStringLiteral("read-only")));
        // The fixture creates no run marker, so start finds a clean previous run and begins no
        // check.
        QVERIFY(!controller()->checking()); // the last run ended cleanly
    }

    void repairFromTheMenu()
    {
        // 150 messages with 400-character bodies fill more than five leaf pages, and lost counts
        // the rows on the fifth one.
        const int lost = damageMailbox(*m_store, QStringLiteral("In"), 150);
        QVERIFY(lost > 0);
        // Listing In at the first show meets the damage.
        m_dialogs->expectError(
            Database::damagedMessage(path(), QStringLiteral("database disk image is malformed"),
                                     false),
            applicationTitle());
        // Listing In at the first show meets the damage, so the error above is scripted before
        // start.
        start();
        QVERIFY(m_session->data().database().damaged());

        m_dialogs->expectQuestion(
            QStringLiteral(
                "Repair the message store? Every message that can still be read is copied "
                "into a new store, which takes the place of the old one. The old file is "
                "kept beside it as \"bfMail.mdb.damaged-<date>\". The mailbox windows are "
                "closed first."),
            true);
        // The kept file is the store path plus ".damaged-" and today's date in ISO form, so the
        // test only holds when the repair runs on the same day.
        const QString kept =
            path() + QStringLiteral(".damaged-") + QDate::currentDate().toString(Qt::ISODate);
        // Only InMBX loses rows. With lost = 12 its line reads "InMBX: 138 rows saved, 12 rows
        // lost". mid(1) skips fixedTables' first entry because the InMBX line is already built
        // here.
        QStringList lines{
            QStringLiteral("InMBX: %1 rows saved, %2 rows lost").arg(150 - lost).arg(lost)};
        for (const QString &t : TDataForm::fixedTables().mid(1))
            lines.append(t + QStringLiteral(": 0 rows saved, 0 rows lost"));
        m_dialogs->expectInformation(
            QStringLiteral(
                "The message store was repaired.\n\n%1\n\nThe damaged store was kept as %2.")
                .arg(lines.join(QLatin1Char('\n')), kept));
        // The question and the information dialog are both answered while trigger runs, so allUsed
        // can be checked right after it.
        controller()->repairAction()->trigger();
        QVERIFY(m_dialogs->allUsed());
        QVERIFY(QFile::exists(kept));
        QVERIFY(!m_session->data().database().damaged());
        // The mailbox windows were closed for the repair. Afterwards one child is open again, and
        // the active mailbox lists exactly the rows that were saved.
        QCOMPARE(main().childCount(), 1);
        QCOMPARE(main().activeMailboxWindow()->messageCount(), 150 - lost);
        // The repaired store takes writes.
        Table &book = m_session->data().AdrBookTbl;
        book.insert();
        book.setString(QStringLiteral("Name"), QStringLiteral("Ann"));
        book.post();
    }

    void repairAnsweredNoChangesNothing()
    {
        start();
        m_dialogs->expectQuestion(
            QStringLiteral(
                "Repair the message store? Every message that can still be read is copied "
                "into a new store, which takes the place of the old one. The old file is "
                "kept beside it as \"bfMail.mdb.damaged-<date>\". The mailbox windows are "
                "closed first."),
            false);
        controller()->repairAction()->trigger();
        QCOMPARE(main().childCount(), 1);
        // When the answer is No, no ".damaged-" copy appears in the program folder.
        QVERIFY(
            QDir(m_store->folder()).entryList({QStringLiteral("bfMail.mdb.damaged-*")}).isEmpty());
    }

    void checkAfterAnUncleanEnd_data()
    {
        QTest::addColumn<bool>("damage");
        QTest::newRow("sound store: nothing is said") << false;
        QTest::newRow("damaged store: told, writing stopped") << true;
    }

    void checkAfterAnUncleanEnd()
    {
        QFETCH(bool, damage);
        qint64 page = 0;
        if (damage)
            QVERIFY(damageMailbox(*m_store, QStringLiteral("Sent"), 150, &page) > 0);
        // An empty marker file left beside the store makes start treat the last run as killed, and
        // that starts the check.
        QFile(RunMarker::markerPath(path())).open(QIODevice::WriteOnly); // the last run was killed
        // The page number in the text is the one damageMailbox overwrote in the Sent table.
        if (damage)
            m_dialogs->expectMessage(
                QStringLiteral(
                    "The program did not end cleanly the last time, and a check of the "
                    "message store found damage: %1 (Page %2: btreeInitPage() returns "
                    "error code 11). Nothing more is written to it until it is repaired. "
                    "To repair it, choose \"Repair message store..\" in the File menu, "
                    "or run: %3")
                    .arg(path())
                    .arg(page)
                    .arg(Database::repairCommand(m_store->folder())),
                applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
        start();
        // finishCheck completes the check begun at start, so its result and any message are
        // settled before the checks below.
        controller()->finishCheck();
        QVERIFY(m_dialogs->allUsed());
        QCOMPARE(m_session->data().database().damaged(), damage);
        QVERIFY(!controller()->checking());
        QVERIFY(QFile::exists(RunMarker::markerPath(path()))); // this run is on
        // Ending the session removes the marker, which is how a clean end is recorded.
        m_session.reset();
        QVERIFY(!QFile::exists(RunMarker::markerPath(path()))); // and ended cleanly
    }

    void storeThatCannotBeOpenedIsRepairedAtStart_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("repaired") << true;
        QTest::newRow("left as it is") << false;
    }

    void storeThatCannotBeOpenedIsRepairedAtStart()
    {
        QFETCH(bool, yes);
        const QString folder = m_store->folder();
        // The store is closed before its file is truncated and refilled.
        m_store->data().closeStore();
        {
            // The file is replaced by 8192 bytes of 'x', so it cannot be opened as a database at
            // all.
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(8192, 'x'));
        }
        m_dialogs->expectMessage(
            Database::damagedMessage(path(), QStringLiteral("file is not a database"), false) +
                QStringLiteral("\n\nRepair the message store now?"),
            applicationTitle(), Dialogs::Icon::Error, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No,
            yes ? Dialogs::Yes : Dialogs::No);
        if (!yes) {
            // When the repair is declined, start returns no session and leaves the file untouched
            // at 8192 bytes.
            QVERIFY(!ProgramSession::start(folder, *m_dialogs));
            QCOMPARE(QFileInfo(path()).size(), 8192);
            return;
        }
        // Nothing in the file could be read, so every fixed table, the first one included, reports
        // that.
        QStringList lines;
        for (const QString &t : TDataForm::fixedTables())
            lines.append(t + QStringLiteral(": nothing could be read"));
        m_dialogs->expectInformation(
            QStringLiteral(
                "The message store was repaired.\n\n%1\n\nThe damaged store was kept as %2.")
                .arg(lines.join(QLatin1Char('\n')),
                     path() + QStringLiteral(".damaged-") +
                         QDate::currentDate().toString(Qt::ISODate)));
        // This time the repair runs inside start, and the session then opens the new store.
        start();
        QVERIFY(!m_session->data().database().damaged());
    }

    void readOnlyStoreSaysSoInTheTitle()
    {
        // A read-only TDataForm is enough to build the form; no session is started.
        TDataForm data(m_store->folder(), Database::Access::ReadOnly);
        TMainForm form(data, *m_dialogs);
        QCOMPARE(form.windowTitle(), QStringLiteral("Brightfern Mail v2.0 (read-only)"));
    }

    void garbageSettingsFileIsReported()
    {
        const QString ini = QDir(m_store->folder()).filePath(QStringLiteral("MailClient.ini"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The explicit length of 10 keeps the leading NUL, 1 and 2 bytes, which a constructor
            // reading a C string would stop at.
            f.write(QByteArray("\0\1\2garbage", 10));
        }
        m_dialogs->expectError(
            QStringLiteral("The settings file %1 is not a settings file: it holds binary data.")
                .arg(ini),
            applicationTitle());
        start();
        // QTRY_VERIFY keeps running the event loop until the report is shown, since it may come
        // after start returns.
        QTRY_VERIFY(m_dialogs->allUsed());
    }
};

QTEST_MAIN(TstStoreHealthController)
#include "tst_storehealthcontroller.moc"
