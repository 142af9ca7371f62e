/*
 * Checks the HTML-to-text conversion against exact expected strings, both as one string from
 * bf::htmlToText and as lines from bf::htmlToTextLines. It also pins the tokens bf::HtmlTokenizer
 * cuts from a few lines, the size and membership of the entity name table, and the html2text
 * command of the tool named by the BF_TOOL environment variable, run as a separate process. The
 * data rows fix the converter's rules case by case, such as the source coming back whenever no
 * text is left. The hostile rows feed inputs of about ten million characters and check only the
 * start and form of the result.
 */
#include "common/TextLines.h"
#include "reading/HtmlEntities.h"
#include "reading/HtmlToText.h"
#include "reading/HtmlTokenizer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstHtmlToText : public QObject
{
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    void tokens_data();
    void tokens();
    void entityTable();
    void hostileInput_data();
    void hostileInput();
    void linkTargetsStopGrowing();
    void toolWritesConversion();
    void toolRejectsMissingFile();
};

void TstHtmlToText::convert_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    // Title, line breaks.
    QTest::newRow("title") << u"<html><head><title>Hi</title></head>"_s << u"Title: Hi\r\n"_s;
    // A title puts "Title: " at the start of the line, before text already gathered on it, so "Hi"
    // ends up after the prefix.
    QTest::newRow("title prefixes the line so far")
        << u"Hi<title>There"_s << u"Title: HiThere\r\n"_s;
    QTest::newRow("br") << u"Hello<br>World"_s << u"Hello\r\nWorld\r\n"_s;
    QTest::newRow("two br") << u"Hello<br><br>World"_s << u"Hello\r\n\r\nWorld\r\n"_s;
    // A '/' straight after "br" keeps the tag from being a break, while a blank or another
    // character such as '.' ends the name and the break counts.
    QTest::newRow("br/ is no break") << u"Hello<br/>World"_s << u"HelloWorld\r\n"_s;
    QTest::newRow("br / is a break") << u"Hello<br />World"_s << u"Hello\r\nWorld\r\n"_s;
    QTest::newRow("br at line end") << u"Hello<br>\r\nWorld"_s << u"Hello\r\nWorld\r\n"_s;
    QTest::newRow("br name ends at other character") << u"<br.x>A"_s << u"\r\nA\r\n"_s;
    QTest::newRow("blank between < and br") << u"x< br>y"_s << u"x\r\ny\r\n"_s;
    // When the conversion leaves no text at all, the result is the source rather than an empty
    // string; the style-only and tags-only rows below rely on the same rule.
    QTest::newRow("only br gives the source") << u"<br>"_s << u"<br>"_s;

    // Anchors and their targets.
    QTest::newRow("anchor quoted") << u"<a href=\"x\">Open</a>"_s << u"(Open) x\r\n"_s;
    QTest::newRow("anchor single quoted") << u"<a href='x'>Open</a>"_s << u"(Open) x\r\n"_s;
    QTest::newRow("anchor unquoted") << u"<a href=xyz>Open</a>"_s << u"(Open) y\r\n"_s;
    QTest::newRow("empty href") << u"<a href=\"\">Open</a>"_s << u"(Open) \r\n"_s;
    QTest::newRow("blanks around =") << u"<a href = \"xy\">Go</a>"_s << u"(Go) xy\r\n"_s;
    QTest::newRow("> inside quotes") << u"<a href=\"a>b\">Go</a>"_s << u"(Go) a>b\r\n"_s;
    QTest::newRow("anchor without href") << u"<a name=\"top\">Top</a>"_s << u"(Top) \r\n"_s;
    // Targets gather along a line: the second "</a>" prints both targets so far as "xy", while the
    // next row shows a new line starting over.
    QTest::newRow("two links on a line")
        << u"<a href=\"x\">A</a> and <a href=\"y\">B</a>"_s << u"(A) x and (B) xy\r\n"_s;
    QTest::newRow("links on two lines")
        << u"<a href=\"x\">A</a>\r\n<a href=\"y\">B</a>"_s << u"(A) x\r\n(B) y\r\n"_s;
    QTest::newRow("link text over lines")
        << u"<a href=\"x\">A\r\nB</a>"_s << u"(A) \r\n(B) x\r\n"_s;
    QTest::newRow("href value over lines")
        << u"<a href=\"abc\r\ndef\">Go</a>"_s << u"(Go) abef\r\n"_s;
    QTest::newRow("href of any tag counts")
        << u"<link href=\"s.css\">\r\n<a>Go</a>"_s << u"(Go) s.css\r\n"_s;
    // An entity or an unfinished reference cuts the link text, each piece gets its own
    // parentheses, and the target follows only the last piece; "&amp;" prints nothing, so the
    // first piece is "()".
    QTest::newRow("entity in link text") << u"<a href=\"u\">&amp;Go</a>"_s << u"() (Go) u\r\n"_s;
    QTest::newRow("unfinished reference splits text") << u"<a>&#12x</a>"_s << u"(&#12) (x) \r\n"_s;
    QTest::newRow("unfinished hex reference")
        << u"<a>&#xG</a><a>&#</a>"_s << u"(&#x) (G) (&#) \r\n"_s;
    QTest::newRow("tags in any case")
        << u"<A HREF=\"x\">Go</A><BR>Next<Br>"_s << u"(Go) x\r\nNext\r\n"_s;

    // Lists.
    QTest::newRow("unordered list")
        << u"<ul>\r\n<li>One\r\n<li>Two\r\n</ul>"_s << u"-One\r\n-Two\r\n"_s;
    // The item counter is not reset by "</ol>" or by a new "<ol>", so the second list goes on at
    // 3.
    QTest::newRow("ordered lists go on counting")
        << u"<ol>\r\n<li>A</li>\r\n<li>B</li>\r\n</ol>\r\n<ol>\r\n<li>C\r\n<li>D\r\n</ol>"_s
        << u"1.A\r\n2.B\r\n3.C\r\n4.D\r\n"_s;
    // Item marks gather at the start of the line rather than before each item, so two items give
    // "--AB"; with both lists open, the number comes before the dash.
    QTest::newRow("two items on a line") << u"<ul><li>A<li>B</ul>"_s << u"--AB\r\n"_s;
    QTest::newRow("item outside a list") << u"<li>Item"_s << u"Item\r\n"_s;
    QTest::newRow("item in both lists") << u"<ol><ul><li>X"_s << u"1.-X\r\n"_s;

    // Style and script.
    QTest::newRow("style over lines")
        << u"Before\r\n<style>\r\np { color: red }\r\n</style>\r\nAfter"_s
        << u"Before\r\nAfter\r\n"_s;
    QTest::newRow("style only gives the source") << u"<style>\r\np { color: red }\r\n</style>"_s
                                                 << u"<style>\r\np { color: red }\r\n</style>"_s;
    QTest::newRow("style closed on its line") << u"A<style>p{}</style>B"_s << u"AB\r\n"_s;
    // A line whose script is still open at its end is expected to be dropped whole, "Keep"
    // included, while text after "</script>" on the next line stays.
    QTest::newRow("script open at line end")
        << u"Keep<script>var a;\r\nvar b;</script>Tail"_s << u"var b;Tail\r\n"_s;
    QTest::newRow("br inside a script") << u"<script>a<br>b</script>"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("script closed on its line") << u"A<script>x()</script>B"_s << u"Ax()B\r\n"_s;

    // Entities.
    QTest::newRow("ampersand entity") << u"Tom &amp; Jerry"_s << u"Tom  Jerry\r\n"_s;
    QTest::newRow("decimal reference") << u"A&#169;B"_s << u"AB\r\n"_s;
    QTest::newRow("hex references") << u"A&#x41;B&#X4a;C"_s << u"ABC\r\n"_s;
    QTest::newRow("empty references") << u"A&#;B&#x;C"_s << u"ABC\r\n"_s;
    QTest::newRow("unknown entity kept") << u"Fish &chips; here"_s << u"Fish &chips; here\r\n"_s;
    QTest::newRow("entity without ;") << u"AT&amp T"_s << u"AT&amp T\r\n"_s;
    QTest::newRow("entity names exact case") << u"a &AMP; b &Eacute; c"_s << u"a &AMP; b  c\r\n"_s;
    // These names are outside the entity table and stay as written, while the next row's names are
    // in it and vanish; entityTable checks the same membership directly.
    QTest::newRow("names left out")
        << u"&tilde;&zwj;&zwnj;&lrm;&rlm;&Yuml;"_s << u"&tilde;&zwj;&zwnj;&lrm;&rlm;&Yuml;\r\n"_s;
    QTest::newRow("names dropped")
        << u"a&brkbar;b&die;c&hibar;d&yuml;e&thetasym;f&sup1;g"_s << u"abcdefg\r\n"_s;
    QTest::newRow("ampersand after <") << u"x<&y"_s << u"x&y\r\n"_s;

    // Blanks and control characters.
    QTest::newRow("tab joins words") << u"Hello\t  World"_s << u"HelloWorld\r\n"_s;
    QTest::newRow("second tab") << u"A\t\t B"_s << u"AB\r\n"_s;
    QTest::newRow("leading blanks stay") << u"   Indented"_s << u"   Indented\r\n"_s;
    QTest::newRow("leading tab goes") << u"\t  Tabbed"_s << u"Tabbed\r\n"_s;
    // Control characters below 0x20 go, together with a blank right after one, as "\x1f " shows;
    // 0x7f is kept.
    QTest::newRow("control characters") << u"A\0B\x1f C\x7f"_s << u"ABC\x7f\r\n"_s;
    QTest::newRow("blank lines are not output") << u"A\r\n\r\n   \r\nB"_s << u"A\r\nB\r\n"_s;
    QTest::newRow("CR, LF and CR LF") << u"A\rB\nC\r\nD"_s << u"A\r\nB\r\nC\r\nD\r\n"_s;
    QTest::newRow("> and = in text") << u"1 > 0 = true"_s << u"1 > 0 = true\r\n"_s;
    QTest::newRow("non-ASCII text") << u"Grüße – €"_s << u"Grüße – €\r\n"_s;

    // Tags, comments, and input without text.
    QTest::newRow("tag names with digits") << u"<h1>Head</h1>"_s << u"Head\r\n"_s;
    // An unclosed '<' carries the tag across the line end, so "b" and "c" vanish and only the text
    // outside the tag is kept.
    QTest::newRow("tag over lines") << u"a < b\r\nc > d"_s << u"a \r\n d\r\n"_s;
    QTest::newRow("comment") << u"A<!-- hidden -->B"_s << u"AB\r\n"_s;
    QTest::newRow("comment over lines") << u"A<!-- one\r\ntwo\r\nthree -->B"_s << u"A\r\nB\r\n"_s;
    QTest::newRow("short comment") << u"<!-->Hi"_s << u"Hi\r\n"_s;
    QTest::newRow("only tags and blanks")
        << u"<html>\r\n<body> </body>\r\n</html>"_s << u"<html>\r\n<body> </body>\r\n</html>"_s;
    // Returning the source still turns CR, LF and CR LF each into CR LF.
    QTest::newRow("source comes back with CR LF")
        << u"<p>\n</p>\r</div>\n"_s << u"<p>\r\n</p>\r\n</div>\r\n"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TstHtmlToText::convert()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(bf::htmlToText(html), text);
    // Line by line, the same text.
    QCOMPARE(bf::htmlToTextLines(html), bf::splitLines(text));
}

