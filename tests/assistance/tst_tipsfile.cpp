// Reading the tips file.
#include "assistance/HelpFile.h"
#include "assistance/TipsFile.h"
#include "common/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstTipsFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every call writes the same tips.txt and truncates it, so each call replaces the previous
    // content; failure to open stops the run.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("tips.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the tips file");
        f.write(bytes);
        return path;
    }

private slots:
    // The first argument is the current tip, the second the count: after the last tip it wraps to
    // 1, so 3 of 3 gives 1, and 1 of 1 stays 1.
    void advance()
    {
        QCOMPARE(TipsFile::advance(1, 1), 1);
        QCOMPARE(TipsFile::advance(3, 3), 1);
        QCOMPARE(TipsFile::advance(1, 3), 2);
    }

    // A marker is a substring of the trimmed line; "#2%" is not inside "#12%".
    void markers()
    {
        // Two header lines, then the count 12 on the third line, with CRLF endings.
        QByteArray file = "head\r\nhead\r\n12\r\n";
        for (int n = 1; n <= 12; ++n) {
            // Tip 2 is left out of the loop and appended last with LF endings, so lookup depends
            // on neither the order of the markers nor the line ending.
            if (n == 2)
                continue;
            file += "  tip no. #" + QByteArray::number(n) + "% here\t\r\n";
            file += "  Text " + QByteArray::number(n) + " \r\n";
        }
        file += "#2%\nText two\n";
        const TipsFile tips(write(file));
        QCOMPARE(tips.count(), 12);
        // The text line keeps its leading and trailing spaces and loses only the line ending; tip
        // 1 finds "Text 1", not "Text 12", because "#1%" is not inside "#12%".
        QCOMPARE(tips.tip(12).value(), QStringLiteral("  Text 12 "));
        QCOMPARE(tips.tip(1).value(), QStringLiteral("  Text 1 "));
        QCOMPARE(tips.tip(2).value(), QStringLiteral("Text two"));
        // A number above the count gives an empty optional.
        QVERIFY(!tips.tip(13));
    }

    void tipLineWithHashOrMissing()
    {
        // The file has no final newline.
        const TipsFile tips(write("a\nb\n3\n#1%\n#2%\nsecond\n#3%"));
        QVERIFY(!tips.tip(1)); // the next line holds "#"
        QCOMPARE(tips.tip(2).value(), QStringLiteral("second"));
        QVERIFY(!tips.tip(3)); // the file ends after the marker
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row lacks a positive number of tips on its third line: a word, 0, a negative number
        // or no third line at all.
        QTest::newRow("no number") << QByteArray("a\nb\nmany\n#1%\nx\n");
        QTest::newRow("zero") << QByteArray("a\nb\n0\n");
        QTest::newRow("negative") << QByteArray("a\nb\n-2\n");
        QTest::newRow("short") << QByteArray("a\nb\n");
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        const QString path = write(content);
        try {
            // count() forces the read; the try covers an error from the constructor as well.
            TipsFile(path).count();
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("The tips file \"%1\" does not hold the number of tips on its "
                                    "third line.")
                         .arg(path));
        }
    }

    void missingFile()
    {
        // Only the fixed start of the message is checked; the system's reason that follows it
        // varies.
        const QString path = m_dir.filePath(QStringLiteral("none.txt"));
        try {
            TipsFile(path).tip(1);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY(e.message().startsWith(
                QStringLiteral("The tips file \"%1\" cannot be read: ").arg(path)));
        }
    }

    // Our own tips: at least twenty, each with its marker and a text
    // without "#", numbered 1 to N.
    void theProgramsTips()
    {
        // The source tree is found through the BF_SOURCE_DIR environment variable.
        const QString path =
            qEnvironmentVariable("BF_SOURCE_DIR") + QStringLiteral("/data/tips.txt");
        const TipsFile tips(path);
        const int n = tips.count();
        QVERIFY(n >= 20);
        for (int i = 1; i <= n; ++i) {
            const std::optional<QString> text = tips.tip(i);
            // The tip number is printed when a tip is missing or has 20 characters or fewer.
            QVERIFY2(text && text->size() > 20, qPrintable(QString::number(i)));
        }
        // The built-in copy is the same file.
        QFile a(path), b(HelpFile::builtIn(HelpFile::tipsFileName()));
        // The built-in copy must match the source file byte for byte.
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }
};

// QTEST_GUILESS_MAIN makes only a core application; these tests create no widgets.
QTEST_GUILESS_MAIN(TstTipsFile)
#include "tst_tipsfile.moc"
