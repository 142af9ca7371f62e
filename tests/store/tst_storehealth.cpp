// The store's health: damage found and refused for writing, the repair, the
// check, empty and read-only stores, and storage errors that name the file.
#include "FileSizeCap.h"
#include "ScriptedDialogs.h"

#include "common/Error.h"
#include "reading/MessageListLoader.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/MessageOperations.h"
#include "store/RunMarker.h"
#include "store/StoreCheck.h"
#include "store/StoreRepair.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace bf;

namespace
{

const QString In = QStringLiteral("In");

// Each message's number is built into its headers, so after a repair every row can be checked
// against its ID. The IDs of a fresh store run 1 to count in insert order.
QString hdrs(int n)
{
    return QStringLiteral("From: a@x\r\nSubject: message %1\r\n").arg(n);
}
// The body is the number, a blank and `size` copies of 'b'. For example, body(7, 3) gives "7 bbb".
QString body(int n, int size)
{
    return QStringLiteral("%1 ").arg(n) + QString(size, QLatin1Char('b'));
}

// A store of count messages in In (each with a body of bodySize characters)
// and two address-book entries, closed and with its log copied into the file.
void makeStore(const QString &folder, int count, int bodySize)
{
    TDataForm data(folder);
    Database &db = data.database();
    // All rows go in under one transaction. It is committed before the form is destroyed, and one
    // statement is re-bound for each row.
    Transaction t(db);
    Statement msg(
        db, QStringLiteral("INSERT INTO InMBX (READ, Hdrs, Msg, HasAttc) VALUES (1, ?1, ?2, 0)"));
    for (int i = 1; i <= count; ++i)
        msg.bind(1, hdrs(i)).bind(2, body(i, bodySize)).exec();
    Statement adr(db, QStringLiteral("INSERT INTO AdressB (Name, Email) VALUES (?1, ?2)"));
    adr.bind(1, QStringLiteral("Ann")).bind(2, QStringLiteral("ann@x.org")).exec();
    adr.bind(1, QStringLiteral("Bob")).bind(2, QStringLiteral("bob@x.org")).exec();
    t.commit();
}

struct Page {
    // The page number counts from 1, as the engine counts pages.
    qint64 number = 0;
    // The number of cells on the page, which is how many rows a leaf page holds. The repair tests
    // use it to work out how many rows are lost.
    int cells = 0;
};

// The pages of a table of the store, of one kind ("leaf", "internal",
// "overflow"), as the engine's page statistics list them. The first page of
// each chain of overflow pages is the one whose damage the engine sees: the
// last page of a chain is read without a look at its link.
QList<Page> pages(const QString &path, const QString &table, const QString &kind)
{
    Database db;
    db.open(path, Database::OpenMode::MustExist, Database::Access::ReadOnly);
    // dbstat is the engine's page-statistics table. A path with '+' marks an overflow page, and
    // keeping only those ending "+000000" keeps the first page of each chain. Pages without '+'
    // are the table's tree pages. Sorting by page number makes an index such as 5 pick a page by
    // its place in the file.
    Statement st(
        db, QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = ?1 AND pagetype = ?2 "
                           "AND (path NOT LIKE '%+%' OR path LIKE '%+000000') ORDER BY pageno"));
    st.bind(1, table).bind(2, kind);
    QList<Page> list;
    while (st.step())
        list.append({st.integer(0), int(st.integer(1))});
    return list;
}

// Overwrites one page of the file with garbage, as a failing disk might.
void damagePage(const QString &path, qint64 page)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // This assumes pages of 4096 bytes, so page n starts at byte (n - 1) * 4096. For example, page
    // 3 starts at byte 8192.
    QVERIFY(f.seek((page - 1) * 4096));
    QVERIFY(f.write(QByteArray(4096, '\x55')) == 4096);
}

// A file that cannot be opened gives an empty array, so a missing file compares as empty.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only plain files whose names match the wildcard are returned, as bare names sorted by name.
QStringList filesLike(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

QString storePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("bfMail.mdb"));
}

} // namespace

