/*
 * Table-driven tests for Pop3Reply's static parsers. parse splits a status line into an ok flag
 * and the text after the status word, or throws bf::Error when the line does not start with a POP3
 * status word. parseCount reads the message count from STAT text and throws on text it cannot
 * read, while parseSize reads a size from LIST text and returns -1 instead of throwing.
 */
#include "common/Error.h"
#include "protocols/Pop3Reply.h"

#include <QTest>

using bf::Pop3Reply;

class TestPop3Reply : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void count_data();
    void count();
    void size_data();
    void size();
};

// The status word is matched without regard to case and must end the line or be followed by a
// blank, so "+OKAY" is refused. An empty error column means parse must succeed.
void TestPop3Reply::parse_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("ok with text") << QByteArray("+OK 3 4711") << true << QByteArray("3 4711")
                                  << QString();
    QTest::newRow("ok alone") << QByteArray("+OK") << true << QByteArray() << QString();
    QTest::newRow("lower case") << QByteArray("+ok POP3 ready") << true << QByteArray("POP3 ready")
                                << QString();
    QTest::newRow("mixed case err") << QByteArray("-Err no such message") << false
                                    << QByteArray("no such message") << QString();
    QTest::newRow("err alone") << QByteArray("-ERR") << false << QByteArray() << QString();
    QTest::newRow("status glued to text")
        << QByteArray("+OKAY") << false << QByteArray()
        << QStringLiteral("Unrecognized POP3 Response Header:\n\"+OKAY\"");
    QTest::newRow("smtp reply") << QByteArray("220 mail ready") << false << QByteArray()
                                << QStringLiteral(
                                       "Unrecognized POP3 Response Header:\n\"220 mail ready\"");
    QTest::newRow("empty") << QByteArray() << false << QByteArray()
                           << QStringLiteral("Unrecognized POP3 Response Header:\n\"\"");
}

void TestPop3Reply::parse()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    try {
        const Pop3Reply reply = Pop3Reply::parse(line);
        // If parse succeeds on a row that expects an error, the row fails here.
        QVERIFY2(error.isEmpty(), "an error was expected");
        QCOMPARE(reply.ok, ok);
        QCOMPARE(reply.text, text);
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), error);
    }
}

// Empty text counts as 0, but a single number without a size, or a first word that is not a
// number, throws.
void TestPop3Reply::count_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count"); // -1: an error
    QTest::newRow("count and size") << QByteArray("3 4711") << 3;
    QTest::newRow("empty mailbox") << QByteArray("0 0") << 0;
    QTest::newRow("empty text") << QByteArray() << 0;
    QTest::newRow("no size") << QByteArray("3") << -1;
    QTest::newRow("not a number") << QByteArray("many 4711") << -1;
}

void TestPop3Reply::count()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    try {
        QCOMPARE(Pop3Reply::parseCount(text), count);
    } catch (const bf::Error &e) {
        QCOMPARE(count, -1);
        // The error message must quote the text it could not read.
        QVERIFY(e.message().contains(QString::fromLatin1(text)));
    }
}

// The size is the second number, read into qint64 so that 5000000000, beyond 32 bits, survives;
// text it cannot read gives -1.
void TestPop3Reply::size_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("size");
    QTest::newRow("number and size") << QByteArray("2 1500") << qint64(1500);
    QTest::newRow("zero") << QByteArray("1 0") << qint64(0);
    QTest::newRow("large") << QByteArray("1 5000000000") << qint64(5000000000);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("no blank") << QByteArray("2") << qint64(-1);
    QTest::newRow("not a number") << QByteArray("2 big") << qint64(-1);
}

void TestPop3Reply::size()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, size);
    QCOMPARE(Pop3Reply::parseSize(text), size);
}

QTEST_GUILESS_MAIN(TestPop3Reply)
#include "tst_pop3reply.moc"
