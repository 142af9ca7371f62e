#include "common/Error.h"
#include "settings/Settings.h"
#include "FileSizeCap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using bf::Settings;

class TstSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("MailClient.ini")); }
    void writeFile(const QByteArray &text)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void writeCutShortKeepsTheFile()
    {
        // A save that the disk cuts short must fail and leave the file as it
        // was, never commit the part that got written.
        const QByteArray original = "[A]\r\nk=v\r\n\r\n[B]\r\nkeep=this\r\n\r\n";
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        Settings s(path());
        {
            bf::FileSizeCap cap(original.size());
            QVERIFY(cap.active());
            QVERIFY_THROWS_EXCEPTION(bf::Error, s.writeString(QStringLiteral("A"), QStringLiteral("k"),
                                                          QStringLiteral("a much longer value")));
        }
        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
        QCOMPARE(s.readString(QStringLiteral("B"), QStringLiteral("keep"), QString()),
                 QStringLiteral("this"));
    }

    void init() { QFile::remove(path()); }

    void missingFileGivesDefaultsAndFirstWriteCreatesIt()
    {
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                              QStringLiteral("In")),
                 QStringLiteral("In"));
        QCOMPARE(s.readBool(QStringLiteral("Tips"), QStringLiteral("doShow"), true), true);
        QVERIFY(!QFile::exists(path()));
        s.writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"), QStringLiteral("Sent"));
        QVERIFY(QFile::exists(path()));
        QCOMPARE(QFile::permissions(path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        Settings other(path());
        QCOMPARE(other.readString(QStringLiteral("applicationopt"), QStringLiteral("STARTIN"), QString()),
                 QStringLiteral("Sent"));
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("12") << 12;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("hex 0x") << QByteArray("0x1F") << 31;
        QTest::newRow("hex 0X") << QByteArray("0X10") << 16;
        QTest::newRow("hex $") << QByteArray("$FF") << 255;
        QTest::newRow("number then letters") << QByteArray("12pt") << 10;
        QTest::newRow("empty") << QByteArray("") << 10;
        QTest::newRow("word") << QByteArray("yes") << 10;
    }
    void integers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        writeFile("[ApplicationOpt]\r\nFontS=" + stored + "\r\n");
        Settings s(path());
        QCOMPARE(s.readInteger(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"), 10), expected);
        // The text itself comes back unchanged.
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"), QStringLiteral("8")),
                 QString::fromUtf8(stored));
    }

    void booleans_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("0") << QByteArray("0") << true << false;
        QTest::newRow("2 is true") << QByteArray("2") << false << true;
        QTest::newRow("yes gives default true") << QByteArray("yes") << true << true;
        QTest::newRow("yes gives default false") << QByteArray("yes") << false << false;
    }
    void booleans()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        writeFile("[X]\nB=" + stored + "\n");
        Settings s(path());
        QCOMPARE(s.readBool(QStringLiteral("x"), QStringLiteral("b"), def), expected);
    }

    void readsAreCappedAt2047Characters()
    {
        writeFile("[X]\nLong=" + QByteArray(5000, 'a') + "\n");
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("X"), QStringLiteral("Long"), QString()).size(), 2047);
    }

    void eraseSectionAndSectionExists()
    {
        Settings s(path());
        s.writeInteger(QStringLiteral("SkipAttachments"), QStringLiteral("FileTypeCount"), 2);
        s.writeString(QStringLiteral("SkipAttachments"), QStringLiteral("0"), QStringLiteral("pif"));
        s.writeString(QStringLiteral("Other"), QStringLiteral("K"), QStringLiteral("v"));
        QVERIFY(s.sectionExists(QStringLiteral("skipattachments")));
        s.eraseSection(QStringLiteral("SKIPATTACHMENTS"));
        QVERIFY(!s.sectionExists(QStringLiteral("SkipAttachments")));
        QCOMPARE(s.readString(QStringLiteral("SkipAttachments"), QStringLiteral("0"), QString()), QString());
        QCOMPARE(s.readString(QStringLiteral("Other"), QStringLiteral("K"), QString()), QStringLiteral("v"));
        QVERIFY(!s.sectionExists(QStringLiteral("Nowhere")));
    }

    void seesChangesMadeByAnotherWriter()
    {
        Settings a(path());
        Settings b(path());
        QCOMPARE(a.readInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 0), 0);
        b.writeInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 3);
        QCOMPARE(a.readInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 0), 3);
    }

    void refusedWriteRaisesTheFilesPath()
    {
        // The parent of this path is a plain file, so no one may create it.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString file = m_dir.filePath(QStringLiteral("blocker/MailClient.ini"));
        Settings s(file);
        try {
            s.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
            QFAIL("the write should have been refused");
        } catch (const bf::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(file));
        }
    }

    void unreadableFileIsNeverReplaced()
    {
        // A folder where the file should be cannot be read as a file, even by root.
        QVERIFY(QDir().mkpath(path()));
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")),
                 QStringLiteral("def"));
        QVERIFY_THROWS_EXCEPTION(bf::Error, s.writeString(QStringLiteral("A"), QStringLiteral("k"),
                                                          QStringLiteral("v")));
        QVERIFY(QFileInfo(path()).isDir());
        QVERIFY(QDir().rmdir(path()));
    }
};

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
