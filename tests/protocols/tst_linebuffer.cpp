/*
 * Qt tests for bf::LineBuffer, which gathers network bytes through append and hands them back as
 * whole lines, as counted blocks of bytes, or skips them. Most tests feed the same input in
 * several piece sizes, down to single bytes, and require the same lines and blocks whatever the
 * cuts. They cover line endings, the maximum line length and its error, IMAP literals taken with
 * takeBytes after their announcing line, large lines and blocks, and dropping over-long lines with
 * skipLine.
 */
#include "common/Error.h"
#include "protocols/LineBuffer.h"

#include <QTest>

using bf::LineBuffer;

class TestLineBuffer : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void countedBytesAfterLine();
    void largeCountedBlock_data();
    void largeCountedBlock();
    void largeLines_data();
    void largeLines();
    void dataLines_data();
    void dataLines();
    void skipBytes();
};

void TestLineBuffer::lines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<bool>("tooLong");

    // A line of exactly maxLineLength bytes is the longest accepted; one more byte makes takeLine
    // throw.
    const QByteArray max(LineBuffer::maxLineLength, 'x');
    QTest::newRow("crlf") << QByteArray("+OK hi\r\nnext\r\n") << QByteArrayList{"+OK hi", "next"}
                          << false;
    // A bare LF also ends a line, and the line end is stripped either way.
    QTest::newRow("lone lf") << QByteArray("a\nb\r\n") << QByteArrayList{"a", "b"} << false;
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << QByteArrayList{"", "", "x"}
                                 << false;
    // Bytes without a line end stay buffered; takeLine gives no line rather than a partial one.
    QTest::newRow("unfinished line waits")
        << QByteArray("done\r\npart") << QByteArrayList{"done"} << false;
    // Only a CR directly before the LF is removed; a CR elsewhere stays in the line.
    QTest::newRow("cr inside line kept")
        << QByteArray("a\rb\r\n") << QByteArrayList{"a\rb"} << false;
    QTest::newRow("longest line") << max + "\r\n" << QByteArrayList{max} << false;
    QTest::newRow("longest line, lf") << max + "\n" << QByteArrayList{max} << false;
    QTest::newRow("one too long") << max + "y\r\n" << QByteArrayList{} << true;
    // The limit is enforced before any line end arrives, so an over-long line fails without
    // waiting for its end.
    QTest::newRow("too long without end") << max + "yz" << QByteArrayList{} << true;
    // The "ok" line is kept because got is filled before the later line throws.
    QTest::newRow("too long after good line") << "ok\r\n" + max + "yy\r\n"
                                              << QByteArrayList{"ok"} << true;
}

void TestLineBuffer::lines()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, expected);
    QFETCH(bool, tooLong);

    // All at once, and one byte at a time: the result must not depend on
    // where the network cut the data.
    for (const int step : {int(input.size()), 1}) {
        LineBuffer buffer;
        QByteArrayList got;
        bool failed = false;
        try {
            for (qsizetype i = 0; i < input.size(); i += step) {
                // mid clamps the last piece to what is left of the input.
                buffer.append(input.mid(i, step));
                // Every complete line is drained after each append, since one piece can finish
                // several lines.
                while (auto line = buffer.takeLine())
                    got.append(*line);
            }
        } catch (const bf::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Max line length exceeded."));
            failed = true;
        }
        QCOMPARE(got, expected);
        QCOMPARE(failed, tooLong);
    }
}

void TestLineBuffer::countedBytesAfterLine()
{
    // An IMAP literal: a line announcing 7 bytes, then the bytes, which may
    // hold line ends and a ")" line, then the rest of the response.
    const QByteArray input = "* 1 FETCH (RFC822 {7}\r\na\r\n)\r\nb)\r\nC1 OK\r\n";
    LineBuffer buffer;
    QByteArrayList got;
    // pending is the byte count of a literal still to be taken, or -1 while reading lines.
    qsizetype pending = -1;
    for (char c : input) {
        buffer.append(QByteArray(1, c));
        for (;;) {
            // takeBytes gives nothing until all pending bytes are buffered; the loop then waits
            // for more input instead of reading a line out of the middle of the literal.
            if (pending >= 0) {
                auto block = buffer.takeBytes(pending);
                if (!block)
                    break;
                got.append("[" + *block + "]");
                pending = -1;
            }
            auto line = buffer.takeLine();
            if (!line)
                break;
            got.append(*line);
            if (line->endsWith("{7}"))
                pending = 7;
        }
    }
    // The 7 bytes "a\r\n)\r\nb" come out as one block, and the ")" after them as the next line.
    QCOMPARE(got, (QByteArrayList{"* 1 FETCH (RFC822 {7}", "[a\r\n)\r\nb]", ")", "C1 OK"}));
}

