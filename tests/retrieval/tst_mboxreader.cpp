/*
 * Checks that MboxReader::isMbox tells an mbox from a single message and that split cuts an mbox
 * at its "From " separator lines. The separators and the blank line before each following
 * separator are dropped, and one level of ">From " quoting is undone.
 */
#include "retrieval/MboxReader.h"

#include <QTest>

using namespace bf;

class TstMboxReader : public QObject
{
    Q_OBJECT
private slots:
    void notAnMbox()
    {
        const QByteArray eml = "From: a@example.com\nSubject: x\n\nbody\n";
        QVERIFY(!MboxReader::isMbox(eml));
        // Input that is not an mbox comes back unchanged as a single element.
        QCOMPARE(MboxReader::split(eml), QList<QByteArray>({eml}));
    }

    void split_data()
    {
        QTest::addColumn<QByteArray>("mbox");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::newRow("two messages")
            << QByteArray("From a@x Tue Mar  3 14:05:09 2009\nSubject: 1\n\none\n\n"
                          "From b@x Tue Mar  3 14:06:09 2009\nSubject: 2\n\ntwo\n")
            << QList<QByteArray>({"Subject: 1\n\none\n", "Subject: 2\n\ntwo\n"});
        // One leading ">" is removed from ">From" lines only, so ">>From" becomes ">From" while ">
        // From" stays as it is.
        QTest::newRow("quoted from lines")
            << QByteArray("From a@x Tue Mar  3 14:05:09 2009\nSubject: 1\n\n>From here\n>>From "
                          "there\n> From not\n")
            << QList<QByteArray>({"Subject: 1\n\nFrom here\n>From there\n> From not\n"});
        // A "From " line that does not follow a blank line is body text, not a separator.
        QTest::newRow("from inside a paragraph is text")
            << QByteArray("From a@x Tue Mar  3 14:05:09 2009\nSubject: 1\n\nline\nFrom me to you\n")
            << QList<QByteArray>({"Subject: 1\n\nline\nFrom me to you\n"});
        // Only the one blank line before the next separator is dropped; the CR LF ends and the
        // blank lines inside a message are kept.
        QTest::newRow("blank lines inside kept")
            << QByteArray("From a@x\r\nSubject: 1\r\n\r\na\r\n\r\n\r\nb\r\n\r\nFrom "
                          "b@x\r\nSubject: 2\r\n\r\nc\r\n")
            << QList<QByteArray>(
                   {"Subject: 1\r\n\r\na\r\n\r\n\r\nb\r\n", "Subject: 2\r\n\r\nc\r\n"});
        QTest::newRow("no final line end") << QByteArray("From a@x\nSubject: 1\n\nend")
                                           << QList<QByteArray>({"Subject: 1\n\nend"});
    }
    void split()
    {
        QFETCH(QByteArray, mbox);
        QFETCH(QList<QByteArray>, messages);
        QVERIFY(MboxReader::isMbox(mbox));
        QCOMPARE(MboxReader::split(mbox), messages);
    }
};

QTEST_GUILESS_MAIN(TstMboxReader)
#include "tst_mboxreader.moc"
