// The print job built from a shown message, the save file's name rule and the
// files Save writes.
#include "common/Error.h"
#include "common/TextLines.h"
#include "reading/MessageFileSaver.h"
#include "reading/MessagePrintJob.h"
#include "reading/MessageText.h"
#include "reading/RichTextWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// Header lines shared by the print job tests. The expected lines are built with
// MessageText::headerSummary from this same list, so the tests check where the summary goes rather
// than its exact text.
static const QStringList Hdrs{QStringLiteral("From: a@x"), QStringLiteral("To: b@y"),
                              QStringLiteral("Subject: Hi")};

// Tests for MessagePrintJob, MessageFileSaver and RichTextWriter. Each slot stands alone, and the
// save tests write into their own QTemporaryDir, which is removed when the slot returns.
class TstMessagePrintJob : public QObject
{
    Q_OBJECT

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives a fixed marker rather than empty bytes, so a missing
        // file fails the following QCOMPARE with a value that shows what went wrong.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    // With an empty HTML string the job prints the header summary followed by the body lines as
    // given. The tab in the second line stays in job.lines unchanged.
    void plainMessageIsSummaryAndBody()
    {
        const QStringList body{QStringLiteral("line 1"), QStringLiteral("\tline 2")};
        const MessagePrintJob job =
            MessagePrintJob::forMessage(QStringLiteral("Mailbox: In"), Hdrs, body, QString());
        QCOMPARE(job.title, QStringLiteral("Mailbox: In"));
        // Title and page header both take the caption passed in.
        QCOMPARE(job.header, QStringLiteral("Mailbox: In"));
        // The footer keeps its placeholders here; pageText fills them in for each page.
        QCOMPARE(job.footer, QStringLiteral("Page $PAGENUM$ of $PAGECOUNT$"));
        QCOMPARE(job.lines, MessageText::headerSummary(Hdrs) + body);
        QCOMPARE(job.fontFamily, QStringLiteral("Courier New"));
        QCOMPARE(job.fontPointSize, 10);
        QCOMPARE(job.tabWidth, 8);
        QCOMPARE(job.leftMargin, 25.0);
        QCOMPARE(job.rightMargin, 15.0);
    }

    // The stored body decides; what is printed is the conversion of the HTML
    // the viewer loaded, never the source and never the pane's notice.
    void htmlMessagePrintsTheConvertedText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("received html")
            << QStringLiteral("<html><body>Hello<br>World</body></html>");
        QTest::newRow("saved html marker") << QStringLiteral("[+++Cannot displ html: *x.htm*+++]");
    }
    void htmlMessagePrintsTheConvertedText()
    {
        // Both rows pass the same html argument, and the expected text comes from it alone: the
        // <br> splits Hello and World into two lines.
        QFETCH(QString, body);
        const QString html = QStringLiteral("<html><body>Hello<br>World</body></html>");
        const MessagePrintJob job = MessagePrintJob::forMessage(QStringLiteral("Search result"),
                                                                Hdrs, splitLines(body), html);
        const QStringList expected = MessageText::headerSummary(Hdrs) +
                                     QStringList{QStringLiteral("Hello"), QStringLiteral("World")};
        QCOMPARE(job.lines, expected);
    }

    void pageText()
    {
        // Example: $PAGENUM$ becomes 2 and $PAGECOUNT$ becomes 3.
        QCOMPARE(MessagePrintJob::pageText(QStringLiteral("Page $PAGENUM$ of $PAGECOUNT$"), 2, 3),
                 QStringLiteral("Page 2 of 3"));
    }

    // The rule as the rows show it: the chosen format's extension is appended only when neither
    // ".txt" nor ".rtf" occurs anywhere in the name. The match is case-sensitive, so "letter.TXT"
    // still gets ".txt".
    void fileNameRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("written");
        QTest::newRow("txt appended") << "letter" << 1 << "letter.txt";
        QTest::newRow("rtf appended") << "letter" << 2 << "letter.rtf";
        QTest::newRow("rtf kept with filter 1") << "letter.rtf" << 1 << "letter.rtf";
        QTest::newRow("txt kept with filter 2") << "letter.txt" << 2 << "letter.txt";
        QTest::newRow("anywhere in the name") << "a.txt.old" << 2 << "a.txt.old";
        QTest::newRow("exact case") << "letter.TXT" << 1 << "letter.TXT.txt";
    }
    void fileNameRule()
    {
        QFETCH(QString, chosen);
        QFETCH(int, format);
        QFETCH(QString, written);
        // The int column is cast straight to Format, so the rows rely on 1 giving .txt and 2
        // giving .rtf.
        QCOMPARE(MessageFileSaver::fileName(chosen, MessageFileSaver::Format(format)), written);
    }

    void richTextEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("plain") << "abc" << QByteArray("abc");
        // Backslash and both braces each get a backslash in front.
        QTest::newRow("specials") << "a\\b{c}" << QByteArray("a\\\\b\\{c\\}");
        QTest::newRow("latin") << QStringLiteral("\u00e6") << QByteArray("\\u230?");
        // Codes above 32767 are written as signed 16-bit values: U+FF01 is 65281, and 65281 minus
        // 65536 gives -255.
        QTest::newRow("above 32767") << QStringLiteral("\uFF01") << QByteArray("\\u-255?");
        // A tab becomes the \tab word, and the space after it ends the control word.
        QTest::newRow("tab") << "a\tb" << QByteArray("a\\tab b");
    }
    void richTextEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        QCOMPARE(RichTextWriter::escape(text), rtf);
    }

    void savesPlainTextAsUtf8()
    {
        QTemporaryDir dir;
        // The name ends in .rtf but the PlainText format is passed, so the format argument, not
        // the extension, decides the content.
        const QString path = dir.filePath(QStringLiteral("letter.rtf"));
        MessageFileSaver::write(path,
                                {QStringLiteral("From: \u00e6"), QString(), QStringLiteral("x")},
                                MessageFileSaver::Format::PlainText);
        // Each line, the last and the empty one included, is written as UTF-8 and ended by a
        // single LF.
        QCOMPARE(read(path), QStringLiteral("From: \u00e6\n\nx\n").toUtf8());
    }

    void savesRichText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letter.rtf"));
        MessageFileSaver::write(path, {QStringLiteral("one {1}"), QStringLiteral("two")},
                                MessageFileSaver::Format::RichText, QStringLiteral("Arial"), 8);
        const QByteArray rtf = read(path);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(rtf.contains("\\f0\\fs16\n"));
        // Each line is escaped and ended with \par and a newline, and the document's closing brace
        // follows the last line directly.
        QVERIFY(rtf.contains("one \\{1\\}\\par\ntwo\\par\n}"));
    }

    void unwritableFileIsNamed()
    {
        QTemporaryDir dir;
        // The folders in this path do not exist, so the write must fail. The failure is thrown as
        // Error, and its message starts with the path in native separators.
        const QString path = dir.filePath(QStringLiteral("no/such/folder/letter.txt"));
        try {
            MessageFileSaver::write(path, {QStringLiteral("x")},
                                    MessageFileSaver::Format::PlainText);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The file %1 could not be written")
                                                .arg(QDir::toNativeSeparators(path))),
                     qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TstMessagePrintJob)
#include "tst_messageprintjob.moc"
