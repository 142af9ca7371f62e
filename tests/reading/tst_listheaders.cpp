/*
 * Checks how ListHeaders takes From, Subject and Date values out of a header block through three
 * entry points that must agree: parse on a QString, parseUtf8 on a UTF-8 string_view, and
 * collectUtf8 writing into three std::string outputs. The rows fix the reading rules: Resent-
 * values append to the plain ones, folded lines are not joined, names are case-sensitive, and a
 * blank must follow the colon.
 */
#include "reading/ListHeaders.h"

#include <QTest>

using namespace bf;

class TstListHeaders : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("date");
        const QString d = QStringLiteral("Tue, 3 Mar 2026 14:05:09 +0100");

        QTest::newRow("one of each")
            << QStringLiteral("From: a@x.org\r\nSubject: Hello\r\nDate: ") + d +
                   QStringLiteral("\r\n")
            << QStringLiteral("a@x.org") << QStringLiteral("Hello") << d;
        // Values append with no separator, so "x" then "y" gives "xy".
        QTest::newRow("Resent-From adds to From") << QStringLiteral("From: x\r\nResent-From: y\r\n")
                                                  << QStringLiteral("xy") << QString() << QString();
        QTest::newRow("Resent-Date adds to Date") << QStringLiteral("Date: 1\r\nResent-Date: 2")
                                                  << QString() << QString() << QStringLiteral("12");
        // A line feeds one field: here From outranks Subject on the same line, and the next row
        // has Subject outranking Date, even when neither starts the line.
        QTest::newRow("From inside a Subject wins")
            << QStringLiteral("Subject: re From: z") << QStringLiteral("z") << QString()
            << QString();
        QTest::newRow("Subject before Date on one line")
            << QStringLiteral("X: Date: d Subject: s") << QString() << QStringLiteral("s")
            << QString();
        // The value runs to the line end, with a second "From:" kept inside it.
        QTest::newRow("first From: of a line")
            << QStringLiteral("From: a From: b") << QStringLiteral("a From: b") << QString()
            << QString();
        QTest::newRow("folded Subject is not joined")
            << QStringLiteral("Subject: first part\r\n second part\r\nFrom: f")
            << QStringLiteral("f") << QStringLiteral("first part") << QString();
        // A continuation line still counts when it holds a name of its own.
        QTest::newRow("continuation line with a name counts")
            << QStringLiteral("To: a\r\n\tFrom: b\r\n") << QStringLiteral("b") << QString()
            << QString();
        QTest::newRow("case-sensitive") << QStringLiteral("from: a\r\nSUBJECT: b\r\ndate: c")
                                        << QString() << QString() << QString();
        // A tab after the colon does not count as the blank.
        QTest::newRow("no blank after the colon")
            << QStringLiteral("From:a\r\nSubject:\tb") << QString() << QString() << QString();
        // Only the one blank after the colon is dropped; the rest stay in the value.
        QTest::newRow("blanks kept") << QStringLiteral("Subject:  two  \r\n") << QString()
                                     << QStringLiteral(" two  ") << QString();
        QTest::newRow("LF and CR line ends")
            << QStringLiteral("From: a\nSubject: b\rDate: c") << QStringLiteral("a")
            << QStringLiteral("b") << QStringLiteral("c");
        QTest::newRow("CR CR LF") << QStringLiteral("From: a\r\r\nSubject: b")
                                  << QStringLiteral("a") << QStringLiteral("b") << QString();
        QTest::newRow("empty value")
            << QStringLiteral("Subject: \r\nFrom: ") << QString() << QString() << QString();
        QTest::newRow("non-ASCII value")
            << QStringLiteral("From: Zo\u00eb M\u00fcller <z@x.org>\r\nSubject: \u20ac 5")
            << QStringLiteral("Zo\u00eb M\u00fcller <z@x.org>") << QStringLiteral("\u20ac 5")
            << QString();
        QTest::newRow("empty block") << QString() << QString() << QString() << QString();
    }

    void parse()
    {
        QFETCH(QString, block);
        QFETCH(QString, from);
        QFETCH(QString, subject);
        QFETCH(QString, date);

        const ListHeaders h = ListHeaders::parse(block);
        QCOMPARE(h.from, from);
        QCOMPARE(h.subject, subject);
        QCOMPARE(h.date, date);

        // The UTF-8 forms read the same.
        const QByteArray utf8 = block.toUtf8();
        const std::string_view view(utf8.constData(), size_t(utf8.size()));
        const ListHeaders u = ListHeaders::parseUtf8(view);
        QCOMPARE(u.from, from);
        QCOMPARE(u.subject, subject);
        QCOMPARE(u.date, date);
        // The outputs start as "stale" so that the comparisons show collectUtf8 replaces their
        // contents, leaving them empty where a field is absent.
        std::string f = "stale", s = "stale", d = "stale";
        ListHeaders::collectUtf8(view, f, s, d);
        QCOMPARE(QString::fromStdString(f), from);
        QCOMPARE(QString::fromStdString(s), subject);
        QCOMPARE(QString::fromStdString(d), date);
    }

    // A block with LF line ends only is read line by line, not as one line.
    void manyLfOnlyLines()
    {
        QString block;
        for (int i = 0; i < 2000; ++i)
            block += QStringLiteral("X-Line: %1\nFrom: %2\n").arg(i).arg(i % 10);
        const ListHeaders h = ListHeaders::parse(block);
        QCOMPARE(h.from.size(), 2000);
        QVERIFY(h.from.startsWith(QStringLiteral("0123456789")));
    }
};

QTEST_GUILESS_MAIN(TstListHeaders)
#include "tst_listheaders.moc"
