#include "TestMail.h"

#include "retrieval/MessageParseQueue.h"
#include "retrieval/MessageParser.h"
#include "retrieval/ReceivedMessageStorer.h"

#include <QTest>

using namespace bf;

// Messages parsed on the queue's thread come out in the order they went in,
// parsed as MessageParser parses them on the caller's thread.
class TstMessageParseQueue : public QObject
{
    Q_OBJECT

private slots:
    void keepsOrder()
    {
        QList<QByteArray> raw;
        for (int i = 0; i < 60; ++i)
            raw.append(i % 3 == 0 ? TestMail::withAttachments("With " + QByteArray::number(i), "x",
                                                              {{"a.pdf", QByteArray(5000, 'a')}})
                       : i % 3 == 1 ? TestMail::textAndHtml("Html " + QByteArray::number(i), "t",
                                                            "<html>h</html>")
                                    : TestMail::plain("Plain " + QByteArray::number(i)));
        const auto clock = [] { return QDateTime(QDate(2009, 3, 4), QTime(10, 0), Qt::UTC); };
        MessageParseQueue queue(clock);
        // Some ahead of the ones taken, as a run keeps one ahead.
        qsizetype next = 0;
        for (; next < 5; ++next)
            queue.submit(raw[next]);
        for (qsizetype taken = 0; taken < raw.size(); ++taken) {
            if (next < raw.size())
                queue.submit(raw[next++]);
            const MessageParseQueue::Parsed result = queue.take();
            const ReceivedMessage &parsed = result.message;
            const ReceivedMessage expected = MessageParser::parse(raw[taken]);
            QCOMPARE(result.headerBytes, ReceivedMessageStorer::headerBytes(expected, clock()));
            QVERIFY(parsed.rawHeader.isEmpty()); // the block holds its lines
            QCOMPARE(parsed.subject, expected.subject);
            QCOMPARE(parsed.parts.size(), expected.parts.size());
            for (qsizetype p = 0; p < parsed.parts.size(); ++p) {
                QCOMPARE(parsed.parts[p].content, expected.parts[p].content);
                QCOMPARE(parsed.parts[p].text, expected.parts[p].text);
            }
            QCOMPARE(parsed.body, expected.body);
        }
        QCOMPARE(queue.pending(), 0);
    }

    // Header blocks alone, as the header list asks for them, between whole
    // messages; no header text is made without a clock.
    void headersAndMessages()
    {
        MessageParseQueue queue;
        const QByteArray one = TestMail::plain("one");
        queue.submitHeader(one.left(one.indexOf("\r\n\r\n") + 2));
        queue.submit(TestMail::plain("two"));
        const MessageParseQueue::Parsed first = queue.take();
        QCOMPARE(first.message.subject, QStringLiteral("one"));
        QVERIFY(first.message.body.isEmpty());
        const MessageParseQueue::Parsed second = queue.take();
        QCOMPARE(second.message.subject, QStringLiteral("two"));
        QVERIFY(!second.message.body.isEmpty());
        QVERIFY(second.headerBytes.isEmpty());
        QVERIFY(!second.message.rawHeader.isEmpty()); // kept without a block made of it
    }

    // A queue destroyed with messages still in it finishes them and ends.
    void endsWithWorkLeft()
    {
        auto queue = std::make_unique<MessageParseQueue>();
        for (int i = 0; i < 10; ++i)
            queue->submit(TestMail::plain("left " + QByteArray::number(i)));
        queue.reset();
    }
};

QTEST_GUILESS_MAIN(TstMessageParseQueue)
#include "tst_messageparsequeue.moc"
