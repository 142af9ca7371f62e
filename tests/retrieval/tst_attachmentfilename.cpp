/*
 * Checks through QTest data rows the rules AttachmentFileName keeps for attachment names. sanitize
 * reduces a name to its last path segment, replaces control and reserved characters with
 * underscores, trims blanks and trailing dots, caps the UTF-8 size at MaxBytes, and falls back
 * when nothing usable is left. extension reads only the final segment. uniqueFileName puts a
 * number before the extension until isTaken finds the path free, and dangling symbolic links count
 * as taken. It can also resume from a counter the caller keeps. fallbackFor picks a default name
 * from a MIME type.
 */
#include "retrieval/AttachmentFileName.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstAttachmentFileName : public QObject
{
    Q_OBJECT
private slots:
    void sanitize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
        // Forward and back slashes both count as separators, and only the segment after the last
        // one survives, so climbing and absolute paths lose everything before it.
        QTest::newRow("climbing out") << QStringLiteral("../../x") << QStringLiteral("x");
        QTest::newRow("absolute") << QStringLiteral("/etc/x") << QStringLiteral("x");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("b");
        QTest::newRow("windows path")
            << QStringLiteral("C:\\Windows\\evil.exe") << QStringLiteral("evil.exe");
        // A colon with no separator after it is not a path boundary here: it is replaced like a
        // reserved character, so the drive letter stays in the name.
        QTest::newRow("drive without slash")
            << QStringLiteral("C:evil.exe") << QStringLiteral("C_evil.exe");
        QTest::newRow("empty") << QString() << QStringLiteral("attachment.dat");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("attachment.dat");
        // "..", and a name ending in a separator, leave no usable segment, so the given fallback
        // comes back.
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("attachment.dat");
        QTest::newRow("trailing slash")
            << QStringLiteral("dir/") << QStringLiteral("attachment.dat");
        QTest::newRow("hidden kept")
            << QStringLiteral("../../.bashrc") << QStringLiteral(".bashrc");
        QTest::newRow("control characters")
            << QStringLiteral("a\tb\nc\x01.txt") << QStringLiteral("a_b_c_.txt");
        // Each of ? * < > | and the double quote becomes one underscore while blanks stay, so
        // "<x>|" turns into "_x__".
        QTest::newRow("reserved characters") << QStringLiteral("what? *now* <x>|\"y\".txt")
                                             << QStringLiteral("what_ _now_ _x___y_.txt");
        QTest::newRow("trailing dots and blanks")
            << QStringLiteral(" notes.txt. ") << QStringLiteral("notes.txt");
        QTest::newRow("unicode kept") << QStringLiteral("Отчёт.doc") << QStringLiteral("Отчёт.doc");
    }
    void sanitize()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(AttachmentFileName::sanitize(name, QStringLiteral("attachment.dat")), expected);
    }

    void sanitizeLongName()
    {
        // 300 ASCII letters plus ".pdf" make 304 bytes; the result is exactly MaxBytes and still
        // ends in ".pdf", so the cut falls in the name and not the extension.
        const QString name = QString(300, QLatin1Char('a')) + QStringLiteral(".pdf");
        const QString safe = AttachmentFileName::sanitize(name);
        QCOMPARE(safe.toUtf8().size(), AttachmentFileName::MaxBytes);
        QVERIFY(safe.endsWith(QLatin1String("aaa.pdf")));

        // Multi-byte characters are never cut in half.
        const QString wide = QString(300, QChar(0x00E9)) + QStringLiteral(".txt");
        // Each é is two UTF-8 bytes, 600 in all, so the result may stay a byte under MaxBytes
        // rather than split a character.
        const QString safeWide = AttachmentFileName::sanitize(wide);
        QVERIFY(safeWide.toUtf8().size() <= AttachmentFileName::MaxBytes);
        QVERIFY(safeWide.endsWith(QLatin1String(".txt")));
        // Decoding the UTF-8 again gives back the same text, so no character was broken by the
        // cut.
        QCOMPARE(QString::fromUtf8(safeWide.toUtf8()), safeWide);

        // A very long extension is not kept at the expense of the name.
        const QString longExt = QStringLiteral("x.") + QString(300, QLatin1Char('e'));
        // With a 300-byte extension, the name still comes out at the full MaxBytes instead of
        // being dropped.
        QCOMPARE(AttachmentFileName::sanitize(longExt).toUtf8().size(),
                 AttachmentFileName::MaxBytes);
    }

    void sanitizeNeverLeavesTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n :
             {"../..", "/", "\\\\server\\share\\f", "..\\..\\f", "./.", "a/../../b", "~/x"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    // Whatever the hostile name, the result is never empty and never holds a separator, a colon,
    // "." or "..", so it cannot point outside the target folder.
    void sanitizeNeverLeavesTheFolder()
    {
        QFETCH(QString, name);
        const QString safe = AttachmentFileName::sanitize(name);
        QVERIFY(!safe.isEmpty());
        QVERIFY(!safe.contains(QLatin1Char('/')));
        QVERIFY(!safe.contains(QLatin1Char('\\')));
        QVERIFY(!safe.contains(QLatin1Char(':')));
        QVERIFY(safe != QLatin1String(".") && safe != QLatin1String(".."));
    }

    void extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ext");
        QTest::newRow("simple") << QStringLiteral("/a/report.pdf") << QStringLiteral(".pdf");
        QTest::newRow("upper case") << QStringLiteral("a.PIF") << QStringLiteral(".PIF");
        QTest::newRow("two dots") << QStringLiteral("a.tar.gz") << QStringLiteral(".gz");
        QTest::newRow("none") << QStringLiteral("/a.b/report") << QString();
        // The backslash counts as a separator here too, so the dot in "x.y" belongs to a folder
        // and gives no extension.
        QTest::newRow("dot in folder only") << QStringLiteral("C:\\x.y\\z") << QString();
    }
    void extension()
    {
        QFETCH(QString, path);
        QFETCH(QString, ext);
        QCOMPARE(AttachmentFileName::extension(path), ext);
    }

    void uniqueFileName()
    {
        QTemporaryDir dir;
        const QString base = dir.path() + QStringLiteral("/report.pdf");
        // The first candidate is numbered 1 even though report.pdf itself does not exist in the
        // empty folder.
        QCOMPARE(AttachmentFileName::uniqueFileName(base),
                 dir.path() + QStringLiteral("/report1.pdf"));
        for (const char *taken : {"/report1.pdf", "/report2.pdf"}) {
            QFile f(dir.path() + QLatin1String(taken));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // With report1 and report2 on disk, the count moves on to 3.
        QCOMPARE(AttachmentFileName::uniqueFileName(base),
                 dir.path() + QStringLiteral("/report3.pdf"));
        // The number goes before the extension, whose case is kept.
        QCOMPARE(AttachmentFileName::uniqueFileName(dir.path() + QStringLiteral("/A.PIF")),
                 dir.path() + QStringLiteral("/A1.PIF"));
        QCOMPARE(AttachmentFileName::uniqueFileName(dir.path() + QStringLiteral("/README")),
                 dir.path() + QStringLiteral("/README1"));
        QCOMPARE(AttachmentFileName::uniqueFileName(dir.path() + QStringLiteral("/htmlEmail.html")),
                 dir.path() + QStringLiteral("/htmlEmail1.html"));
    }

    // A symbolic link takes its name even when it points nowhere: a file
    // created under that name would land wherever the link points.
    void danglingLinkTakesItsName()
    {
        QTemporaryDir dir;
        const QString link = dir.path() + QStringLiteral("/report1.pdf");
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/nowhere/x"), link));
        QVERIFY(!QFileInfo::exists(link));
        // isTaken reports the link although QFileInfo::exists is false for it, since its target is
        // missing.
        QVERIFY(AttachmentFileName::isTaken(link));
        QVERIFY(!AttachmentFileName::isTaken(dir.path() + QStringLiteral("/report2.pdf")));
        QCOMPARE(AttachmentFileName::uniqueFileName(dir.path() + QStringLiteral("/report.pdf")),
                 dir.path() + QStringLiteral("/report2.pdf"));
    }

    void uniqueFileNameWhenAllAreTaken()
    {
        QTemporaryDir dir;
        for (int i = 1; i <= 1000; ++i) {
            QFile f(dir.path() + QStringLiteral("/x%1.txt").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // With x1 to x1000 taken, the count goes on to 1001 rather than stopping or reusing a
        // name.
        QCOMPARE(AttachmentFileName::uniqueFileName(dir.path() + QStringLiteral("/x.txt")),
                 dir.path() + QStringLiteral("/x1001.txt"));
        // Past the thousand the count goes on: an existing file is never taken.
        QFile taken(dir.path() + QStringLiteral("/x1001.txt"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QCOMPARE(AttachmentFileName::uniqueFileName(dir.path() + QStringLiteral("/x.txt")),
                 dir.path() + QStringLiteral("/x1002.txt"));
    }

    void uniqueFileNameResumes()
    {
        QTemporaryDir dir;
        int next = 0;
        const QString base = dir.path() + QStringLiteral("/htmlEmail.html");
        // After each call next holds the number following the one returned, so the second call
        // gives htmlEmail2.html although htmlEmail1.html was never created.
        QCOMPARE(AttachmentFileName::uniqueFileName(base, &next),
                 dir.path() + QStringLiteral("/htmlEmail1.html"));
        QCOMPARE(next, 2);
        QCOMPARE(AttachmentFileName::uniqueFileName(base, &next),
                 dir.path() + QStringLiteral("/htmlEmail2.html"));
        QCOMPARE(next, 3);
    }

    void fallbackNames()
    {
        // The MIME type is matched regardless of case; an unknown text type falls back to .txt,
        // and any other unknown type to .dat.
        QCOMPARE(AttachmentFileName::fallbackFor(QStringLiteral("application/pdf")),
                 QStringLiteral("attachment.pdf"));
        QCOMPARE(AttachmentFileName::fallbackFor(QStringLiteral("IMAGE/PNG")),
                 QStringLiteral("attachment.png"));
        QCOMPARE(AttachmentFileName::fallbackFor(QStringLiteral("text/x-log")),
                 QStringLiteral("attachment.txt"));
        QCOMPARE(AttachmentFileName::fallbackFor(QStringLiteral("application/x-thing")),
                 QStringLiteral("attachment.dat"));
    }
};

QTEST_GUILESS_MAIN(TstAttachmentFileName)
#include "tst_attachmentfilename.moc"
