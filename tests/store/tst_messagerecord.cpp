/*
 * Table-driven Qt tests check the static text helpers of MessageRecord: size captions, attachment
 * counts and entry lists, status captions, the marker stored in place of an HTML body, and how
 * attachment paths are resolved. Each `_data` slot adds rows that QTest feeds, one at a time, to
 * the slot of the same name, which reads the columns back with QFETCH. The other slots compare
 * fixed inputs directly and need no data.
 */
#include "store/MessageRecord.h"

#include <QTest>

using namespace bf;

class TstMessageRecord : public QObject {
    Q_OBJECT
private slots:
    void sizeText_data()
    {
        QTest::addColumn<int>("chars");
        QTest::addColumn<QString>("text");
        // The rows sit on the boundary: 1024 characters is still shown in bytes, and 1025 is the
        // first size shown in kb. The kb figure is truncated, not rounded: 2047 / 1024 gives 1,
        // and only 2048 reaches 2.
        QTest::newRow("0") << 0 << QStringLiteral("0 b");
        QTest::newRow("1024") << 1024 << QStringLiteral("1024 b");
        QTest::newRow("1025") << 1025 << QStringLiteral("1 kb");
        QTest::newRow("2047") << 2047 << QStringLiteral("1 kb");
        QTest::newRow("2048") << 2048 << QStringLiteral("2 kb");
    }
    void sizeText()
    {
        QFETCH(int, chars);
        QFETCH(QString, text);
        // The first argument stays an empty string and the second holds `chars` copies of 'x', so
        // only that second string's length can change the caption here.
        QCOMPARE(MessageRecord::sizeText(QString(), QString(chars, QLatin1Char('x'))), text);
    }

    void attachmentText_data()
    {
        QTest::addColumn<bool>("hasAttc");
        QTest::addColumn<QString>("attcs");
        QTest::addColumn<QString>("text");
        // A false flag gives "no" even when a file is listed, and a true flag with an empty list
        // also gives "no". Lines are counted under every line-end style, and a last line without
        // an end still counts. In "a\r\nb\nc\rd", the CR LF counts as one break, so the count is
        // 4.
        QTest::newRow("flag off") << false << QStringLiteral("a.pdf\r\n") << QStringLiteral("no");
        QTest::newRow("empty list") << true << QString() << QStringLiteral("no");
        QTest::newRow("three") << true << QStringLiteral("a\r\nb\r\nc\r\n") << QStringLiteral("yes 3");
        QTest::newRow("no final line end") << true << QStringLiteral("a\r\nb") << QStringLiteral("yes 2");
        QTest::newRow("LF line ends") << true << QStringLiteral("a\nb\nc\n") << QStringLiteral("yes 3");
        QTest::newRow("CR line ends") << true << QStringLiteral("a\rb\r") << QStringLiteral("yes 2");
        QTest::newRow("mixed line ends")
            << true << QStringLiteral("a\r\nb\nc\rd") << QStringLiteral("yes 4");
    }

    // Every line-end style splits into the same two names, and the blank inside "b c.txt" stays
    // part of the name. A final line end adds no empty entry, and an empty string gives an empty
    // list.
    void attachmentEntries_data()
    {
        QTest::addColumn<QString>("attcs");
        QTest::addColumn<QStringList>("entries");
        const QStringList two{QStringLiteral("a.pdf"), QStringLiteral("b c.txt")};
        QTest::newRow("CR LF") << QStringLiteral("a.pdf\r\nb c.txt\r\n") << two;
        QTest::newRow("LF") << QStringLiteral("a.pdf\nb c.txt\n") << two;
        QTest::newRow("CR") << QStringLiteral("a.pdf\rb c.txt") << two;
        QTest::newRow("LF then CR LF") << QStringLiteral("a.pdf\nb c.txt\r\n") << two;
        QTest::newRow("empty") << QString() << QStringList();
    }
    void attachmentEntries()
    {
        QFETCH(QString, attcs);
        QFETCH(QStringList, entries);
        QCOMPARE(MessageRecord::attachmentEntries(attcs), entries);
    }
    void attachmentText()
    {
        QFETCH(bool, hasAttc);
        QFETCH(QString, attcs);
        QFETCH(QString, text);
        QCOMPARE(MessageRecord::attachmentText(hasAttc, attcs), text);
    }

    // Codes 0 to 3 each have a caption, and an unknown code such as 7 yields an empty string
    // rather than an error.
    void statusCaptions()
    {
        QCOMPARE(MessageRecord::statusCaption(0), QStringLiteral("Unread"));
        QCOMPARE(MessageRecord::statusCaption(1), QStringLiteral("Read"));
        QCOMPARE(MessageRecord::statusCaption(2), QStringLiteral("Read(r)"));
        QCOMPARE(MessageRecord::statusCaption(3), QStringLiteral("Read(f)"));
        QCOMPARE(MessageRecord::statusCaption(7), QString());
    }

    void markerAndHtmlTests()
    {
        // The marker wraps the file name in asterisks and ends with CR LF. storedHtmlFileName
        // recovers the name from a full marker, and from "x*rest" it returns "rest", so no closing
        // asterisk is needed.
        const QString marker = MessageRecord::htmlMarker(QStringLiteral("htmlEmail1.html"));
        QCOMPARE(marker, QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n"));
        QCOMPARE(MessageRecord::storedHtmlFileName(marker), QStringLiteral("htmlEmail1.html"));
        QCOMPARE(MessageRecord::storedHtmlFileName(QStringLiteral("x*rest")), QStringLiteral("rest"));
        // The "<BR>" sample counts as HTML, but the one with only <b> tags does not.
        QVERIFY(MessageRecord::looksLikeHtml(QStringLiteral("line<BR>line")));
        QVERIFY(!MessageRecord::looksLikeHtml(QStringLiteral("plain <b>bold</b>")));
        // isHtmlBody recognises the marker even though looksLikeHtml rejects it, so callers that
        // need both cases must make both checks.
        QVERIFY(MessageRecord::isHtmlBody(marker));
        QVERIFY(!MessageRecord::looksLikeHtml(marker));
    }

    void attachmentPaths()
    {
        // The folder already ends with '/', so a bare name is appended straight after it. A
        // Windows drive path or a Unix absolute path comes back unchanged.
        const QString folder = QStringLiteral("/prog/attachments/");
        QCOMPARE(MessageRecord::attachmentPath(folder, QStringLiteral("a.pdf")), QStringLiteral("/prog/attachments/a.pdf"));
        QCOMPARE(MessageRecord::attachmentPath(folder, QStringLiteral("C:\\docs\\a.pdf")), QStringLiteral("C:\\docs\\a.pdf"));
        QCOMPARE(MessageRecord::attachmentPath(folder, QStringLiteral("/home/u/a.pdf")), QStringLiteral("/home/u/a.pdf"));
    }
};

QTEST_GUILESS_MAIN(TstMessageRecord)
#include "tst_messagerecord.moc"