// The cuts themselves, for a few lines where they are easy to get wrong.
void TstHtmlToText::tokens_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("tokens");

    QTest::newRow("anchor")
        << QStringList{u"<a href=\"x\">Hi &amp;</a>"_s}
        << u"s(<) n(a) b( ) a(href) s(=) v(\"x\") s(>) t(Hi ) e(&amp;) s(<) n(/a) s(>) L()"_s;
    // Text before an entity is reported even when it is empty, as "t()".
    QTest::newRow("empty text before entity")
        << QStringList{u"&amp;x"_s} << u"t() e(&amp;) t(x) L()"_s;
    // The tokenizer keeps its state across startLine calls, so the quote opened on the first line
    // makes "b'" on the second a value, not text.
    QTest::newRow("quoted value over lines")
        << QStringList{u"<p title='a"_s, u"b'c>"_s}
        << u"s(<) n(p) b( ) a(title) s(=) v('a) L() v(b') a(c) s(>) L()"_s;
    // Inside the tag, the space and the following tab run come out as two blank tokens; in text,
    // 0x01 with the blank after it forms a single blank token.
    QTest::newRow("blank runs")
        << QStringList{u"<p \t x>\tA \x01 B"_s}
        << u"s(<) n(p) b( ) b(\t ) a(x) s(>) b(\t) t(A ) b(\x01 ) t(B) L()"_s;
    // An unfinished "&#12" stays inside the text token, while the empty "&#x;" is an entity token
    // of its own.
    QTest::newRow("unfinished reference")
        << QStringList{u"a&#12b&#x;c"_s} << u"t(a&#12) t(b) e(&#x;) t(c) L()"_s;
    QTest::newRow("comment") << QStringList{u"<!-- a -->b"_s} << u"c(<!--) c( a -->) t(b) L()"_s;
}

