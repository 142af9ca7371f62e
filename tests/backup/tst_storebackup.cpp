/*
 * Exercises StoreBackup together with TBackupFile against a real message store from
 * MessageStoreFixture: dated archive names and folders, which paths count as backups, and full
 * backup and restore cycles. init() gives each test a fresh store and output folder, and cleanup()
 * drops both. Archives come either from the live store through createBackup or, by
 * otherStoreArchive, from a second store built in a temporary folder, and some are then damaged
 * byte by byte. After each restore the tests count In box rows and look for stray files beside the
 * store, so a refused, blocked or cancelled restore must leave the old store in place and open.
 */
#include "MessageStoreFixture.h"
#include "backup/StoreBackup.h"
#include "backup/TBackupFile.h"
#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace bf;
using namespace Qt::StringLiterals;

namespace
{

// Returns the whole file, or an empty array when it cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY returns from this void helper on failure, so the failure is recorded but the calling
    // test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Four little-endian bytes of v, the form the archive's length fields are read in below; for
// example le(16385) gives the bytes 01 40 00 00.
QByteArray le(qint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

class TstStoreBackup : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    std::unique_ptr<QTemporaryDir> m_out;

    // Path of a file inside the per-test output folder made by init().
    QString out(const QString &name) const { return QDir(m_out->path()).filePath(name); }
    // Rows in the InMBX table, the In box that addMessages fills.
    qint64 inCount() { return m_store->count(QStringLiteral("InMBX")); }
    // Adds n messages to the In box, each with its own subject m0, m1, … and body.
    void addMessages(int n)
    {
        for (int i = 0; i < n; ++i)
            m_store->add(QStringLiteral("In"), QStringLiteral("Subject: m%1\r\n").arg(i),
                         QStringLiteral("body %1").arg(i));
    }
    // Program folder entries other than the store, its log and what the
    // fixture made: leftovers of a backup or restore.
    QStringList leftovers() const
    {
        // Hidden entries are listed too, so dot files left by a backup or restore are counted.
        QStringList names = QDir(m_store->folder())
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("bfMail.mdb"));
        names.removeAll(QStringLiteral("bfMail.mdb-wal"));
        names.removeAll(QStringLiteral("bfMail.mdb-shm"));
        names.removeAll(QStringLiteral("MailClient.ini"));
        names.removeAll(QStringLiteral("attachments"));
        return names;
    }
    // An archive of another store with `messages` messages in its In box,
    // stored under `storedName` (default: its own path).
    QString otherStoreArchive(int messages, const QString &storedName = QString(),
                              const QStringList &extraFiles = {})
    {
        // The other store lives in a temporary folder that is removed when this function returns;
        // only the archive made from it stays.
        QTemporaryDir other;
        {
            // TDataForm on the new folder provides the InMBX table filled below; its scope ends
            // before the file is archived.
            TDataForm data(other.path());
            for (int i = 0; i < messages; ++i) {
                Statement st(data.database(),
                             QStringLiteral("INSERT INTO InMBX (Hdrs, Msg) VALUES (?1, ?2)"));
                st.bind(1, QStringLiteral("Subject: other\r\n")).bind(2, QStringLiteral("x"));
                st.exec();
            }
        }
        const QString db = QDir(other.path()).filePath(QStringLiteral("bfMail.mdb"));
        // setStoredName makes the archive record storedName for db instead of its own path, which
        // lets a test plant a name such as ../bfmail.mdb.
        TBackupFile bf;
        if (!storedName.isEmpty())
            bf.setStoredName(db, storedName);
        const QString archive = out(QStringLiteral("other.bak"));
        // Extra files go into the same archive after the store; a failed Backup yields an empty
        // path, which the callers check.
        if (!bf.Backup(QStringList{db} + extraFiles, archive))
            return QString();
        return archive;
    }

private slots:
    // Every test starts from a new store and an empty output folder, so archives and counts do not
    // carry over.
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_out = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_store.reset();
        m_out.reset();
    }

    void archiveNames_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        // Day and month without leading zeros, in day-month-year order: 5 March 2004 gives
        // 5-3-2004.
        QTest::newRow("5 March 2004") << QDate(2004, 3, 5) << u"bfMail_5-3-2004_Backup.bak"_s;
        QTest::newRow("31 December 2025")
            << QDate(2025, 12, 31) << u"bfMail_31-12-2025_Backup.bak"_s;
    }
    void archiveNames()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(StoreBackup::archiveFileName(date), name);
    }

    void archivePaths()
    {
        const QDate d(2004, 3, 5);
        const QString name = QStringLiteral("bfMail_5-3-2004_Backup.bak");
        // With or without a trailing separator, there is exactly one slash before the name.
        QCOMPARE(StoreBackup::archivePath(m_out->path(), d),
                 m_out->path() + QLatin1Char('/') + name);
        QCOMPARE(StoreBackup::archivePath(m_out->path() + QLatin1Char('/'), d),
                 m_out->path() + QLatin1Char('/') + name);
        // The root folder: one separator, not two.
        QCOMPARE(StoreBackup::archivePath(QStringLiteral("/"), d), QLatin1Char('/') + name);
        // A folder that is not there: the home folder.
        QCOMPARE(StoreBackup::archivePath(out(QStringLiteral("missing")), d),
                 QDir::homePath() + QLatin1Char('/') + name);
        // An empty folder also falls back to the home folder.
        QCOMPARE(StoreBackup::archivePath(QString(), d),
                 QDir::homePath() + QLatin1Char('/') + name);
    }

    void backupFileTest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        // The test is case-sensitive and matches .bak anywhere in the path: OLD.BAK and old.Bak
        // fail, while /x.bak/file passes.
        QTest::newRow("bak") << u"/x/bfMail_1-1-2020_Backup.bak"_s << true;
        QTest::newRow("capitals") << u"/x/OLD.BAK"_s << false;
        QTest::newRow("mixed") << u"/x/old.Bak"_s << false;
        QTest::newRow("inside the path") << u"/x.bak/file"_s << true;
        QTest::newRow("nothing selected") << u""_s << false;
    }
    void backupFileTest()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(StoreBackup::looksLikeBackup(path), accepted);
    }

    // Committed messages that are only in the log are in the backup, and a
    // restore brings back exactly the store as it was then.
    void backupTakesTheLogAndRestoreBringsItBack()
    {
        // The next check makes sure some of these rows are still in the -wal log, so the backup
        // can only hold all 40 if it takes the log into account.
        addMessages(40);
        QVERIFY(QFileInfo(m_store->folder() + QStringLiteral("/bfMail.mdb-wal")).size() > 0);
        TBackupFile bf;
        StoreBackup backup(m_store->data(), bf);
        const QString archive = out(QStringLiteral("b.bak"));
        QVERIFY(backup.createBackup(archive));
        // One entry only: the log is not archived as a separate file, and the entry's name is the
        // lower-cased absolute store path.
        const QList<TBackupFile::Entry> entries = bf.listArchive(archive);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].name,
                 QFileInfo(m_store->data().databasePath()).absoluteFilePath().toLower());
        QVERIFY(leftovers().isEmpty());

        // Five more rows after the backup, 45 in all; the restore must drop exactly these and come
        // back to 40.
        addMessages(5);
        QCOMPARE(inCount(), 45);
        QStringList leftAlone;
        // leftAlone collects archive entries the restore did not take; for an archive of only the
        // store it stays empty.
        QVERIFY(backup.restoreBackup(archive, &leftAlone));
        QVERIFY(leftAlone.isEmpty());
        QCOMPARE(inCount(), 40);
        // The store is open and takes new mail.
        addMessages(1);
        QCOMPARE(inCount(), 41);
        // The attachment table handle is open again after the restore, not only the In box.
        QVERIFY(m_store->data().AttachmTbl.isOpen());
        QVERIFY(leftovers().isEmpty());
    }

    void secondBackupOfTheDayReplacesTheFirst()
    {
        addMessages(3);
        TBackupFile bf;
        StoreBackup backup(m_store->data(), bf);
        // Today's dated name, so both backups write to the same path.
        const QString archive = StoreBackup::archivePath(m_out->path(), QDate::currentDate());
        QVERIFY(backup.createBackup(archive));
        addMessages(2);
        QVERIFY(backup.createBackup(archive));
        // One file in the folder: the second backup overwrote the first instead of adding a copy.
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        addMessages(1);
        QVERIFY(backup.restoreBackup(archive));
        // 3 + 2 = 5: the restore brings back the second backup's state and drops the message added
        // after it.
        QCOMPARE(inCount(), 5);
    }

    void otherEntriesAreLeftAlone()
    {
        writeFile(out(QStringLiteral("notes.txt")), "notes");
        // The archive holds another store with 7 messages plus notes.txt; the store entry's stored
        // name is its path in a different folder.
        const QString archive = otherStoreArchive(7, QString(), {out(QStringLiteral("notes.txt"))});
        QVERIFY(!archive.isEmpty());
        TBackupFile bf;
        StoreBackup backup(m_store->data(), bf);
        QStringList leftAlone;
        QVERIFY(backup.restoreBackup(archive, &leftAlone));
        // notes.txt is reported back, lower-cased like entry names, and nothing is written for it
        // beside the store.
        QCOMPARE(leftAlone, QStringList{out(QStringLiteral("notes.txt")).toLower()});
        // 7, not 4 or 0: the store entry is taken even though its stored path names another
        // folder.
        QCOMPARE(inCount(), 7);
        QVERIFY(leftovers().isEmpty());
        // With entries left alone the text goes on after a blank line; with none it is only the
        // first sentence.
        QVERIFY(StoreBackup::restoreDoneText(leftAlone).startsWith(
            QStringLiteral("Restore done.\n\n")));
        QCOMPARE(StoreBackup::restoreDoneText({}), QStringLiteral("Restore done."));
    }

    // Whatever is wrong with the archive, the old store stays, open.
    void refusedArchivesKeepTheStore_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message"); // start of the error's text
        // The first three rows damage the archive's framing and fail while reading; the last three
        // read fully but the entry is refused as a store.
        QTest::newRow("truncated") << u"truncated"_s << u"Cannot read archive"_s;
        QTest::newRow("block over 16384") << u"block"_s << u"Cannot read archive"_s;
        QTest::newRow("name length 2^31-1") << u"name"_s << u"Cannot read archive"_s;
        QTest::newRow("store named with ../") << u"dotdot"_s << u"The backup"_s;
        QTest::newRow("not a store") << u"garbage"_s << u"The backup"_s;
        QTest::newRow("a store without our tables") << u"foreign"_s << u"The backup"_s;
    }
    void refusedArchivesKeepTheStore()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        // Four messages in the live store, the state every refused restore must keep.
        addMessages(4);
        QString archive;
        if (damage == QLatin1String("dotdot")) {
            // A stored name that climbs out of the program folder.
            archive = otherStoreArchive(2, QStringLiteral("../bfmail.mdb"));
        } else if (damage == QLatin1String("garbage") || damage == QLatin1String("foreign")) {
            QTemporaryDir dir;
            const QString db = QDir(dir.path()).filePath(QStringLiteral("bfMail.mdb"));
            if (damage == QLatin1String("garbage")) {
                // 70000 bytes that are not a database, archived under the store's file name.
                writeFile(db, QByteArray(70000, 'x'));
            } else {
                Database foreign;
                foreign.open(db, Database::OpenMode::CreateIfMissing);
                // A real database with an InMBX table but none of the store's other tables or
                // columns.
                foreign.execute(QStringLiteral("CREATE TABLE InMBX (ID INTEGER PRIMARY KEY)"));
                foreign.close();
            }
            TBackupFile bf;
            archive = out(QStringLiteral("x.bak"));
            QVERIFY(bf.Backup({db}, archive));
        } else {
            archive = otherStoreArchive(2);
            QByteArray bytes = readFile(archive);
            if (damage == QLatin1String("truncated")) {
                // Drops the last third of the file, cutting off the archive's tail.
                bytes.chop(bytes.size() / 3);
            } else if (damage == QLatin1String("name")) {
                // Bytes 12 to 15 hold the name length; it is replaced by 2^31-1, far past the
                // file's size.
                bytes = bytes.left(12) + le(0x7fffffff) + bytes.mid(16);
            } else {
                // The first block's length: after header (12), name, date and signature.
                const qint32 nameLen = qFromLittleEndian<qint32>(bytes.constData() + 12);
                // Worked example: a 40-byte name puts the block length at 12 + 4 + 40 + 4 + 4 =
                // 64.
                const qsizetype at = 12 + 4 + nameLen + 4 + 4;
                // 16385 is one more than the 16384 in the row name; it replaces the four length
                // bytes in place.
                bytes = bytes.left(at) + le(16385) + bytes.mid(at + 4);
            }
            writeFile(archive, bytes);
        }
        QVERIFY(!archive.isEmpty());
        // Raw bytes of the store file before the attempt, compared afterwards to show nothing was
        // written.
        const QByteArray before = readFile(m_store->data().databasePath());
        TBackupFile bf;
        StoreBackup backup(m_store->data(), bf);
        // A refused archive must throw Error; returning, whether true or false, reaches QFAIL.
        try {
            backup.restoreBackup(archive);
            QFAIL("the archive was taken");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
        // Byte-equal store file, the same count, and a new message still goes in: the old store
        // was neither replaced nor left closed.
        QCOMPARE(readFile(m_store->data().databasePath()), before);
        QCOMPARE(inCount(), 4);
        addMessages(1);
        QCOMPARE(inCount(), 5);
        QVERIFY(leftovers().isEmpty());
    }

    void storeOpenElsewhereIsNotReplaced()
    {
        const QString archive = otherStoreArchive(3);
        addMessages(2);
        // A second TDataForm on the same folder holds the store the way another program would,
        // which must stop the restore with an error.
        TDataForm other(m_store->folder());
        TBackupFile bf;
        StoreBackup backup(m_store->data(), bf);
        try {
            backup.restoreBackup(archive);
            QFAIL("the store was replaced");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("another program")),
                     qPrintable(e.message()));
        }
        // Still the live store's 2 messages, not the archive's 3, and it still takes new mail.
        QCOMPARE(inCount(), 2);
        addMessages(1);
        QCOMPARE(inCount(), 3);
    }

    void cancelledRestoreKeepsTheStore()
    {
        const QString archive = otherStoreArchive(3);
        addMessages(2);
        TBackupFile bf;
        // Only a report at 0% lets the restore go on; the first report at 1% or more sets cont to
        // false and cancels.
        bf.OnProgress = [](const QString &, int percent, bool &cont) { cont = percent < 1; };
        StoreBackup backup(m_store->data(), bf);
        // A cancel is a false return, not an exception, and the store keeps its 2 messages.
        QVERIFY(!backup.restoreBackup(archive));
        QCOMPARE(inCount(), 2);
        QVERIFY(leftovers().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstStoreBackup)
#include "tst_storebackup.moc"