// A large literal is handed over without a copy when little follows it; the
// bytes and the lines after it come out the same however the network cut
// them and whatever came before.
void TestLineBuffer::largeCountedBlock_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArrayList>("afterLines");
    QTest::addColumn<int>("step");
    const QByteArray reply = ")\r\nC1 OK\r\n";
    const QByteArrayList replyLines{")", "C1 OK"};
    const QByteArray longLine(300000, 'z');
    // A step of 0 feeds the whole input in one append.
    QTest::newRow("nothing after, at once")
        << QByteArray() << QByteArray() << QByteArrayList{} << 0;
    QTest::newRow("reply after, at once") << QByteArray("x\r\n") << reply << replyLines << 0;
    QTest::newRow("reply after, in pieces") << QByteArray("x\r\n") << reply << replyLines << 4093;
    // The 300000-byte line after the block is longer than the 200000-byte block itself.
    QTest::newRow("more after than the block") << QByteArray() << longLine + "\r\n"
                                               << QByteArrayList{longLine} << 0;
    QTest::newRow("more after, in pieces") << QByteArray("x\r\n") << longLine + "\r\n"
                                           << QByteArrayList{longLine} << 65536;
}

void TestLineBuffer::largeCountedBlock()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArrayList, afterLines);
    QFETCH(int, step);
    // Filling with i % 251 gives a pattern that repeats only every 251 bytes, so a block shifted
    // by fewer bytes than that compares unequal.
    QByteArray literal(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < literal.size(); ++i)
        literal[i] = char(i % 251);
    const QByteArray input = before + "* 1 FETCH (RFC822 {200000}\r\n" + literal + after;

    LineBuffer buffer;
    const qsizetype piece = step ? step : input.size();
    qsizetype fed = 0;
    auto feed = [&] {
        buffer.append(input.mid(fed, piece));
        fed += piece;
    };
    std::optional<QByteArray> line;
    // Lines before the FETCH line, such as "x", are discarded, and more input is fed only when no
    // whole line is buffered.
    while (!(line = buffer.takeLine(100000)) || *line != "* 1 FETCH (RFC822 {200000}")
        if (!line)
            feed();
    std::optional<QByteArray> block;
    // Input is fed until all 200000 bytes of the block are buffered.
    while (!(block = buffer.takeBytes(literal.size())))
        feed();
    QCOMPARE(*block, literal);
    QByteArrayList rest;
    // All remaining input goes in first; lines are then taken with a limit of 400000, above the
    // 300000-byte line.
    while (fed < input.size())
        feed();
    while (auto next = buffer.takeLine(400000))
        rest.append(*next);
    QCOMPARE(rest, afterLines);
    // Every byte fed has been consumed by the lines and the block.
    QVERIFY(buffer.isEmpty());
}

// A large line is handed over where it lies when little follows it, else
// copied: the lines come out the same either way, however the network cut
// them, with CR LF or LF line ends and short lines around them.
void TestLineBuffer::largeLines_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<int>("step");
    QByteArray large(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = "<p>html ,\t\r"[i % 13];
    large.back() = 'x'; // no CR in front of the line end
    // A line longer than large, so more follows large than large itself.
    const QByteArray larger = QByteArray(250000, 'y');
    QTest::newRow("alone, at once") << QByteArrayList{large} << QByteArray("\r\n") << 0;
    QTest::newRow("between short lines, at once")
        << QByteArrayList{"+OK", large, "."} << QByteArray("\r\n") << 0;
    QTest::newRow("between short lines, in pieces")
        << QByteArrayList{"+OK", large, "."} << QByteArray("\r\n") << 4093;
    QTest::newRow("lf, in pieces")
        << QByteArrayList{"+OK", large, "."} << QByteArray("\n") << 16384;
    QTest::newRow("more after than the line, at once")
        << QByteArrayList{large, larger, "."} << QByteArray("\r\n") << 0;
    // Two lines one byte apart in length, fed in 1000-byte pieces.
    QTest::newRow("one byte short of a block")
        << QByteArrayList{QByteArray(65535, 'a'), QByteArray(65536, 'b'), "c"} << QByteArray("\r\n")
        << 1000;
}