void TstHtmlToText::tokens()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, tokens);
    // One tokenizer serves every line of a row, so state left open at one line's end reaches the
    // next.
    bf::HtmlTokenizer tokenizer;
    QStringList seen;
    using Kind = bf::HtmlTokenizer::Kind;
    for (const QString &line : lines) {
        tokenizer.startLine(line);
        for (;;) {
            const bf::HtmlTokenizer::Token t = tokenizer.next();
            // Each token prints as a letter with its text in parentheses. The letter is looked up
            // by the Kind's integer value, so this string needs one letter per enumerator in
            // declaration order. "L" marks the end-of-line token that ends each line's loop.
            static const char kCodes[] = "tnavecbsL"; // in the order of Kind
            seen.append(QChar::fromLatin1(kCodes[int(t.kind)]) + u'(' + t.text.toString() + u')');
            if (t.kind == Kind::EndOfLine)
                break;
        }
    }
    QCOMPARE(seen.join(u' '), tokens);
}

void TstHtmlToText::entityTable()
{
    // Membership is exact and case-sensitive, so "NBSP", the empty name and "thetasyms", which
    // only begins with a listed name, are all rejected.
    QCOMPARE(bf::htmlEntityNameCount(), 249);
    for (const QString &name : {u"nbsp"_s, u"AElig"_s, u"euro"_s, u"hibar"_s, u"zeta"_s})
        QVERIFY2(bf::isHtmlEntityName(name), qPrintable(name));
    for (const QString &name : {u"Yuml"_s, u"tilde"_s, u"NBSP"_s, u"apos"_s, u""_s, u"thetasyms"_s})
        QVERIFY2(!bf::isHtmlEntityName(name), qPrintable(name));
}

