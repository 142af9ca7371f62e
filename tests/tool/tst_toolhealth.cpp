// bfmail-tool on stores in bad shape: damaged, empty, read-only, on a full
// disk; and a settings file that is no settings file.
#include "store/Database.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace bf;

namespace
{

// This holds one tool run's exit code and its UTF-8 decoded stdout and stderr; code is -1 when the
// run timed out.
struct Run {
    int code;
    QString out;
    QString err;
};

// Runs the tool; with fileSizeCap > 0 the files it writes may not grow past
// that many bytes, as on a disk that is full.
Run tool(const QStringList &args, qint64 fileSizeCap = 0)
{
    QProcess p;
    if (fileSizeCap > 0) {
        // The modifier runs in the child before exec. Ignoring SIGXFSZ makes a write past the
        // limit fail with an error instead of killing the tool, so the tool can report it.
        p.setChildProcessModifier([fileSizeCap] {
            std::signal(SIGXFSZ, SIG_IGN);
            // The soft and hard limits are both set, so the tool cannot raise the cap again.
            rlimit cap{rlim_t(fileSizeCap), rlim_t(fileSizeCap)};
            setrlimit(RLIMIT_FSIZE, &cap);
        });
    }
    p.start(qEnvironmentVariable("BF_TOOL"), args);
    // The timeout is two minutes; a hung tool yields code -1 and "did not finish" so the
    // comparisons fail with a readable message.
    if (!p.waitForFinished(120000))
        return {-1, QString(), QStringLiteral("did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString storePath(const QString &folder)
{
    // This is the store file the tool opens inside DIR, and the file the damage and permission
    // tests act on.
    return QDir(folder).filePath(QStringLiteral("bfMail.mdb"));
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// 200 messages in In, then one leaf page of InMBX overwritten; returns the
// number of messages on that page.
int makeDamagedStore(const QString &folder)
{
    {
        // The scope closes the store before it is reopened read-only and its bytes are
        // overwritten.
        TDataForm data(folder);
        Database &db = data.database();
        // All 200 inserts go in one transaction, and the commit after the loop makes them durable
        // before the page is damaged.
        Transaction t(db);
        Statement msg(db, QStringLiteral("INSERT INTO InMBX (READ, Hdrs, Msg) VALUES (1, ?1, ?2)"));
        for (int i = 1; i <= 200; ++i)
            msg.bind(1, QStringLiteral("From: a@x\r\nSubject: s%1\r\n").arg(i))
                .bind(2, QString(400, QLatin1Char('m')))
                .exec();
        t.commit();
    }
    Database db;
    db.open(storePath(folder), Database::OpenMode::MustExist, Database::Access::ReadOnly);
    // The dbstat table lists pages with their cell counts. OFFSET 4 picks the fifth leaf page of
    // InMBX, so there are pages both before and after the damage.
    Statement st(db, QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = 'InMBX' AND "
                                    "pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 4"));
    // Fewer than five leaf pages gives -1, which the caller's check lost > 0 turns into a failure.
    if (!st.step())
        return -1;
    const qint64 page = st.integer(0);
    const int cells = int(st.integer(1));
    QFile f(storePath(folder));
    // Pages are numbered from 1 and the offset assumes pages of 4096 bytes, so for example page 10
    // starts at byte 36864.
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * 4096))
        return -1;
    // The whole page is replaced by one repeated byte, destroying its rows.
    f.write(QByteArray(4096, '\x55'));
    // The cell count of that page is how many rows repair is expected to report lost.
    return cells;
}

} // namespace

class TstToolHealth : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }

    // The same damaged store is run through list, check and import, which must all fail and point
    // to repair. Then repair runs, and afterwards all three must succeed.
    void damagedStoreIsToldThenRepaired()
    {
        QTemporaryDir dir;
        const int lost = makeDamagedStore(dir.path());
        QVERIFY(lost > 0);
        // This is the exact command the tool must suggest, with the store folder as its argument.
        const QString repairHint = QStringLiteral("bfmail-tool repair ") + dir.path();

        Run r = tool({QStringLiteral("list"), dir.path(), QStringLiteral("In")});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QStringLiteral("The message store is damaged: ") +
                                  storePath(dir.path())),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(repairHint), qPrintable(r.err));

        r = tool({QStringLiteral("check"), dir.path()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(repairHint), qPrintable(r.err));
        // check still prints its report on stdout while it fails.
        QVERIFY(!r.out.isEmpty());

        write(dir.filePath(QStringLiteral("one.eml")), "Subject: new\r\n\r\nNew mail.\r\n");
        r = tool({QStringLiteral("import"), dir.path(), QStringLiteral("In"),
                  dir.filePath(QStringLiteral("one.eml"))});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("The message store is damaged")), qPrintable(r.err));
        // import reports its count on stdout even when nothing came in, next to the error on
        // stderr.
        QCOMPARE(r.out, QStringLiteral("Imported 0 of 1 message(s) into In.\n"));

        r = tool({QStringLiteral("repair"), dir.path()});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(0),
                 QStringLiteral("InMBX: %1 rows saved, %2 rows lost").arg(200 - lost).arg(lost));
        QCOMPARE(lines.at(8), QStringLiteral("AdressB: 0 rows saved, 0 rows lost"));
        // The damaged file is kept beside the new store under a name starting with
        // bfMail.mdb.damaged-, and exactly one such file is expected.
        const QStringList kept =
            QDir(dir.path()).entryList({QStringLiteral("bfMail.mdb.damaged-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(
            lines.at(9),
            QStringLiteral("The damaged store was kept as %1.").arg(dir.filePath(kept.first())));

        r = tool({QStringLiteral("check"), dir.path()});
        QCOMPARE(r.out, QStringLiteral("ok\n"));
        QCOMPARE(r.code, 0);
        r = tool({QStringLiteral("list"), dir.path(), QStringLiteral("In")});
        QCOMPARE(r.code, 0);
        // After repair, list shows only the rows that survived, one line each.
        QCOMPARE(r.out.count(QLatin1Char('\n')), 200 - lost);
        r = tool({QStringLiteral("import"), dir.path(), QStringLiteral("In"),
                  dir.filePath(QStringLiteral("one.eml"))});
        QCOMPARE(r.out, QStringLiteral("Imported 1 of 1 message(s) into In.\n"));
        QCOMPARE(r.code, 0);
    }

    // With no store file in the folder, both commands refuse with code 1.
    void checkAndRepairWithoutAStore()
    {
        QTemporaryDir dir;
        for (const QString &command : {QStringLiteral("check"), QStringLiteral("repair")}) {
            const Run r = tool({command, dir.path()});
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err,
                     QStringLiteral("There is no message store in \"%1\".\n").arg(dir.path()));
        }
        // Neither check nor repair may create a store file where none existed.
        QVERIFY(!QFile::exists(storePath(dir.path())));
    }

    // A zero-byte store file is set aside under a name starting with bfMail.mdb.empty-, a new
    // store takes its place, and list then succeeds silently.
    void emptyStoreFileStartsANewStore()
    {
        QTemporaryDir dir;
        write(storePath(dir.path()), QByteArray());
        const Run r = tool({QStringLiteral("list"), dir.path(), QStringLiteral("In")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("bfMail.mdb.empty-*")}).size(), 1);
        QCOMPARE(tool({QStringLiteral("check"), dir.path()}).code, 0);
    }

    void fullDiskStopsTheImportNamingTheFile()
    {
        QTemporaryDir dir;
        {
            // The empty store is created first so that its size is known when the cap is computed.
            TDataForm data(dir.path());
        }
        QStringList files;
        for (int i = 1; i <= 4; ++i) {
            const QString path = dir.filePath(QStringLiteral("m%1.eml").arg(i));
            // Each message carries a 60000-byte body, so the four together need more than 240000
            // bytes.
            write(path, "Subject: big\r\n\r\n" + QByteArray(60000, 'x') + "\r\n");
            files.append(path);
        }
        const Run r =
            tool(QStringList{QStringLiteral("import"), dir.path(), QStringLiteral("In")} + files,
                 QFileInfo(storePath(dir.path())).size() + 100000);
        QCOMPARE(r.code, 1);
        static const QRegularExpression imported(
            QStringLiteral("^Imported ([0-9]) of 4 message\\(s\\) into In.\n$"));
        const QRegularExpressionMatch m = imported.match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        QVERIFY(m.captured(1).toInt() < 4);
        // The error must name the store path and call it a write failure.
        QVERIFY2(r.err.contains(QStringLiteral(": %1 (write failure)").arg(storePath(dir.path()))),
                 qPrintable(r.err));
        // "File too large" is the text for hitting the file size cap and "No space left on device"
        // is the text for a full disk; either one is accepted.
        QVERIFY2(r.err.contains(QStringLiteral("File too large")) ||
                     r.err.contains(QStringLiteral("No space left on device")),
                 qPrintable(r.err));
        // A full disk must not be reported as the store refusing the write.
        QVERIFY2(!r.err.contains(QStringLiteral("refused")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("The import stopped early.")), qPrintable(r.err));
    }

    void readOnlyFolderListsButRefusesImport()
    {
        // The superuser bypasses permission bits, so the folder would stay writable for it.
        if (::geteuid() == 0)
            QSKIP("the superuser may write anywhere; the read-only store is tested in the store "
                  "tests");
        QTemporaryDir dir;
        {
            TDataForm data(dir.path());
            Statement(data.database(),
                      QStringLiteral("INSERT INTO InMBX (Hdrs, Msg) VALUES ('Subject: a', 'm')"))
                .exec();
        }
        write(dir.filePath(QStringLiteral("one.eml")), "Subject: new\r\n\r\nNew mail.\r\n");
        // The folder becomes read and execute only after the store and the .eml file exist, so
        // reads still work and writes fail.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Run r = tool({QStringLiteral("list"), dir.path(), QStringLiteral("In")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.count(QLatin1Char('\n')), 1);
        r = tool({QStringLiteral("show"), dir.path(), QStringLiteral("In"), QStringLiteral("1")});
        QCOMPARE(r.code, 0);
        r = tool({QStringLiteral("import"), dir.path(), QStringLiteral("In"),
                  dir.filePath(QStringLiteral("one.eml"))});
        QCOMPARE(r.code, 1);
        // The exact read-only message names the store path.
        QCOMPARE(r.err, QStringLiteral("The message store is read-only: %1 (write failure).\n")
                            .arg(storePath(dir.path())));
        QCOMPARE(r.out, QStringLiteral("Imported 0 of 1 message(s) into In.\n"));
        // Write permission is restored so that QTemporaryDir can delete the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }

    void unreadableSettingsFileIsNamed()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("MailClient.ini"));
        QVERIFY(QDir().mkdir(ini)); // unreadable as a file, even for the superuser
        // fetch is used because it has to read the settings file.
        const Run r = tool({QStringLiteral("fetch"), dir.path(), QStringLiteral("1")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("The settings file %1 cannot be read: ").arg(ini)),
                 qPrintable(r.err));
    }

    void garbageSettingsFileIsNamed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The literal is split after the first escape so that the hex escape ends there, and its
        // length is passed explicitly because the bytes contain zeros.
        QTest::newRow("binary") << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\0\0\0[1]\0",
                                              16)
                                << QStringLiteral("binary data");
        // This text has a key line but no section header, and the tool must say so.
        QTest::newRow("text") << QByteArray("AccCount=1\nthis is not a settings file\n")
                              << QStringLiteral("no [Section] line");
    }

    void garbageSettingsFileIsNamed()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("MailClient.ini"));
        write(ini, content);
        const Run r = tool({QStringLiteral("fetch"), dir.path(), QStringLiteral("1")});
        QCOMPARE(r.code, 1);
        // The message names both the file and the reason from the row.
        QCOMPARE(r.err,
                 QStringLiteral("The settings file %1 is not a settings file: it holds %2.\n")
                     .arg(ini, reason));
    }
};

QTEST_GUILESS_MAIN(TstToolHealth)
#include "tst_toolhealth.moc"
