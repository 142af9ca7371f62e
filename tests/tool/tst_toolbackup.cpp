// bfmail-tool backup, restore and archive, run as a user runs them.
#include "ToolRun.h"
#include "store/TDataForm.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

namespace
{


// Counts InMBX rows in a store folder. The result of step() is not checked before reading column
// 0.
qint64 inCount(const QString &folder)
{
    TDataForm data(folder);
    Statement st(data.database(), QStringLiteral("SELECT count(*) FROM InMBX"));
    st.step();
    return st.integer(0);
}

} // namespace

class TstToolBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }

    void backupAndRestore()
    {
        QTemporaryDir store;
        QTemporaryDir out;
        // seed fills In with 30 messages, the number restore must bring back.
        QCOMPARE(
            tool({QStringLiteral("seed"), store.path(), QStringLiteral("In"), QStringLiteral("30")})
                .code,
            0);
        const Run backup = tool({QStringLiteral("backup"), store.path(), out.path(),
                                 QStringLiteral("--level"), QStringLiteral("fastest")});
        QCOMPARE(backup.code, 0);
        const QDate today = QDate::currentDate();
        // The name comes from today's day, month and year. QString::arg on int does no zero
        // padding, so day 5 gives "5", not "05".
        const QString archive = out.path() + QStringLiteral("/bfMail_%1-%2-%3_Backup.bak")
                                                 .arg(today.day())
                                                 .arg(today.month())
                                                 .arg(today.year());
        QCOMPARE(backup.out, archive + QLatin1Char('\n'));

        const Run list = tool({QStringLiteral("archive"), QStringLiteral("list"), archive});
        QCOMPARE(list.code, 0);
        // Each line of the listing starts with the archived file's full path in lower case, then a
        // tab.
        QVERIFY(list.out.startsWith(
            QDir(store.path()).filePath(QStringLiteral("bfmail.mdb")).toLower() +
            QLatin1Char('\t')));

        // Five more messages bring In to 35 before the restore.
        QCOMPARE(
            tool({QStringLiteral("seed"), store.path(), QStringLiteral("In"), QStringLiteral("5")})
                .code,
            0);
        const Run restore = tool({QStringLiteral("restore"), store.path(), archive});
        QCOMPARE(restore.code, 0);
        QCOMPARE(restore.out, QStringLiteral("Restore done.\n"));
        // The restore puts back the 30 messages that were backed up.
        QCOMPARE(inCount(store.path()), 30);

        // X.BAK does not exist in out, so restore refuses it with code 1.
        const Run refused =
            tool({QStringLiteral("restore"), store.path(), out.path() + QStringLiteral("/X.BAK")});
        QCOMPARE(refused.code, 1);
        QVERIFY(refused.err.contains(QStringLiteral("not a valid bakup file")));
    }

    void archiveCreateAndExtract()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/in/sub"));
        for (const char *name : {"in/a.txt", "in/sub/b.txt", "in/c.bin"}) {
            QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file is filled with name[3]: "in/a.txt" gives 'a', "in/sub/b.txt" gives 's',
            // "in/c.bin" gives 'c'.
            f.write(QByteArray(50000, name[3]));
        }
        const QString archive = dir.path() + QStringLiteral("/a.bak");
        const Run create =
            tool({QStringLiteral("archive"), QStringLiteral("create"), archive,
                  dir.path() + QStringLiteral("/in/*.txt /s"), QStringLiteral("--title"),
                  QStringLiteral("T"), QStringLiteral("--max-size"), QStringLiteral("20000"),
                  QStringLiteral("--level"), QStringLiteral("none")});
        QCOMPARE(create.code, 0);
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/a.002")));
        const Run list = tool({QStringLiteral("archive"), QStringLiteral("list"), archive});
        QCOMPARE(list.code, 0);
        const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Only the two .txt files are listed.
        QCOMPARE(lines.size(), 2);
        // sub/b.txt comes first, its path in lower case, and the line ends with its 50000-byte
        // size.
        QVERIFY(lines[0].startsWith(dir.path().toLower() + QStringLiteral("/in/sub/b.txt\t")));
        QVERIFY(lines[0].endsWith(QStringLiteral("\t50000")));
        const Run extract = tool({QStringLiteral("archive"), QStringLiteral("extract"), archive,
                                  dir.path() + QStringLiteral("/out")});
        QCOMPARE(extract.code, 0);
        // Extracting does not keep the sub folder; b.txt lands directly in out, holding its 50000
        // 's' bytes.
        QFile b(dir.path() + QStringLiteral("/out/b.txt"));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray(50000, 's'));

        const Run bad =
            tool({QStringLiteral("archive"), QStringLiteral("create"), archive, QStringLiteral("x"),
                  QStringLiteral("--level"), QStringLiteral("11")});
        QCOMPARE(bad.code, 2);
    }
};

QTEST_GUILESS_MAIN(TstToolBackup)
#include "tst_toolbackup.moc"
