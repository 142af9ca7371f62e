/*
 * Tests the line splitting in common/TextLines and MessageText's header summary and recipient
 * extraction. splitLines is checked both ways: each list must come back unchanged after joinCrLf
 * and a second split. headerSummary gets both the split lines and the raw block and must give the
 * same result for each. recipients reads lines in the form the pane shows them.
 */
#include "common/TextLines.h"
#include "reading/MessageText.h"

#include <QTest>

using namespace bf;

// A list of lines written as literals.
static QStringList L(std::initializer_list<const char *> lines)
{
    // Built from UTF-8 literals, so rows may hold non-ASCII text.
    QStringList list;
    for (const char *line : lines)
        list.append(QString::fromUtf8(line));
    return list;
}

class TstMessageText : public QObject
{
    Q_OBJECT
private slots:
    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // A null string gives no lines at all, not one empty line.
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("crlf") << QStringLiteral("a\r\nb\r\n") << L({"a", "b"});
        QTest::newRow("lone cr and lf") << QStringLiteral("a\rb\nc") << L({"a", "b", "c"});
        // LF followed by CR counts as two line ends with an empty line between them, while CR
        // followed by LF counts as one.
        QTest::newRow("lf cr is two ends") << QStringLiteral("a\n\rb") << L({"a", "", "b"});
        // Leading blank lines are kept, but a final line end adds no empty last line: "a\r\nb\r\n"
        // gives two lines.
        QTest::newRow("blank lines kept") << QStringLiteral("\r\n\r\nx") << L({"", "", "x"});
    }
    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(bf::splitLines(text), lines);
        // Round trip: joining with CRLF and splitting again must give back the same list.
        QCOMPARE(bf::splitLines(joinCrLf(lines)), lines);
    }

    void headerSummary_data()
    {
        QTest::addColumn<QString>("hdrs");
        QTest::addColumn<QStringList>("summary");
        // The order is fixed: From, To, Subject, Date, then Cc when present, and always an empty
        // line last.
        QTest::newRow("all four")
            << QStringLiteral(
                   "From: Ann <a@x>\r\nTo: b@y\r\nSubject: Hi\r\nDate: Mon, 1 Jan 2007\r\n")
            << L({"From: Ann <a@x>", "To: b@y", "Subject: Hi", "Date: Mon, 1 Jan 2007", ""});
        // A missing From or To is replaced by a warning line, while a missing Subject or Date
        // keeps its label with an empty value.
        QTest::newRow("no From") << QStringLiteral("To: b@y\r\nSubject: s\r\n")
                                 << L({"Warning: No \"From\" field found", "To: b@y", "Subject: s",
                                       "Date: ", ""});
        // Reply-To is not taken as To.
        QTest::newRow("no To") << QStringLiteral("From: a@x\r\nReply-To: r@x\r\n")
                               << L({"From: a@x", "Warning: No \"To\" field found!",
                                     "Subject: ", "Date: ", ""});
        // A second To line is trimmed and listed without its label.
        QTest::newRow("two To lines")
            << QStringLiteral("From: a@x\r\nTo: b@y\r\nTo:  c@z \r\n")
            << L({"From: a@x", "To: b@y", "c@z", "Subject: ", "Date: ", ""});
        // A folded line is trimmed and joined to the one before it with one space: "b@y," and
        // "c@z" give "b@y, c@z".
        QTest::newRow("folded To")
            << QStringLiteral("From: a@x\r\nTo: b@y,\r\n\t  c@z\r\nSubject: s\r\n")
            << L({"From: a@x", "To: b@y, c@z", "Subject: s", "Date: ", ""});
        // Names match without regard to case, labels are written in one fixed form, "X-To" is not
        // To, and Cc comes after Date wherever it stood.
        QTest::newRow("names without regard to case, Cc last")
            << QStringLiteral("cc: d@w\r\nFROM:a@x\r\nto: b@y\r\nX-To: no\r\n")
            << L({"From: a@x", "To: b@y", "Subject: ", "Date: ", "Cc: d@w", ""});
        // An empty To value is passed over, so the next To line becomes the labelled one.
        QTest::newRow("empty first To line")
            << QStringLiteral("From: a@x\r\nTo:\r\nTo: b@y\r\n")
            << L({"From: a@x", "To: b@y", "Subject: ", "Date: ", ""});
        // Lines cut at lone CRs and LFs, and blank lines, as splitLines cuts.
        QTest::newRow("mixed line ends")
            << QStringLiteral("From: a@x\rTo: b@y,\n c@z\r\n\r\nSubject:  s \n\tmore")
            << L({"From: a@x", "To: b@y, c@z", "Subject: s more", "Date: ", ""});
        // Each continuation line adds one space even when it is blank: the blank line and then "
        // c@z" give the two spaces in "b@y  c@z".
        QTest::newRow("folded line at the very end")
            << QStringLiteral("To: b@y\r\n \r\n\t c@z \r\n")
            << L({"Warning: No \"From\" field found", "To: b@y  c@z", "Subject: ", "Date: ", ""});
        // Encoded words are decoded in the values; the labels stay as they are.
        QTest::newRow("encoded words decoded after the label")
            << QStringLiteral("From: =?ISO-8859-1?Q?J=F6rg?= <j@x>\r\nTo: b@y\r\n"
                              "Subject:  =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= \r\n")
            << L({"From: Jörg <j@x>", "To: b@y", "Subject: Grüße", "Date: ", ""});
        // A line with no line end is still read, and a missing space after the colon is supplied.
        QTest::newRow("no line end at all")
            << QStringLiteral("Cc:x@y")
            << L({"Warning: No \"From\" field found", "Warning: No \"To\" field found!",
                  "Subject: ", "Date: ", "Cc: x@y", ""});
        QTest::newRow("empty block")
            << QString()
            << L({"Warning: No \"From\" field found", "Warning: No \"To\" field found!",
                  "Subject: ", "Date: ", ""});
    }
    void headerSummary()
    {
        QFETCH(QString, hdrs);
        QFETCH(QStringList, summary);
        QCOMPARE(MessageText::headerSummary(bf::splitLines(hdrs)), summary);
        // The block as one text gives the same summary as its lines.
        QCOMPARE(MessageText::headerSummary(hdrs), summary);
    }

    // recipients takes the value of the first To line and glues on the following lines with no
    // separator, untrimmed, stopping before the Subject line. In the rows, "To: a," " b" "c" gives
    // "a, bc".
    void recipients_data()
    {
        QTest::addColumn<QStringList>("pane");
        QTest::addColumn<QString>("recipients");
        QTest::newRow("continued list")
            << L({"From: x", "To: a", "b", "Subject: s"}) << QStringLiteral("ab");
        QTest::newRow("Reply-To passed over")
            << L({"Reply-To: r", "To: a", "Subject: s"}) << QStringLiteral("a");
        QTest::newRow("continues to the last line")
            << L({"To: a,", " b", "c"}) << QStringLiteral("a, bc");
        QTest::newRow("no To") << L({"From: x", "Warning: No \"To\" field found!"}) << QString();
        // Only "To: " is cut off, so the extra space and the trailing space stay.
        QTest::newRow("untrimmed") << L({"To:  a "}) << QStringLiteral(" a ");
    }
    void recipients()
    {
        QFETCH(QStringList, pane);
        QFETCH(QString, recipients);
        QCOMPARE(MessageText::recipients(pane), recipients);
    }
};

QTEST_GUILESS_MAIN(TstMessageText)
#include "tst_messagetext.moc"
