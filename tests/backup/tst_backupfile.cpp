/*
 * Tests the backup archive component by building archives with it, checking their bytes against an
 * independently built model of the format, and restoring them again. The model is a
 * length-prefixed title, a total size and a file count, then for each file a lower-case name, a
 * DOS date and a data section, then a 0 end mark. Each test function gets a fresh temporary folder
 * from init(), and cleanup() removes it. Hand-made damaged archives check that restoring reports
 * an error or throws, and leaves no partly written file.
 */
#include "ScriptedDialogs.h"
#include "backup/TBackupFile.h"
#include "common/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QtEndian>

#include <zlib.h>

using namespace bf;
using namespace Qt::StringLiterals;

namespace
{

// Four bytes, little endian, two's complement, so negative lengths such as -5 or -16384 come out
// as the raw-chunk markers the format uses.
QByteArray le(qint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// A 32-bit byte count followed by the bytes themselves, with no terminator; the count is in bytes,
// not characters.
QByteArray str(const QByteArray &s)
{
    return le(qint32(s.size())) + s;
}

// Maps the component's levels to zlib levels for the model; a value outside the enum falls through
// to 1, the same as clFastest.
int zlevel(TCompressionLevel l)
{
    switch (l) {
    case clFastest:
        return 1;
    case clNone:
        return 0;
    case clDefault:
        return -1;
    case clMax:
        return 9;
    }
    return 1;
}

// The data of one file as the format describes it, built independently of
// the component: "EC2\0", one zlib stream per 16384-byte chunk when it fits
// into 16384 bytes (raw with a negative length otherwise), then 0.
QByteArray expectedData(const QByteArray &content, int level)
{
    QByteArray out("EC2\0", 4);
    // An empty content skips the loop, so a 0-byte file is just the signature followed by the 0
    // end mark.
    for (qsizetype at = 0; at < content.size(); at += 16384) {
        const QByteArray chunk = content.mid(at, 16384);
        // The buffer is exactly one chunk long, so compress2 fails with Z_BUF_ERROR whenever the
        // packed form would not fit; any result other than Z_OK falls to the raw branch.
        QByteArray packed(16384, Qt::Uninitialized);
        uLongf len = uLongf(packed.size());
        const int rc = compress2(reinterpret_cast<Bytef *>(packed.data()), &len,
                                 reinterpret_cast<const Bytef *>(chunk.constData()),
                                 uLong(chunk.size()), level);
        if (rc == Z_OK)
            out += le(qint32(len)) + packed.left(qsizetype(len));
        else
            out += le(-qint32(chunk.size())) + chunk;
    }
    // A 0 length ends the file's data section.
    return out + le(0);
}

QByteArray mailLikeText(int bytes, quint32 seed)
{
    // Seeded, so each seed gives the same text on every run and expected bytes can be rebuilt from
    // it.
    QRandomGenerator rng(seed);
    static const char *words[] = {
        "Received:", "from",     "mail.example.org", "by",          "the",          "message",
        "Subject:",  "Re:",      "meeting",          "tomorrow",    "at",           "ten",
        "o'clock",   "regards,", "Content-Type:",    "text/plain;", "charset=utf-8"};
    QByteArray out;
    while (out.size() < bytes) {
        out += words[rng.bounded(int(std::size(words)))];
        // About one separator in eight is CRLF; the rest are spaces, which keeps the text
        // compressible like mail.
        out += rng.bounded(8) == 0 ? "\r\n" : " ";
    }
    // Cuts the last word where it falls, so the size is exactly the number of bytes asked for.
    out.truncate(bytes);
    return out;
}

QByteArray randomBytes(int bytes, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out(bytes, Qt::Uninitialized);
    // Uniform bytes that deflate cannot shrink, so full chunks of them end up stored raw.
    for (int i = 0; i < bytes; ++i)
        out[i] = char(rng.bounded(256));
    return out;
}

void writeFile(const QString &path, const QByteArray &content, const QDateTime &when = QDateTime())
{
    // Creates missing parent folders such as src/ or d/sub/ before the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY here only returns from this helper; the failure is still recorded and the calling
    // test keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
    QVERIFY(f.flush()); // a later flush would set the time again
    // An invalid time, the default, leaves the file with the current time.
    if (when.isValid())
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so it cannot be told apart from an empty file;
    // tests check existence separately where that matters.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint32 dosDate(const QString &path)
{
    // Uses the component's own conversion, so expected values carry the same two-second rounding
    // as the archive.
    return TBackupFile::toDosDateTime(QFileInfo(path).lastModified());
}

// Files in a folder, hidden ones too (leftover temporary files).
QStringList allFiles(const QString &folder)
{
    // Only files, sorted by name; folders such as sub are not listed, so a leftover file in a
    // subfolder would go unseen.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each private slot is one Qt Test case; the _data slots feed table rows to the slot of the same
// name, and each row runs between its own init() and cleanup().
class TstBackupFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Joins a name onto the current test's temporary folder; it needs m_dir, which is only set
    // between init() and cleanup().
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }

    // An archive header with one entry, for hand-made (damaged) archives.
    QByteArray header(int count = 1, qint32 total = 10) const
    {
        // With the default title this is 17 bytes: 4 + 5 for the title, then total and count. The
        // "intact" damaged row restores fine with a total of 10 and only 5 bytes of data, so the
        // total is not checked against the data.
        return str("title") + le(total) + le(count);
    }

private slots:
    // A new folder per test and per data row; destroying it removes the folder and everything
    // written in it.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void dosDates()
    {
        const QDateTime t(QDate(2004, 3, 5), QTime(13, 45, 30));
        // The high 16 bits hold the date as year since 1980, month and day; the low 16 bits hold
        // hours, minutes and seconds halved.
        const qint32 v = TBackupFile::toDosDateTime(t);
        QCOMPARE(quint32(v) >> 16, quint32((24 << 9) | (3 << 5) | 5));
        // 30 seconds are stored as 15, so an odd second count cannot come back exactly.
        QCOMPARE(quint32(v) & 0xffff, quint32((13 << 11) | (45 << 5) | 15));
        // Even seconds survive the trip, so conversion back gives the same time.
        QCOMPARE(TBackupFile::fromDosDateTime(v), t);
        // A value of 0 does not stand for any valid time.
        QVERIFY(!TBackupFile::fromDosDateTime(0).isValid());
    }

    void volumeNames_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("volume");
        // The last extension is replaced by the volume number in three digits.
        QTest::newRow("2") << u"/b/x.bak"_s << 2 << u"/b/x.002"_s;
        QTest::newRow("12") << u"/b/x.y.bak"_s << 12 << u"/b/x.y.012"_s;
        // The dot in the folder name is not taken as an extension; a name without one gets the
        // number appended.
        QTest::newRow("no extension") << u"/b.d/x"_s << 3 << u"/b.d/x.003"_s;
    }
    void volumeNames()
    {
        QFETCH(QString, archive);
        QFETCH(int, k);
        QFETCH(QString, volume);
        QCOMPARE(TBackupFile::volumeName(archive, k), volume);
    }

    // The whole archive, byte for byte, for every level and any number of
    // compressing threads.
    void byteForByte_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("threads");
        // Every level runs with one thread and with three; both must give the same bytes, so the
        // order of chunks must not depend on threading.
        for (int threads : {1, 3}) {
            const QByteArray t = QByteArray::number(threads);
            QTest::newRow("fastest " + t) << int(clFastest) << threads;
            QTest::newRow("none " + t) << int(clNone) << threads;
            QTest::newRow("default " + t) << int(clDefault) << threads;
            QTest::newRow("max " + t) << int(clMax) << threads;
        }
    }
    void byteForByte()
    {
        QFETCH(int, level);
        QFETCH(int, threads);
        // Five full chunks plus 777 bytes for the text; the noise is one full chunk that stays raw
        // plus a 20-byte chunk that compresses.
        const QByteArray text = mailLikeText(5 * 16384 + 777, 1);
        const QByteArray noise = randomBytes(16384 + 20, 2);
        writeFile(path(QStringLiteral("A.txt")), text, QDateTime(QDate(2004, 3, 5), QTime(10, 0)));
        writeFile(path(QStringLiteral("b.bin")), noise,
                  QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6)));
        // No time given, so the file keeps its current time; the expected date is read back with
        // dosDate.
        writeFile(path(QStringLiteral("c.empty")), QByteArray());

        TBackupFile bf;
        bf.BackupTitle = QStringLiteral("My title");
        bf.CompressionLevel = TCompressionLevel(level);
        bf.setThreadCount(threads);
        const QString archive = path(QStringLiteral("out.bak"));
        // The names given differ in case from the files on disk, yet all three are found and
        // stored under the lower case of the on-disk path, in the order given.
        QVERIFY(bf.Backup({path(QStringLiteral("a.txt")), path(QStringLiteral("B.BIN")),
                           path(QStringLiteral("c.empty"))},
                          archive));
        QCOMPARE(bf.errorCode(), 0);

        // The total is the sum of the file sizes, 5 * 16384 + 777 + 16384 + 20 bytes here, and the
        // count is 3.
        QByteArray expected = str("My title") + le(qint32(text.size() + noise.size())) + le(3);
        for (const auto &[name, content] :
             {std::pair{QStringLiteral("A.txt"), text}, std::pair{QStringLiteral("b.bin"), noise},
              std::pair{QStringLiteral("c.empty"), QByteArray()}}) {
            expected += str(path(name).toLower().toUtf8()) + le(dosDate(path(name))) +
                        expectedData(content, zlevel(TCompressionLevel(level)));
        }
        // A 0 in place of the next name length ends the archive.
        expected += le(0);
        QCOMPARE(readFile(archive), expected);

        // And back, expanded on as many threads.
        QVERIFY(bf.Restore(archive, path(QStringLiteral("back"))));
        // Restoring writes names as stored, so the lower-case names are read back.
        QCOMPARE(readFile(path(QStringLiteral("back/a.txt"))), text);
        QCOMPARE(readFile(path(QStringLiteral("back/b.bin"))), noise);
        QCOMPARE(readFile(path(QStringLiteral("back/c.empty"))), QByteArray());
    }

    // A full chunk that deflate cannot fit is stored raw; a short one at
    // level 0 still fits and is a zlib stream. A 0-byte file is its
    // signature and one 0.
    void rawAndShortChunks()
    {
        // One full chunk and a 100-byte chunk of text.
        writeFile(path(QStringLiteral("f")), mailLikeText(16384 + 100, 3));
        writeFile(path(QStringLiteral("z")), QByteArray());
        TBackupFile bf;
        bf.CompressionLevel = clNone;
        QVERIFY(bf.Backup({path(QStringLiteral("f")), path(QStringLiteral("z"))},
                          path(QStringLiteral("a.bak"))));
        const QByteArray a = readFile(path(QStringLiteral("a.bak")));
        const QByteArray fname = path(QStringLiteral("f")).toLower().toUtf8();
        // An empty title makes the header 12 bytes; then the name with its length prefix and the
        // 4-byte date come before the file's data.
        const qsizetype data = 12 + 4 + fname.size() + 4; // header, name, date
        QCOMPARE(a.mid(data, 4), QByteArray("EC2\0", 4));
        // At level 0 deflate adds framing to a full chunk, which then cannot fit into 16384 bytes,
        // so the chunk is stored raw with a negative length.
        QCOMPARE(qFromLittleEndian<qint32>(a.constData() + data + 4), -16384);
        // Past the signature, the length and the 16384 raw bytes.
        const qsizetype second = data + 8 + 16384;
        // 100 bytes in one stored deflate block: 2 bytes of zlib header, 5 of block header and 4
        // of checksum make 111.
        QCOMPARE(qFromLittleEndian<qint32>(a.constData() + second), qint32(100 + 11));
        QCOMPARE(quint8(a.at(second + 4)), quint8(0x78)); // zlib header
        // The empty file is last: its name, date, signature and the 0 that ends its data, then the
        // 0 that ends the archive.
        const QByteArray tail = str(path(QStringLiteral("z")).toLower().toUtf8()) +
                                le(dosDate(path(QStringLiteral("z")))) + QByteArray("EC2\0", 4) +
                                le(0) + le(0);
        QVERIFY(a.endsWith(tail));
    }

    void roundTrip()
    {
        // 200000 bytes give 12 full chunks and a 3392-byte remainder.
        const QByteArray text = mailLikeText(200000, 4);
        const QDateTime when(QDate(2011, 6, 7), QTime(8, 9, 10));
        writeFile(path(QStringLiteral("src/Mail.txt")), text, when);
        writeFile(path(QStringLiteral("src/empty")), QByteArray(), when);
        TBackupFile bf;
        bf.CompressionLevel = clMax;
        QList<int> percents;
        bf.OnProgress = [&](const QString &, int p, bool &) { percents << p; };
        // A wildcard pattern picks up both files in src.
        QVERIFY(bf.Backup({path(QStringLiteral("src/*"))}, path(QStringLiteral("r.bak"))));
        // Progress starts at 0, ends at 100, and never goes back.
        QCOMPARE(percents.first(), 0);
        QCOMPARE(percents.last(), 100);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));

        QVERIFY(bf.Restore(path(QStringLiteral("r.bak")), path(QStringLiteral("dst"))));
        // The empty file counts as a processed file too.
        QCOMPARE(bf.processedFiles(), 2);
        // Names come back as stored: in lower case.
        QCOMPARE(readFile(path(QStringLiteral("dst/mail.txt"))), text);
        // The time has even seconds, so the two-second DOS resolution keeps it exact.
        QCOMPARE(QFileInfo(path(QStringLiteral("dst/mail.txt"))).lastModified(), when);
        QVERIFY(QFileInfo::exists(path(QStringLiteral("dst/empty"))));
        QCOMPARE(allFiles(path(QStringLiteral("dst"))), QStringList({u"empty"_s, u"mail.txt"_s}));

        const QList<TBackupFile::Entry> list = bf.listArchive(path(QStringLiteral("r.bak")));
        QCOMPARE(list.size(), 2);
        // Entries come in archive order with the empty file first; names are the full stored paths
        // in lower case, and size is the uncompressed length.
        QCOMPARE(list[1].name, path(QStringLiteral("src/mail.txt")).toLower());
        QCOMPARE(list[1].size, qint64(text.size()));
    }

    void properties()
    {
        TBackupFile bf;
        QCOMPARE(bf.Version(), QStringLiteral("5.00"));
        bf.setVersion(QStringLiteral("6.00"));
        // The version is fixed; setVersion does not change it.
        QCOMPARE(bf.Version(), QStringLiteral("5.00"));
        // Defaults: fastest compression, no size limit and no archive flag.
        QCOMPARE(bf.CompressionLevel, clFastest);
        QCOMPARE(bf.MaxSize, 0);
        QVERIFY(!bf.SetArchiveFlag);
        bf.setBackupMode(bmIncremental);
        QVERIFY(bf.SetArchiveFlag);
        bf.setBackupMode(bmAll);
        // Switching back to bmAll does not clear the flag set for incremental mode.
        QVERIFY(bf.SetArchiveFlag);
    }

    // OnRestoreFile may rename or skip a file; OnFileRestored sees all of
    // its data before it is put in place.
    void restoreEvents()
    {
        writeFile(path(QStringLiteral("src/keep.txt")), "keep me",
                  QDateTime(QDate(2012, 2, 3), QTime(4, 5, 6)));
        writeFile(path(QStringLiteral("src/skip.txt")), "skip me");
        TBackupFile bf;
        QVERIFY(bf.Backup({path(QStringLiteral("src/*.txt"))}, path(QStringLiteral("e.bak"))));
        QStringList seen;
        // Called for each file in archive order; changing fileName sends the data elsewhere and
        // clearing doRestore skips the file.
        bf.OnRestoreFile = [&](QString &fileName, qint32 fa, bool &doRestore) {
            seen << QFileInfo(fileName).fileName();
            if (fileName.endsWith(QLatin1String("skip.txt")))
                doRestore = false;
            else
                fileName = path(QStringLiteral("dst/renamed.txt"));
            // The stored attribute value handed to the handler is never 0 for these files.
            QVERIFY(fa != 0);
        };
        qint64 restoredSize = -1;
        // Receives the name chosen above and a device holding all of the file's data, before the
        // file is put in place.
        bf.OnFileRestored = [&](QString &fileName, QIODevice &stream) {
            QCOMPARE(fileName, path(QStringLiteral("dst/renamed.txt")));
            restoredSize = stream.size();
        };
        QVERIFY(bf.Restore(path(QStringLiteral("e.bak")), path(QStringLiteral("dst"))));
        QCOMPARE(seen, QStringList({u"keep.txt"_s, u"skip.txt"_s}));
        // The 7 bytes of "keep me".
        QCOMPARE(restoredSize, qint64(7));
        // The skipped file is not written, and the renamed one does not also appear under its
        // stored name.
        QCOMPARE(allFiles(path(QStringLiteral("dst"))), QStringList{u"renamed.txt"_s});
        // Renaming does not lose the stored modification time.
        QCOMPARE(QFileInfo(path(QStringLiteral("dst/renamed.txt"))).lastModified(),
                 QDateTime(QDate(2012, 2, 3), QTime(4, 5, 6)));
    }

    void streams()
    {
        writeFile(path(QStringLiteral("s.txt")), mailLikeText(40000, 5));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TBackupFile bf;
        bf.setOutputStream(&buffer);
        // Output to a stream ignores MaxSize: 40000 bytes of text would otherwise call for
        // volumes.
        bf.MaxSize = 20000; // a stream never switches volumes
        QVERIFY(bf.Backup({path(QStringLiteral("s.txt"))}, TBackupFile::streamName()));
        buffer.close();
        // No volume marker is written into the stream.
        QVERIFY(!buffer.data().contains("NEXT:DISK"));
        // Reopening the buffer for reading starts at its first byte.
        buffer.open(QIODevice::ReadOnly);
        bf.setInputStream(&buffer);
        QVERIFY(bf.Restore(TBackupFile::streamName(), path(QStringLiteral("out"))));
        QCOMPARE(readFile(path(QStringLiteral("out/s.txt"))),
                 readFile(path(QStringLiteral("s.txt"))));
    }

    void progressOfNothingIsComplete()
    {
        writeFile(path(QStringLiteral("z")), QByteArray());
        TBackupFile bf;
        QList<int> percents;
        bf.OnProgress = [&](const QString &, int p, bool &) { percents << p; };
        QVERIFY(bf.Backup({path(QStringLiteral("z"))}, path(QStringLiteral("z.bak"))));
        QCOMPARE(percents.last(), 100);
        percents.clear();
        QVERIFY(bf.Restore(path(QStringLiteral("z.bak")), path(QStringLiteral("o"))));
        QCOMPARE(percents.last(), 100);
    }

    void volumes()
    {
        const QByteArray noise = randomBytes(100000, 6);
        writeFile(path(QStringLiteral("n.bin")), noise);
        writeFile(path(QStringLiteral("t.txt")), mailLikeText(30000, 7));
        ScriptedDialogs dialogs;
        // Each call queues one expected information prompt with OK and Cancel buttons, answered
        // with OK; prompts must come in the queued order.
        const auto askDisk = [&](int k) {
            dialogs.expectMessage(
                QStringLiteral("Please insert disk %1 and click OK to continue.").arg(k),
                QStringLiteral("Information"), Dialogs::Icon::Information,
                Dialogs::Buttons(Dialogs::Ok) | Dialogs::Cancel, Dialogs::Ok);
        };
        // Three volumes mean two prompts, for disks 2 and 3.
        askDisk(2);
        askDisk(3);
        TBackupFile bf(&dialogs);
        bf.MaxSize = 50000;
        const QString archive = path(QStringLiteral("v.bak"));
        QVERIFY(bf.Backup({path(QStringLiteral("n.bin")), path(QStringLiteral("t.txt"))}, archive));
        // Every queued prompt was shown.
        QVERIFY(dialogs.allUsed());
        // The first volume keeps the archive's name; later ones get three-digit extensions.
        QCOMPARE(allFiles(m_dir->path()),
                 QStringList({u"n.bin"_s, u"t.txt"_s, u"v.002"_s, u"v.003"_s, u"v.bak"_s}));
        for (const QString &v : {QStringLiteral("v.bak"), QStringLiteral("v.002")}) {
            const QByteArray bytes = readFile(path(v));
            QVERIFY(bytes.size() <= 50000);
            // Every volume but the last stays within MaxSize and ends with a length-prefixed
            // marker naming the next volume's number.
            QVERIFY(bytes.endsWith(
                str("NEXT:DISK00" + QByteArray::number(v == QLatin1String("v.bak") ? 2 : 3))));
        }
        // A continuation volume begins with a data signature.
        QVERIFY(readFile(path(QStringLiteral("v.002"))).startsWith(QByteArray("EC2\0", 4)));

        // Restoring asks for the same two disks again.
        askDisk(2);
        askDisk(3);
        QVERIFY(bf.Restore(archive, path(QStringLiteral("out"))));
        QCOMPARE(readFile(path(QStringLiteral("out/n.bin"))), noise);
        QCOMPARE(readFile(path(QStringLiteral("out/t.txt"))),
                 readFile(path(QStringLiteral("t.txt"))));

        // Without a way to ask, a missing volume is an error, not a question.
        QFile::remove(path(QStringLiteral("v.003")));
        // Built without dialogs, so it has no way to ask for the next disk.
        TBackupFile quiet;
        QVERIFY_THROWS_EXCEPTION(Error, quiet.Restore(archive, path(QStringLiteral("out2"))));
        // The raw noise and its framing exceed two volumes of 50000 bytes, so t.txt lies in the
        // removed third volume and must not appear.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out2/t.txt"))));
    }

    void noLimitNeverSwitches()
    {
        writeFile(path(QStringLiteral("n.bin")), randomBytes(300000, 8));
        TBackupFile bf;
        // MaxSize defaults to 0, which means no limit, so 300000 raw bytes stay in one file.
        QVERIFY(bf.Backup({path(QStringLiteral("n.bin"))}, path(QStringLiteral("v.bak"))));
        QCOMPARE(allFiles(m_dir->path()), QStringList({u"n.bin"_s, u"v.bak"_s}));
    }

    void limitsThatCannotHoldABlock_data()
    {
        QTest::addColumn<int>("maxSize");
        // Too small for a single block plus its framing.
        QTest::newRow("16488") << 16488;
        QTest::newRow("100") << 100;
        // A negative limit is refused like one that is too small.
        QTest::newRow("negative") << -1;
    }
    void limitsThatCannotHoldABlock()
    {
        QFETCH(int, maxSize);
        writeFile(path(QStringLiteral("n.bin")), randomBytes(50000, 9));
        TBackupFile bf;
        bf.MaxSize = maxSize;
        QList<int> errors;
        bf.OnError = [&](int code, const QString &text) {
            errors << code;
            QCOMPARE(text, QStringLiteral("Cannot write to archive"));
        };
        QVERIFY(!bf.Backup({path(QStringLiteral("n.bin"))}, path(QStringLiteral("v.bak"))));
        // The failure is reported exactly once, with code 4.
        QCOMPARE(errors, QList<int>{4});
        // A refused backup leaves no archive and no volume behind.
        QCOMPARE(allFiles(m_dir->path()), QStringList{u"n.bin"_s});
    }

    void thousandthVolumeRefused()
    {
        // 999 volumes of one raw block each, then one more block.
        writeFile(path(QStringLiteral("n.bin")), randomBytes(1000 * 16384, 10));
        TBackupFile bf;
        bf.CompressionLevel = clNone;
        // Volume extensions have three digits, so a backup that needs a thousandth volume fails
        // with code 4.
        bf.MaxSize = 16489 + 16384;
        int error = 0;
        bf.OnError = [&](int code, const QString &) { error = code; };
        QVERIFY(!bf.Backup({path(QStringLiteral("n.bin"))}, path(QStringLiteral("v.bak"))));
        QCOMPARE(error, 4);
        // None of the volumes already written are kept.
        QCOMPARE(allFiles(m_dir->path()), QStringList{u"n.bin"_s});
    }

    void fileList()
    {
        writeFile(path(QStringLiteral("d/One.mdb")), "1");
        writeFile(path(QStringLiteral("d/two.MDB")), "2");
        writeFile(path(QStringLiteral("d/x.txt")), "x");
        writeFile(path(QStringLiteral("d/sub/deep.mdb")), "3");
        writeFile(path(QStringLiteral("d/.hidden.mdb")), "h");
        TBackupFile bf;
        const QString archive = path(QStringLiteral("d/arch.mdb"));
        writeFile(archive, "old archive");
        // Patterns match case-insensitively and include hidden files; a name found twice is listed
        // once, a " /s" suffix also searches subfolders, and the archive itself is left out.
        const QStringList found =
            bf.findFiles({path(QStringLiteral("d/*.mdb")), path(QStringLiteral("d/one.mdb")),
                          path(QStringLiteral("d/*.mdb")) + QStringLiteral(" /s")},
                         archive);
        // Result order: the hidden file, One.mdb, two.MDB, then the subfolder match.
        QCOMPARE(found,
                 QStringList({path(QStringLiteral("d/.hidden.mdb")),
                              path(QStringLiteral("d/One.mdb")), path(QStringLiteral("d/two.MDB")),
                              path(QStringLiteral("d/sub/deep.mdb"))}));
        // The archive is left out of its own backup, and it is replaced.
        QVERIFY(bf.Backup({path(QStringLiteral("d/*.mdb"))}, archive));
        // Without " /s" only the three top-level files are stored; the old archive is replaced,
        // not appended to.
        QCOMPARE(bf.listArchive(archive).size(), 3);
    }

    void fileIdentificationList()
    {
        writeFile(path(QStringLiteral("a")), "12345", QDateTime(QDate(2010, 1, 1), QTime(0, 0)));
        TBackupFile bf;
        // Adds a "FILE:LIST" entry before the files.
        bf.SaveFileID = true;
        QVERIFY(bf.Backup({path(QStringLiteral("a"))}, path(QStringLiteral("f.bak"))));
        const QList<TBackupFile::Entry> list = bf.listArchive(path(QStringLiteral("f.bak")));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].name, QStringLiteral("FILE:LIST"));
        // One line per file: the lower-case name, a tab, the DOS date in decimal, "=", the size
        // and CRLF.
        const QByteArray line = path(QStringLiteral("a")).toLower().toUtf8() + '\t' +
                                QByteArray::number(dosDate(path(QStringLiteral("a")))) + "=5\r\n";
        QCOMPARE(list[0].size, qint64(line.size()));
        const QByteArray a = readFile(path(QStringLiteral("f.bak")));
        // The total includes the list's bytes as well as the 5 bytes of the file.
        QCOMPARE(qFromLittleEndian<qint32>(a.constData() + 4), qint32(5 + line.size())); // total
        // The count covers real files only; the list entry is not counted.
        QCOMPARE(qFromLittleEndian<qint32>(a.constData() + 8), 1);                       // count

        // "FILE:LIST" alone: nothing is restored and that is a success.
        QVERIFY(bf.Backup({path(QStringLiteral("nothing*"))}, path(QStringLiteral("l.bak"))));
        QVERIFY(bf.Restore(path(QStringLiteral("l.bak")), path(QStringLiteral("o"))));
        QCOMPARE(bf.processedFiles(), 0);
        QVERIFY(allFiles(path(QStringLiteral("o"))).isEmpty());
    }

    void restoreModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("restored"); // of missing, older, equal, newer
        // Each row names the files whose archived content ends up in dst: one missing, and three
        // existing copies older than, as old as and newer than the archived time.
        QTest::newRow("all") << int(rmAll) << u"missing older equal newer"_s;
        QTest::newRow("no overwrite") << int(rmNoOverwrite) << u"missing"_s;
        QTest::newRow("newer") << int(rmNewer) << u"missing older"_s;
        QTest::newRow("existing") << int(rmExisting) << u"older equal newer"_s;
        QTest::newRow("existing newer") << int(rmExistingNewer) << u"older"_s;
    }
    void restoreModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, restored);
        const QDateTime archived(QDate(2015, 5, 5), QTime(12, 0));
        const QStringList names{u"missing"_s, u"older"_s, u"equal"_s, u"newer"_s};
        // All sources share one content and one time, so the mode alone decides what is written.
        for (const QString &n : names)
            writeFile(path(QStringLiteral("src/") + n), "archived", archived);
        TBackupFile bf;
        QVERIFY(bf.Backup({path(QStringLiteral("src/*"))}, path(QStringLiteral("m.bak"))));
        // Existing files hold "old", so any file reading "archived" afterwards was restored.
        writeFile(path(QStringLiteral("dst/older")), "old", archived.addDays(-1));
        writeFile(path(QStringLiteral("dst/equal")), "old", archived);
        writeFile(path(QStringLiteral("dst/newer")), "old", archived.addDays(1));
        bf.RestoreMode = TRestoreMode(mode);
        QVERIFY(bf.Restore(path(QStringLiteral("m.bak")), path(QStringLiteral("dst"))));
        QStringList got;
        for (const QString &n : names) {
            if (readFile(path(QStringLiteral("dst/") + n)) == "archived")
                got << n;
        }
        QCOMPARE(got.join(QLatin1Char(' ')), restored);
    }

    void emptyTargetRestoresToStoredPath()
    {
        // The stored names are lower case; this folder's name is too.
        const QString base = QDir::tempPath() + QStringLiteral("/bfbackup-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(base == base.toLower());
        writeFile(base + QStringLiteral("/f.txt"), "content");
        TBackupFile bf;
        QVERIFY(bf.Backup({base + QStringLiteral("/f.txt")}, path(QStringLiteral("e.bak"))));
        QVERIFY(QDir(base).removeRecursively());
        // An empty target writes each file back to its stored absolute path.
        QVERIFY(bf.Restore(path(QStringLiteral("e.bak")), QString()));
        QCOMPARE(readFile(base + QStringLiteral("/f.txt")), QByteArray("content"));
        QDir(base).removeRecursively();
    }

    // Without a target folder only plain absolute names are written.
    void emptyTargetRefusesOtherNames()
    {
        // One raw data block of 5 bytes, then the end of the file's data.
        const QByteArray data = QByteArray("EC2\0", 4) + le(-5) + "hello" + le(0);
        writeFile(path(QStringLiteral("r.bak")),
                  header() + str("relative.txt") + le(0x30000000) + data + le(0));
        writeFile(path(QStringLiteral("w.bak")),
                  header() + str("c:\\windows\\f.txt") + le(0x30000000) + data + le(0));
        for (const QString &name : {QStringLiteral("r.bak"), QStringLiteral("w.bak")}) {
            TBackupFile bf;
            int error = 0;
            bf.OnError = [&](int c, const QString &) { error = c; };
            // Both a relative name and a drive-letter name are refused with error 1 when no target
            // is given.
            QVERIFY(!bf.Restore(path(name), QString()));
            QCOMPARE(error, 1);
        }
        // A relative name would have landed in the working directory.
        QVERIFY(!QFileInfo::exists(QStringLiteral("relative.txt")));
    }

    void failedSecondBackupKeepsTheFirst()
    {
        writeFile(path(QStringLiteral("n.bin")), randomBytes(100000, 11));
        const QString archive = path(QStringLiteral("same.bak"));
        TBackupFile bf;
        QVERIFY(bf.Backup({path(QStringLiteral("n.bin"))}, archive));
        const QByteArray first = readFile(archive);
        writeFile(path(QStringLiteral("n.bin")), randomBytes(100000, 12));
        // The handler clears its flag once progress reaches 50, which stops the backup.
        bf.OnProgress = [](const QString &, int percent, bool &cont) { cont = percent < 50; };
        QVERIFY(!bf.Backup({path(QStringLiteral("n.bin"))}, archive));
        // Stopping is not an error: no code is set, and stopped() tells it apart.
        QCOMPARE(bf.errorCode(), 0);
        QVERIFY(bf.stopped());
        // The earlier archive survives byte for byte, and no temporary file, hidden or not,
        // remains.
        QCOMPARE(readFile(archive), first);
        QCOMPARE(allFiles(m_dir->path()), QStringList({u"n.bin"_s, u"same.bak"_s}));
        bf.OnProgress = {};
        // With no handler the same archive is replaced.
        QVERIFY(bf.Backup({path(QStringLiteral("n.bin"))}, archive));
        QVERIFY(readFile(archive) != first);
    }

    // Damaged and hostile archives: a clear error, nothing half-written.
    void damagedArchives_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("thrown"); // empty: an error code instead
        QTest::addColumn<int>("code");
        // A small valid zlib stream for "hello", used as one block.
        const QByteArray good = zlibStream("hello");
        const QByteArray entry = str("c:\\x\\f.txt") + le(0x30000000) + QByteArray("EC2\0", 4);
        QTest::newRow("intact") << header() + entry + le(good.size()) + good + le(0) + le(0)
                                << u""_s << 0;
        // Seven bytes end inside the title.
        QTest::newRow("truncated in header") << header().left(7) << u"Cannot read archive"_s << 0;
        QTest::newRow("truncated in block")
            << header() + entry + le(good.size()) + good.left(3) << u"Cannot read archive"_s << 0;
        QTest::newRow("no end mark")
            << header() + entry + le(good.size()) + good + le(0) << u"Cannot read archive"_s << 0;
        QTest::newRow("title length past the end")
            << le(1000) + QByteArray("abc") << u"Cannot read archive"_s << 0;
        QTest::newRow("negative title length")
            << le(-5) + QByteArray(20, 'x') << u"Cannot read archive"_s << 0;
        QTest::newRow("name longer than any name")
            << header() + le(70000) + QByteArray(70000, 'a') + le(0) + QByteArray("EC2\0", 4) +
                   le(0) + le(0)
            << u"Cannot read archive"_s << 0;
        QTest::newRow("name length 2^31-1")
            << header() + le(0x7fffffff) + QByteArray("abc") << u"Cannot read archive"_s << 0;
        // A compressed block may not be longer than one chunk.
        QTest::newRow("block over 16384")
            << header() + entry + le(16385) + QByteArray(16385, 'x') + le(0) + le(0)
            << u"Cannot read archive"_s << 0;
        // -2^31 has no positive counterpart, so it cannot stand for a raw length.
        QTest::newRow("block -2^31") << header() + entry + le(qint32(0x80000000)) + le(0) + le(0)
                                     << u"Cannot read archive"_s << 0;
        // A wrong signature is not thrown but reported as error 1.
        QTest::newRow("bad signature")
            << header() + str("f") + le(0) + QByteArray("EC3\0", 4) + le(0) + le(0) << u""_s << 1;
        // Streams that are cut short, have trailing bytes, or inflate to more than one chunk are
        // reported as error 6.
        QTest::newRow("stream cut short")
            << header() + entry + le(good.size() - 2) + good.left(good.size() - 2) + le(0) + le(0)
            << u""_s << 6;
        QTest::newRow("bytes after the stream")
            << header() + entry + le(good.size() + 2) + good + "xy" + le(0) + le(0) << u""_s << 6;
        const QByteArray big = zlibStream(QByteArray(16385, 'a'));
        QTest::newRow("inflates past a chunk")
            << header() + entry + le(big.size()) + big + le(0) + le(0) << u""_s << 6;
        QTest::newRow("volume names itself")
            << header() + entry + le(good.size()) + good + le(0) + str("NEXT:DISK001")
            << u"Cannot read archive"_s << 0;
        // A continuation marker right after the header, with no file to continue.
        QTest::newRow("continuation without a file")
            << header() + str("NEXT:DISK002") << u"Cannot read archive"_s << 0;
    }
    void damagedArchives()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, thrown);
        QFETCH(int, code);
        const QString name = path(QStringLiteral("d.bak"));
        writeFile(name, archive);
        writeFile(path(QStringLiteral("d.001")), archive); // what a looping volume would open
        const QString target = path(QStringLiteral("out"));
        QDir().mkpath(target);
        TBackupFile bf;
        int reported = 0;
        bf.OnError = [&](int c, const QString &) { reported = c; };
        // Each row either throws an Error with the expected message or returns with the expected
        // code.
        try {
            const bool ok = bf.Restore(name, target);
            // A row with a message must throw, so reaching this line fails it.
            QVERIFY2(thrown.isEmpty(), "expected an exception");
            QCOMPARE(ok, code == 0);
            QCOMPARE(reported, code);
        } catch (const Error &e) {
            QCOMPARE(e.message(), thrown);
        }
        // The component is not left busy, even after an exception.
        QVERIFY(!bf.busy());
        // Only a file whose data was read completely and correctly appears.
        const QStringList files = allFiles(target);
        // Only the intact row may leave f.txt; every failing row leaves the target empty.
        QCOMPARE(files, code == 0 && thrown.isEmpty() ? QStringList{u"f.txt"_s} : QStringList());
        if (!files.isEmpty())
            QCOMPARE(readFile(target + QStringLiteral("/f.txt")), QByteArray("hello"));
    }

    void namesStayInsideTheTarget_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<QString>("written"); // relative to the target, empty: refused
        // Without RestoreFullPath only the last name part is used, so "../" parts and drive
        // letters go.
        QTest::newRow("file part") << QByteArray("c:\\dir\\sub\\f.txt") << false << u"f.txt"_s;
        QTest::newRow("dot dot reduced") << QByteArray("../../f.txt") << false << u"f.txt"_s;
        // With RestoreFullPath the drive or root is dropped and the remaining folders are created
        // inside the target.
        QTest::newRow("full path")
            << QByteArray("c:\\dir\\sub\\f.txt") << true << u"dir/sub/f.txt"_s;
        QTest::newRow("unix full path") << QByteArray("/home/u/f.txt") << true << u"home/u/f.txt"_s;
        // A full path whose ".." parts would climb out of the target is refused with error 1.
        QTest::newRow("full path dot dot") << QByteArray("c:\\dir\\..\\..\\f.txt") << true << u""_s;
        QTest::newRow("full path up") << QByteArray("../f.txt") << true << u""_s;
        QTest::newRow("8-bit name")
            << QByteArray("c:\\d\\caf\xe9.txt") << false << u"caf\u00e9.txt"_s;
        // A name that ends in a separator has no file part and is refused.
        QTest::newRow("only a folder") << QByteArray("c:\\dir\\") << false << u""_s;
    }
    void namesStayInsideTheTarget()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, fullPath);
        QFETCH(QString, written);
        const QByteArray data = zlibStream("hello");
        writeFile(path(QStringLiteral("n.bak")), header() + str(stored) + le(0x30000000) +
                                                     QByteArray("EC2\0", 4) + le(data.size()) +
                                                     data + le(0) + le(0));
        // Nested two levels deep so that a name escaping upward would show up in a/b or a.
        const QString target = path(QStringLiteral("a/b/target"));
        QDir().mkpath(target);
        TBackupFile bf;
        bf.RestoreFullPath = fullPath;
        int error = 0;
        bf.OnError = [&](int c, const QString &) { error = c; };
        const bool ok = bf.Restore(path(QStringLiteral("n.bak")), target);
        QCOMPARE(ok, !written.isEmpty());
        if (written.isEmpty()) {
            QCOMPARE(error, 1);
        } else {
            QCOMPARE(readFile(target + QLatin1Char('/') + written), QByteArray("hello"));
        }
        // Nothing above the target.
        QCOMPARE(allFiles(path(QStringLiteral("a/b"))), QStringList());
        QCOMPARE(allFiles(path(QStringLiteral("a"))), QStringList());
    }

private:
    static QByteArray zlibStream(const QByteArray &content)
    {
        // 64 bytes of headroom cover the zlib framing of these small inputs; compress2's return
        // code is not checked.
        QByteArray out(content.size() + 64, Qt::Uninitialized);
        uLongf len = uLongf(out.size());
        compress2(reinterpret_cast<Bytef *>(out.data()), &len,
                  reinterpret_cast<const Bytef *>(content.constData()), uLong(content.size()), 9);
        return out.left(qsizetype(len));
    }
};

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TstBackupFile)
#include "tst_backupfile.moc"