class TstStoreHealth : public QObject
{
    Q_OBJECT
private slots:
    void damageIsReportedAndStopsWriting()
    {
        QTemporaryDir dir;
        makeStore(dir.path(), 300, 400);
        // The store holds 300 messages of a little over 400 characters each, and the sixth leaf
        // page of InMBX is overwritten.
        damagePage(storePath(dir.path()),
                   pages(storePath(dir.path()), QStringLiteral("InMBX"), QStringLiteral("leaf"))
                       .at(5)
                       .number);
        TDataForm data(dir.path());
        // The address book is on sound pages: reading it still works.
        data.AdrBookTbl.first();
        QCOMPARE(data.AdrBookTbl.asString(QStringLiteral("Name")), QStringLiteral("Ann"));
        // Opening the store and reading sound pages does not flag it. The damage is only noticed
        // when a read reaches the bad page.
        QVERIFY(!data.database().damaged());
        try {
            MessageListLoader::load(data, In);
            QFAIL("listing a damaged mailbox succeeded");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The message store is damaged: ") +
                                            storePath(dir.path())),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("read failure")), qPrintable(e.message()));
            // The message ends with the repair command for this folder, so the user can run it as
            // written.
            QVERIFY2(e.message().endsWith(QStringLiteral("bfmail-tool repair ") + dir.path()),
                     qPrintable(e.message()));
        }
        // From here on the database counts as damaged, so writes are refused on every table.
        QVERIFY(data.database().damaged());
        // Now nothing is written, not even to sound tables.
        try {
            data.AdrBookTbl.setString(QStringLiteral("Name"), QStringLiteral("Cid"));
            data.AdrBookTbl.post();
            QFAIL("a write into a damaged store succeeded");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The message store is damaged: ")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("write failure")),
                     qPrintable(e.message()));
        }
        // cancel drops the edit the refused post left pending.
        data.AdrBookTbl.cancel();
        // A quick check of the file now reports it as unsound.
        QVERIFY(!StoreCheck::run(storePath(dir.path()), StoreCheck::Depth::Quick).sound());
    }

    void damageIsRememberedUntilTheStoreIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = storePath(dir.path());
        makeStore(dir.path(), 3, 10);
        // recordDamage marks this path as damaged without any page being harmed. A later TDataForm
        // on the same folder starts out damaged, refuses writes with the exact damaged message,
        // and still lists all 3 messages.
        Database::recordDamage(path, QStringLiteral("database disk image is malformed"));
        {
            TDataForm data(dir.path()); // a later run
            QVERIFY(data.database().damaged());
            try {
                Statement(data.database(), QStringLiteral("DELETE FROM InMBX")).exec();
                QFAIL("a store known to be damaged took a write");
            } catch (const Error &e) {
                QCOMPARE(e.message(),
                         Database::damagedMessage(
                             path, QStringLiteral("database disk image is malformed"), true));
            }
            QCOMPARE(MessageListLoader::load(data, In).size(), 3);
        }
        // A store put in place since (a restored backup) is another file.
        QTemporaryDir other;
        // The sound replacement is built in another folder and then renamed over the store's path.
        makeStore(other.path(), 1, 10);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(storePath(other.path()), path));
        TDataForm data(dir.path());
        // The new file at the same path is not seen as damaged.
        QVERIFY(!data.database().damaged());
    }

    // The rows damage the sixth page, the first page or the last page of InMBX, or the fourth
    // first-overflow page when bodies run to 9000 characters. The index -1 counts from the end of
    // the list.
    void repairKeepsTheReadableRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("bodySize");
        QTest::newRow("a leaf in the middle") << QStringLiteral("leaf") << 5 << 400;
        QTest::newRow("the first leaf") << QStringLiteral("leaf") << 0 << 400;
        QTest::newRow("the last leaf") << QStringLiteral("leaf") << -1 << 400;
        QTest::newRow("an overflow page of a long message")
            << QStringLiteral("overflow") << 3 << 9000;
    }

    void repairKeepsTheReadableRows()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(int, bodySize);
        QTemporaryDir dir;
        const QString path = storePath(dir.path());
        // Long bodies need far more pages per message, so 40 messages are enough. The list must
        // hold more than 6 pages so that index 5 exists; with 10 pages, index -1 picks entry 9.
        const int count = bodySize > 4000 ? 40 : 300;
        makeStore(dir.path(), count, bodySize);
        const QList<Page> list = pages(path, QStringLiteral("InMBX"), kind);
        QVERIFY(list.size() > 6);
        const Page page = list.at(index < 0 ? list.size() + index : index);
        damagePage(path, page.number);
        // The damaged bytes are captured before the repair, to compare them later with the copy it
        // keeps.
        const QByteArray damaged = contents(path);

        StoreRepair repair(dir.path());
        // A fixed date makes the name of the kept copy predictable: ".damaged-2024-05-01".
        repair.setDate(QDate(2024, 5, 1));
        QStringList progress;
        // The callback keeps one line per table, taken from the first call for that table, in the
        // form "i/n table".
        repair.setProgress([&](int i, int n, const QString &table) {
            if (progress.isEmpty() || !progress.last().endsWith(table))
                progress.append(QStringLiteral("%1/%2 %3").arg(i).arg(n).arg(table));
        });
        const StoreRepair::Report report = repair.run();

        // The first line, "0/9 InMBX", shows that nine tables are repaired and that In comes
        // first.
        QCOMPARE(progress.first(), QStringLiteral("0/9 InMBX"));
        QCOMPARE(report.tables.size(), 9);
        QCOMPARE(report.damagedCopy, path + QStringLiteral(".damaged-2024-05-01"));
        QCOMPARE(contents(report.damagedCopy), damaged); // kept, and never written
        // No working files are left behind, and the damage marker is gone once the repair
        // finishes.
        QVERIFY(filesLike(dir.path(), QStringLiteral("*.repairing*")).isEmpty());
        QVERIFY(!QFile::exists(Database::damageMarkerPath(path)));
        const StoreRepair::TableResult &in = report.tables.first();
        QCOMPARE(in.table, QStringLiteral("InMBX"));
        if (kind == QLatin1String("overflow")) {
            // One long message lost a piece of its body: it is kept with its
            // headers.
            QCOMPARE(in.line(),
                     QStringLiteral("InMBX: %1 rows saved (1 incomplete), 0 rows lost").arg(count));
        } else if (index < 0) {
            // Damage to the last leaf loses the rows after the last one read, and the report gives
            // no count for them. For example, with 300 messages and 12 cells on the page, the line
            // reads "288 rows saved, 0 rows lost, and every row after 288".
            QCOMPARE(in.line(),
                     QStringLiteral("InMBX: %1 rows saved, 0 rows lost, and every row after %1")
                         .arg(count - page.cells));
        } else {
            // Losing a middle or first leaf loses exactly the rows on that page. With 300 messages
            // and 12 cells, the line reads "288 rows saved, 12 rows lost".
            QCOMPARE(in.line(), QStringLiteral("InMBX: %1 rows saved, %2 rows lost")
                                    .arg(count - page.cells)
                                    .arg(page.cells));
        }
        // The address book is the ninth table, and both of its entries survive.
        QCOMPARE(report.tables.at(8).line(), QStringLiteral("AdressB: 2 rows saved, 0 rows lost"));

        QVERIFY(StoreCheck::run(path, StoreCheck::Depth::Full).sound());
        TDataForm data(dir.path());
        const QList<MessageListRow> rows = MessageListLoader::load(data, In);
        // The listing shows as many messages as the report says were saved.
        QCOMPARE(rows.size(), in.saved);
        // The messages kept are the very rows, with their IDs.
        Statement st(data.database(),
                     QStringLiteral("SELECT ID, Hdrs, Msg FROM InMBX ORDER BY ID"));
        // Every saved row must keep its headers under its own ID. Only rows whose body also
        // matches count as complete, and that count must equal saved minus incomplete.
        int complete = 0;
        while (st.step()) {
            const int id = int(st.integer(0));
            QCOMPARE(st.text(1), hdrs(id));
            if (st.text(2) == body(id, bodySize))
                ++complete;
        }
        QCOMPARE(complete, int(in.saved - in.incomplete));
        // The new store takes writes again.
        data.AdrBookTbl.insert();
        data.AdrBookTbl.setString(QStringLiteral("Name"), QStringLiteral("Cid"));
        data.AdrBookTbl.post();
    }

    void repairKeepsCustomMailboxes()
    {
        QTemporaryDir dir;
        {
            TDataForm data(dir.path());
            QVERIFY(data.generalADOCommand.createMailboxTable(QStringLiteral("Work")));
            // A custom mailbox needs both its table and its entry in CustMailbox. The repair then
            // handles it as a tenth table and reports it last.
            Statement(data.database(),
                      QStringLiteral("INSERT INTO WorkMBX (Hdrs, Msg) VALUES ('h', 'm')"))
                .exec();
            Statement(data.database(),
                      QStringLiteral("INSERT INTO CustMailbox (MailBoxName) VALUES ('Work')"))
                .exec();
        }
        const StoreRepair::Report report = StoreRepair(dir.path()).run();
        QCOMPARE(report.tables.size(), 10);
        QCOMPARE(report.tables.last().line(), QStringLiteral("WorkMBX: 1 row saved, 0 rows lost"));
        TDataForm data(dir.path());
        Statement st(data.database(), QStringLiteral("SELECT Hdrs, Msg FROM WorkMBX"));
        QVERIFY(st.step());
        // Column 1 is Msg, since Hdrs is column 0.
        QCOMPARE(st.text(1), QStringLiteral("m"));
    }

    void repairOfAFileThatIsNoStore()
    {
        QTemporaryDir dir;
        {
            QFile f(storePath(dir.path()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8192 bytes of 'x' fill the place of the store, so opening it fails with the damaged
            // message.
            f.write(QByteArray(8192, 'x'));
        }
        try {
            TDataForm data(dir.path());
            QFAIL("a file that is no store was opened");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The message store is damaged: ")),
                     qPrintable(e.message()));
        }
        const StoreCheck::Result check =
            StoreCheck::run(storePath(dir.path()), StoreCheck::Depth::Full);
        // A full check of this file completes and finds exactly one problem.
        QVERIFY(check.completed);
        QCOMPARE(check.problems.size(), 1);
        const StoreRepair::Report report = StoreRepair(dir.path()).run();
        // Nothing could be read from InMBX. The original bytes are kept in the damaged copy, and
        // the folder gets a new, empty and sound store.
        QCOMPARE(report.tables.first().line(), QStringLiteral("InMBX: nothing could be read"));
        QCOMPARE(contents(report.damagedCopy), QByteArray(8192, 'x'));
        TDataForm data(dir.path()); // a sound, empty store
        QCOMPARE(MessageListLoader::load(data, In).size(), 0);
    }

    void emptyFileIsTreatedAsNoStore()
    {
        QTemporaryDir dir;
        // The QFile lives only for this statement: opening it for writing creates a 0-byte file,
        // and it is closed at once.
        QFile(storePath(dir.path())).open(QIODevice::WriteOnly);
        {
            TDataForm data(dir.path());
            QVERIFY(data.database().tableExists(QStringLiteral("InMBX")));
        }
        // Opening the store sets the empty file aside under a "bfMail.mdb.empty-" name, still 0
        // bytes, and makes a full new store in its place.
        const QStringList aside = filesLike(dir.path(), QStringLiteral("bfMail.mdb.empty-*"));
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo(QDir(dir.path()).filePath(aside.first())).size(), 0);
        QVERIFY(StoreCheck::run(storePath(dir.path()), StoreCheck::Depth::Full).sound());
    }

    void emptyFileOfAReadOnlyStoreIsLeftAlone()
    {
        QTemporaryDir dir;
        QFile(storePath(dir.path())).open(QIODevice::WriteOnly);
        try {
            // Read-only access cannot replace the empty file, so opening is refused with the exact
            // message.
            TDataForm data(dir.path(), Database::Access::ReadOnly);
            QFAIL("an empty read-only store was opened");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("The message store %1 is empty (0 bytes), and it cannot be "
                                    "replaced by a new one since it is read-only.")
                         .arg(storePath(dir.path())));
        }
        // Afterwards the folder holds only the original file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("bfMail.mdb")});
    }

    // A program folder that does not exist is named as such, and not made.
    void missingFolderIsNamed()
    {
        // This path lies inside a real temporary folder, but the folder it names was never made.
        QTemporaryDir dir;
        const QString missing = QDir(dir.path()).filePath(QStringLiteral("no-such-folder"));
        try {
            TDataForm data(missing);
            QFAIL("a store was made in a folder that does not exist");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Cannot create the message store %1: the folder %2 does not "
                                    "exist.")
                         .arg(storePath(missing), QDir::toNativeSeparators(missing)));
        }
        // The folder must still not exist after the failed open.
        QVERIFY(!QFileInfo::exists(missing));
    }

    void failedCreationLeavesNothingBehind()
    {
        QTemporaryDir dir;
        try {
            // The cap allows only 2048 bytes, far less than a store needs, so building the store
            // fails. The cap ends when the try block is left, before the catch runs.
            FileSizeCap cap(2048);
            QVERIFY(cap.active());
            TDataForm data(dir.path());
            QFAIL("a store was made past the file size cap");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot create the message store ") +
                                            storePath(dir.path())),
                     qPrintable(e.message()));
            // The message names "bfMail.mdb.new" as well as the store.
            QVERIFY2(e.message().contains(QStringLiteral("bfMail.mdb.new")),
                     qPrintable(e.message()));
        }
        // Even hidden files are counted, and none is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void fullDiskNamesTheFile()
    {
        QTemporaryDir dir;
        makeStore(dir.path(), 1, 10);
        TDataForm data(dir.path());
        const QString big(300000, QLatin1Char('z'));
        try {
            // The cap allows the store's current size plus 64 KiB, which a 300000-character
            // message cannot fit into.
            FileSizeCap cap(QFileInfo(storePath(dir.path())).size() + 65536);
            QVERIFY(cap.active());
            Statement st(data.database(),
                         QStringLiteral("INSERT INTO InMBX (Hdrs, Msg) VALUES ('h', ?1)"));
            st.bind(1, big).exec();
            QFAIL("a write past the file size cap succeeded");
        } catch (const Error &e) {
            // The cap makes the system answer "File too large" or, for a
            // write cut short, the engine "disk full".
            const QString text = e.message();
            QVERIFY2(text == QStringLiteral("File too large: %1 (write failure)")
                                 .arg(storePath(dir.path())) ||
                         text == QStringLiteral("No space left on device: %1 (write failure)")
                                     .arg(storePath(dir.path())),
                     qPrintable(text));
        }
        // Running out of room does not flag the store as damaged. With the cap gone, the small
        // insert below succeeds.
        QVERIFY(!data.database().damaged());
        // Once there is room again, writing goes on.
        Statement(data.database(),
                  QStringLiteral("INSERT INTO InMBX (Hdrs, Msg) VALUES ('h', 'm')"))
            .exec();
    }

    void readOnlyStoreReadsButRefusesWrites()
    {
        QTemporaryDir dir;
        makeStore(dir.path(), 3, 10);
        TDataForm data(dir.path(), Database::Access::ReadOnly);
        QVERIFY(data.readOnly());
        QCOMPARE(MessageListLoader::load(data, In).size(), 3);
        data.selectMailbox(In);
        QCOMPARE(data.MailboxTbl.recordCount(), 3);
        // A refused write has to give this exact text.
        const QString refusal =
            QStringLiteral("The message store is read-only: %1 (write failure).")
                .arg(storePath(dir.path()));
        try {
            data.MailboxTbl.setInteger(QStringLiteral("READ"), 0);
            data.MailboxTbl.post();
            QFAIL("a read-only store took a write");
        } catch (const Error &e) {
            QCOMPARE(e.message(), refusal);
        }
        data.MailboxTbl.cancel();
        // Creating a mailbox table in a read-only store returns false and makes no table.
        QVERIFY(!data.generalADOCommand.createMailboxTable(QStringLiteral("Work")));
        QVERIFY(!data.database().tableExists(QStringLiteral("WorkMBX")));
    }

    void readOnlyStoreIsToldBeforeAnyQuestion()
    {
        QTemporaryDir dir;
        makeStore(dir.path(), 3, 10);
        TDataForm data(dir.path(), Database::Access::ReadOnly);
        Settings settings(QDir(dir.path()).filePath(QStringLiteral("MailClient.ini")));
        ScriptedDialogs dialogs; // no question may come
        MessageOperations ops(data, settings, dialogs);
        // The selection describes message ID "1" in row 0 of In, with the message buttons enabled.
        MessageSelection selection;
        selection.messageButtonsEnabled = true;
        selection.window = MessageSelection::Window::Mailbox;
        selection.mailbox = In;
        selection.row = 0;
        selection.id = QStringLiteral("1");
        // Both emptyTrash and deleteMessage must throw the read-only message before any question
        // is asked. The unscripted dialogs would fail the test if one were asked.
        const QString refusal = Database::readOnlyMessage(storePath(dir.path()));
        for (int op = 0; op < 2; ++op) {
            try {
                if (op == 0)
                    ops.emptyTrash(selection);
                else
                    ops.deleteMessage(selection);
                QFAIL("a read-only store was written");
            } catch (const Error &e) {
                QCOMPARE(e.message(), refusal);
            }
        }
        QCOMPARE(MessageListLoader::load(data, In).size(), 3);
    }

    void readOnlyFolderIsSeen()
    {
        // The superuser is not held back by permission bits, so the read-only folder below could
        // not be tested that way.
        if (::geteuid() == 0)
            QSKIP("the superuser may write anywhere; the read-only open itself is tested above");
        QTemporaryDir dir;
        makeStore(dir.path(), 3, 10);
        // The owner may read the folder and enter it, but not write in it.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(!Database::isWritable(storePath(dir.path())));
        {
            // The form is opened without asking for read-only access and still ends up read-only,
            // while the messages stay readable.
            TDataForm data(dir.path());
            QVERIFY(data.readOnly());
            QCOMPARE(MessageListLoader::load(data, In).size(), 3);
        }
        // Write permission comes back so that QTemporaryDir can delete the folder's files when it
        // goes.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }

    void runMarkerTellsAnUncleanEnd()
    {
        QTemporaryDir dir;
        const QString path = storePath(dir.path());
        {
            RunMarker marker(path);
            // begin returns false when no marker was there before, which means the previous run
            // ended cleanly. It creates the marker, and destroying the RunMarker removes it again.
            QVERIFY(!marker.begin());
            QVERIFY(QFileInfo::exists(RunMarker::markerPath(path)));
        }
        QVERIFY(!QFileInfo::exists(RunMarker::markerPath(path)));      // a clean end
        QFile(RunMarker::markerPath(path)).open(QIODevice::WriteOnly); // a run that was killed
        RunMarker marker(path);
        // A marker that is already there makes begin return true.
        QVERIFY(marker.begin());
        QCOMPARE(RunMarker::otherRun(path), 0); // this process's own
    }

    void repairWaitsForTheProgramToEnd()
    {
        QTemporaryDir dir;
        makeStore(dir.path(), 3, 10);
        const QString path = storePath(dir.path());
        QFile marker(RunMarker::markerPath(path));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // The marker names the parent process of this test, a process that is still running.
        marker.write(QByteArray::number(qint64(::getppid())) + '\n'); // a process that runs
        marker.close();
        const QByteArray before = contents(path);
        try {
            StoreRepair(dir.path()).run();
            QFAIL("the store was repaired under a running program");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("The program is running on this message store (process %1). "
                                    "Close it before the repair, or choose \"Repair message "
                                    "store..\" in its File menu.")
                         .arg(::getppid()));
        }
        // The refused repair leaves the store's bytes unchanged.
        QCOMPARE(contents(path), before);
        // A marker left by a run that is gone does not stand in the way.
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A marker naming a process that does not run lets the repair go ahead.
        marker.write("999999999\n");
        marker.close();
        StoreRepair(dir.path()).run();
    }

    void repairCommandIsQuotedForTheShell_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << QStringLiteral("/home/ann/mail")
                               << QStringLiteral("bfmail-tool repair /home/ann/mail");
        QTest::newRow("blank") << QStringLiteral("/home/ann/my mail")
                               << QStringLiteral("bfmail-tool repair '/home/ann/my mail'");
        // A path with a blank is wrapped in single quotes. A single quote inside it becomes '\'',
        // which closes the quote, adds an escaped quote and opens the quote again.
        QTest::newRow("quote") << QStringLiteral("/x/it's")
                               << QStringLiteral("bfmail-tool repair '/x/it'\\''s'");
    }

    void repairCommandIsQuotedForTheShell()
    {
        QFETCH(QString, folder);
        QFETCH(QString, command);
        QCOMPARE(Database::repairCommand(folder), command);
    }
};

QTEST_GUILESS_MAIN(TstStoreHealth)
#include "tst_storehealth.moc"
