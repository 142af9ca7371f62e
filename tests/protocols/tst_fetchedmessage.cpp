#include "protocols/FetchedMessage.h"

#include <QTest>

using bf::FetchedMessage;

// A message as read from a server, cut at its first empty line and joined
// again: the parts and the whole come out the same whether the text was
// handed over or is still held elsewhere, and whichever part is larger.
class TestFetchedMessage : public QObject
{
    Q_OBJECT

private slots:
    void splitAndJoin_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        const QByteArray large(300000, 'b');
        const QByteArray manyLines = QByteArray("X-Line: v\r\n").repeated(30000);
        QTest::newRow("crlf") << QByteArray("Subject: a\r\nFrom: b\r\n\r\nbody\r\n")
                              << QByteArray("Subject: a\r\nFrom: b\r\n") << QByteArray("body\r\n");
        QTest::newRow("lone lf") << QByteArray("Subject: a\n\nbody\n") << QByteArray("Subject: a\n")
                                 << QByteArray("body\n");
        QTest::newRow("no empty line") << QByteArray("Subject: a\r\nFrom: b\r\n")
                                       << QByteArray("Subject: a\r\nFrom: b\r\n") << QByteArray();
        QTest::newRow("header only, empty line last")
            << QByteArray("Subject: a\r\n\r\n") << QByteArray("Subject: a\r\n") << QByteArray();
        QTest::newRow("empty line first")
            << QByteArray("\r\nbody\r\n") << QByteArray() << QByteArray("body\r\n");
        QTest::newRow("empty body line inside the body")
            << QByteArray("S: a\r\n\r\none\r\n\r\ntwo\r\n") << QByteArray("S: a\r\n")
            << QByteArray("one\r\n\r\ntwo\r\n");
        QTest::newRow("large body on one line")
            << QByteArray("S: a\r\n\r\n" + large) << QByteArray("S: a\r\n") << large;
        QTest::newRow("large header")
            << QByteArray(manyLines + "\r\nb\r\n") << manyLines << QByteArray("b\r\n");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    }
    void splitAndJoin()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        const QByteArray whole = header + "\r\n" + body;

        // Kept elsewhere as well: the parts are copies, the text unchanged.
        const QByteArray kept = text;
        const FetchedMessage shared = FetchedMessage::split(kept);
        QCOMPARE(shared.header, header);
        QCOMPARE(shared.body, body);
        QCOMPARE(kept, text);
        QCOMPARE(shared.text(), whole);

        // Handed over: split and joined where it lies. A body larger than
        // its header after a CR LF empty line is not moved at all.
        QByteArray handed(text.constData(), text.size());
        const char *const at = handed.constData();
        FetchedMessage moved = FetchedMessage::split(std::move(handed));
        QCOMPARE(moved.header, header);
        QCOMPARE(moved.body, body);
        const QByteArray joined = std::move(moved).text();
        QCOMPARE(joined, whole);
        if (body.size() > header.size() && text.startsWith(header + "\r\n"))
            QCOMPARE(static_cast<const void *>(joined.constData()), static_cast<const void *>(at));

        // Parts made line by line (as a POP3 reply is read) join the same.
        FetchedMessage built{QByteArray(header.constData(), header.size()),
                             QByteArray(body.constData(), body.size())};
        QCOMPARE(std::move(built).text(), whole);
    }
};

QTEST_GUILESS_MAIN(TestFetchedMessage)
#include "tst_fetchedmessage.moc"