// Inputs built to trip a scanner up: each must come back, and keep the
// result's form (the source again, or lines that end in CR LF).
void TstHtmlToText::hostileInput_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("startOfText"); // empty: the source comes back

    const qsizetype big = 10 * 1000 * 1000;
    // fill repeats a unit up to ten million characters: "&amp;" has five, giving 2,000,000 copies,
    // while units whose size does not divide 10,000,000 fall a little short.
    auto fill = [big](const QString &unit) { return unit.repeated(big / unit.size()); };

    QTest::newRow("unclosed double quote over lines")
        << u"<a href=\""_s + u"x y z\r\n"_s.repeated(5000) + u"\">Done</a>"_s
        << u"(Done) x y  y  y "_s;
    QTest::newRow("unclosed single quote over lines")
        << u"<p title='"_s + u"<b>text</b>\r\n"_s.repeated(5000) << QString();
    QTest::newRow("unclosed comment over lines")
        << u"<!--"_s + u"text -- > more\r\n"_s.repeated(5000) << QString();
    QTest::newRow("unclosed tag over lines") << u"<p "_s + u"a=b c\n"_s.repeated(5000) << QString();
    QTest::newRow("10 MB of text") << fill(u"word word "_s) << u"word word word"_s;
    QTest::newRow("10 MB of entities") << fill(u"&amp;"_s) << QString();
    QTest::newRow("10 MB of unfinished references") << fill(u"&#1"_s) << u"&#1&#1"_s;
    QTest::newRow("10 MB of digits after &#") << u"<a>&#"_s + fill(u"1"_s) << u"(&#111"_s;
    // "<li>" has four characters, so 2,500,000 items share one line; the result must start with
    // that count as the number, followed by the unordered list's dash.
    QTest::newRow("10 MB of items") << u"<ul><ol>"_s + fill(u"<li>"_s) << u"2500000.-"_s;
    QTest::newRow("10 MB of <") << fill(u"<"_s) << QString();
    QTest::newRow("10 MB of &") << fill(u"&"_s) << u"&&&"_s;
    QTest::newRow("10 MB of comment starts") << fill(u"<!--"_s) << QString();
    QTest::newRow("10 MB of quotes") << u"<p a="_s + fill(u"\""_s) << QString();
    QTest::newRow("10 MB of br") << u"x"_s + fill(u"<br>"_s) << u"x\r\n\r\n"_s;
    QTest::newRow("10 MB of control characters")
        << fill(u"\0\x01\t\r\x1f \x7f"_s) << u"\x7f\r\n\x7f"_s;
    QTest::newRow("10 MB of NUL") << fill(u"a\0"_s) << u"aaa"_s;
}