void TestLineBuffer::largeLines()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, end);
    QFETCH(int, step);
    // Every line, the last included, is followed by end.
    const QByteArray input = lines.join(end) + end;
    const qsizetype piece = step ? step : input.size();
    LineBuffer buffer;
    QByteArrayList got;
    for (qsizetype fed = 0; fed < input.size(); fed += piece) {
        buffer.append(input.mid(fed, piece));
        // The limit of 300000 is above every line length used in these rows.
        while (auto line = buffer.takeLine(300000))
            got.append(*line);
    }
    // Comparing the count first, then line by line, points a failure at one line.
    QCOMPARE(got.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(got[i], lines[i]);
    QVERIFY(buffer.isEmpty());
}

void TestLineBuffer::dataLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArrayList>("expected");
    const QByteArray big(20000, 'h');
    QTest::newRow("longer than a status line") << big + "\r\n.\r\n"
                                               << 30000 << QByteArrayList{big, "."};
    // With limit 4, "abcd" fits exactly and "abcde", one byte over, is dropped.
    QTest::newRow("at the limit") << QByteArray("abcd\r\nabcde\r\n.\r\n") << 4
                                  << QByteArrayList{"abcd", "[dropped]", "."};
    QTest::newRow("dropped, lone lf")
        << QByteArray("abcdefgh\n.\n") << 4 << QByteArrayList{"[dropped]", "."};
    QTest::newRow("dropped line of any length") << big + "\r\nok\r\n"
                                                << 10 << QByteArrayList{"[dropped]", "ok"};
}

void TestLineBuffer::dataLines()
{
    // A line past the limit is dropped piece by piece as it comes (never
    // held whole), and the next line is read in step.
    QFETCH(QByteArray, input);
    QFETCH(int, limit);
    QFETCH(QByteArrayList, expected);
    for (const int step : {int(input.size()), 1, 7}) {
        LineBuffer buffer;
        QByteArrayList got;
        // skipping is set once takeLine throws; skipLine then drops buffered bytes and returns
        // true only when it has consumed that line's end.
        bool skipping = false;
        qsizetype most = 0;
        for (qsizetype i = 0; i < input.size(); i += step) {
            buffer.append(input.mid(i, step));
            // most records the largest buffer size seen, to show the dropped line was never held
            // whole.
            most = qMax(most, buffer.size());
            for (;;) {
                if (skipping) {
                    if (!buffer.skipLine())
                        break;
                    skipping = false;
                    got.append("[dropped]");
                }
                try {
                    const auto line = buffer.takeLine(limit);
                    if (!line)
                        break;
                    got.append(*line);
                } catch (const bf::Error &) {
                    skipping = true;
                }
            }
        }
        QCOMPARE(got, expected);
        // The buffer stays within limit + 1 plus one piece: with limit 10 and step 7 that is at
        // most 18 bytes, though the dropped line is 20000 bytes.
        QVERIFY2(most <= limit + 1 + step, qPrintable(QString::number(most)));
    }
}

void TestLineBuffer::skipBytes()
{
    LineBuffer buffer;
    buffer.append("0123456789");
    // skipBytes returns how many bytes it removed, capped at what is buffered: 100 asked, 6 left.
    QCOMPARE(buffer.skipBytes(4), 4);
    QCOMPARE(buffer.skipBytes(100), 6);
    QVERIFY(buffer.isEmpty());
    // The emptied buffer still reads new lines normally.
    buffer.append("ab\r\n");
    QCOMPARE(buffer.takeLine(), std::optional<QByteArray>("ab"));
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "tst_linebuffer.moc"
