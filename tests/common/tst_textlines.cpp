/*
 * Checks the line-end helpers against each other: for every input, withCrLf and the in-place
 * makeCrLf must both give what splitting into lines and joining with CR LF gives. The final
 * comparison requires that splitting the converted text yields the same lines as splitting the
 * input, so conversion neither adds nor loses lines.
 */
#include "common/TextLines.h"

#include <QTest>

using namespace bf;

// The stored form of a text: every line end CR LF, the last line closed.
class TstTextLines : public QObject
{
    Q_OBJECT

private slots:
    void crLf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("crlf already") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("lf") << QStringLiteral("a\nb\n");
        QTest::newRow("no end") << QStringLiteral("a\nb");
        QTest::newRow("lone cr") << QStringLiteral("a\rb\r");
        QTest::newRow("cr cr lf") << QStringLiteral("\r\r\n");
        QTest::newRow("lf cr") << QStringLiteral("\n\r");
        QTest::newRow("blank lines") << QStringLiteral("\n\n\nx");
        QTest::newRow("mixed") << QStringLiteral("Grüße\r\nline\nnext\rend");
        QTest::newRow("one line end") << QStringLiteral("\n");
        // One 300000-character line followed by both end forms, so long input is covered.
        QTest::newRow("large") << QString(300000, QLatin1Char('x')) + QStringLiteral("\n\r\ny");
    }
    void crLf()
    {
        QFETCH(QString, text);
        const QString expected = joinCrLf(splitLines(text));
        QCOMPARE(withCrLf(text), expected);
        QString inPlace = text;
        makeCrLf(inPlace);
        QCOMPARE(inPlace, expected);
        QCOMPARE(splitLines(expected), splitLines(text));
    }
};

QTEST_GUILESS_MAIN(TstTextLines)
#include "tst_textlines.moc"