void TstHtmlToText::hostileInput()
{
    QFETCH(QString, html);
    QFETCH(QString, startOfText);
    const QString text = bf::htmlToText(html);
    if (startOfText.isEmpty()) {
        // The source comes back with each lone LF widened to CR LF, so the size grows by the LFs
        // not already in CR LF. For example, "<p " plus 5000 copies of "a=b c\n" has 30,003
        // characters and must give 35,003. None of these rows has a lone CR.
        QCOMPARE(text.size(), html.size() + html.count(u'\n') - html.count(u"\r\n"_s));
    } else {
        QCOMPARE(text.left(startOfText.size()), startOfText);
        QVERIFY(text.endsWith(u"\r\n"_s));
    }
}

// Every "</a>" brings all targets of its line so far. That is how the text
// reads with a few links, but a line of a million links must not take the
// square of its length in time and memory.
void TstHtmlToText::linkTargetsStopGrowing()
{
    // Each link has 19 characters, so the line holds 9,500,000. If every "</a>" repeated all
    // earlier three-letter targets, the output would reach about 375 billion characters. The
    // bounds demand more than 16 MiB but at most 16 MiB plus three times the input.
    const QString line = u"<a href=\"xyz\">t</a>"_s.repeated(500 * 1000);
    const QString text = bf::htmlToText(line);
    QVERIFY(text.startsWith(u"(t) xyz(t) xyzxyz(t) "_s));
    QVERIFY(text.size() > 16 * 1024 * 1024);
    QVERIFY(text.size() <= 16 * 1024 * 1024 + 3 * line.size());
}

void TstHtmlToText::toolWritesConversion()
{
    // Without BF_TOOL set, the test fails instead of running nothing.
    const QString tool = qEnvironmentVariable("BF_TOOL");
    QVERIFY2(!tool.isEmpty(), "BF_TOOL is not set");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"mail.html"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The UTF-8 bytes are split into two literals so that the escape "\x9f" does not swallow the
    // following 'e', which is a hex digit.
    file.write("<p>Gr\xc3\xbc\xc3\x9f"
               "e &amp; \xe2\x82\xac</p>\n<br>x\n");
    file.close();

    QProcess process;
    process.start(tool, {u"html2text"_s, file.fileName()});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The entity leaves two blanks, and the "<br>" that opens the second line gives an empty line
    // before "x".
    QCOMPARE(process.readAllStandardOutput(), QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                         "e  \xe2\x82\xac\r\n\r\nx\r\n"));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void TstHtmlToText::toolRejectsMissingFile()
{
    const QString tool = qEnvironmentVariable("BF_TOOL");
    QVERIFY2(!tool.isEmpty(), "BF_TOOL is not set");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess process;
    process.start(tool, {u"html2text"_s, dir.filePath(u"missing.html"_s)});
    QVERIFY(process.waitForFinished());
    // A file that cannot be read gives exit code 1, a message on standard error beginning "Cannot
    // read \"", and nothing on standard output.
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QVERIFY(process.readAllStandardError().startsWith("Cannot read \""));

    // The same QProcess is started again once the first run has finished; without the FILE
    // argument, the tool exits with 2 and prints its usage.
    process.start(tool, {u"html2text"_s});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().startsWith("usage: bfmail-tool html2text FILE"));
}

QTEST_GUILESS_MAIN(TstHtmlToText)
#include "tst_htmltotext.moc"
