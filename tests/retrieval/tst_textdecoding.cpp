/*
 * Checks how TextDecoding turns stored mail text into what the user reads: header values with
 * encoded words, the joining of neighbouring encoded words, address lists kept parseable, charset
 * fallback for undeclared 8-bit bytes, strict decoding and the byte form of saved HTML files. Each
 * data function pairs an input with the exact expected text, and the matching slot runs it through
 * TextDecoding. Header results must hold no U+FFFD, so anything undecodable has to come back as
 * stored rather than with replacement characters.
 */
#include "retrieval/TextDecoding.h"
#include "store/AddressListParser.h"

#include <QTest>

using namespace bf;

// Text from mail as the user reads it: header values with encoded words, and
// 8-bit text that declares no character set.
class TstTextDecoding : public QObject
{
    Q_OBJECT

private slots:
    void headerValue_data()
    {
        // The raw header value as it sits in the store.
        QTest::addColumn<QString>("stored");
        // The text the user should see after decoding.
        QTest::addColumn<QString>("shown");
        QTest::newRow("no encoded word")
            << QStringLiteral("Lunch on Friday?") << QStringLiteral("Lunch on Friday?");
        QTest::newRow("latin-1 Q with address")
            << QStringLiteral("=?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@example.org>")
            << QStringLiteral("Jörg Müller <jm@example.org>");
        QTest::newRow("cyrillic B")
            << QStringLiteral("=?UTF-8?B?0J/RgNC40LLQtdGC?=") << QStringLiteral("Привет");
        QTest::newRow("lower-case charset and encoding")
            << QStringLiteral("=?utf-8?b?0J/RgNC40LLQtdGC?=") << QStringLiteral("Привет");
        // The character's bytes are split across two words, so the words' bytes have to be joined
        // before conversion or the character would break.
        QTest::newRow("character split over two B words")
            << QStringLiteral("=?UTF-8?B?0J/RgNA=?= =?UTF-8?B?uNCy0LXRgg==?=")
            << QStringLiteral("Привет");
        // Folding white space between two words, here a tab and a blank, is dropped even across a
        // Q word split inside a character.
        QTest::newRow("character split over two Q words, folded")
            << QStringLiteral("=?utf-8?Q?caf=C3?=\t =?UTF-8?Q?=A9?=") << QStringLiteral("café");
        // Words with different encodings but the same charset still join into one byte run.
        QTest::newRow("B and Q words of one charset")
            << QStringLiteral("=?UTF-8?B?0J/RgNA=?= =?utf-8?q?=B8=D0=B2=D0=B5=D1=82?=")
            << QStringLiteral("Привет");
        // White space between two encoded words is dropped even when their charsets differ.
        QTest::newRow("blank between words of two charsets dropped")
            << QStringLiteral("=?iso-8859-1?q?a=E9?= =?utf-8?q?=C3=A9b?=")
            << QStringLiteral("aééb");
        QTest::newRow("plain text around words kept")
            << QStringLiteral("Re: =?utf-8?q?caf=C3=A9?= and more")
            << QStringLiteral("Re: café and more");
        // Quotes do not shield an encoded word; it is decoded and the quotes stay.
        QTest::newRow("word inside quotes")
            << QStringLiteral("\"=?utf-8?Q?Zo=C3=AB?=\" <z@example.org>")
            << QStringLiteral("\"Zoë\" <z@example.org>");
        QTest::newRow("word next to text")
            << QStringLiteral("Fwd:=?utf-8?Q?caf=C3=A9?=!") << QStringLiteral("Fwd:café!");
        // A language tag after * in the charset is ignored.
        QTest::newRow("language") << QStringLiteral("=?utf-8*en?Q?hello_world?=")
                                  << QStringLiteral("hello world");
        QTest::newRow("iso-2022-jp")
            << QStringLiteral("=?ISO-2022-JP?B?GyRCJEskWyRzGyhC?=") << QStringLiteral("にほん");
        QTest::newRow("windows-1252 quotes and euro")
            << QStringLiteral("=?windows-1252?Q?=93Hi=94_=80?=") << QStringLiteral("“Hi” €");
        // A latin-1 label is decoded with windows-1252, so bytes in the 0x80 to 0x9F range come
        // out as printable characters.
        QTest::newRow("latin-1 label read as windows-1252")
            << QStringLiteral("=?iso-8859-1?Q?=93Hi=94?=") << QStringLiteral("“Hi”");
        QTest::newRow("koi8-r") << QStringLiteral("=?koi8-r?B?8NLJ18XU?=")
                                << QStringLiteral("Привет");
        // An us-ascii word holding 8-bit bytes is read as windows-1252 rather than rejected.
        QTest::newRow("us-ascii with 8-bit bytes as windows-1252")
            << QStringLiteral("=?us-ascii?Q?caf=E9?=") << QStringLiteral("café");
        // An unknown charset leaves the word and the text around it exactly as stored.
        QTest::newRow("unknown charset kept")
            << QStringLiteral("Hi =?x-no-such-charset?Q?caf=E9?= there")
            << QStringLiteral("Hi =?x-no-such-charset?Q?caf=E9?= there");
        // Invalid base64, a wrong length or a bad =XX escape make the word stay as stored.
        QTest::newRow("broken base64 kept")
            << QStringLiteral("=?utf-8?B?w6k*?= x") << QStringLiteral("=?utf-8?B?w6k*?= x");
        QTest::newRow("base64 of impossible length kept")
            << QStringLiteral("=?utf-8?B?w6kAA?=") << QStringLiteral("=?utf-8?B?w6kAA?=");
        QTest::newRow("base64 without padding")
            << QStringLiteral("=?utf-8?B?Y2Fmw6k?=") << QStringLiteral("café");
        QTest::newRow("broken quoted-printable kept")
            << QStringLiteral("=?utf-8?Q?a=ZZ?=") << QStringLiteral("=?utf-8?Q?a=ZZ?=");
        // Bytes that are not valid UTF-8 under a UTF-8 label keep the word as stored instead of
        // producing U+FFFD.
        QTest::newRow("bytes that are not UTF-8 kept")
            << QStringLiteral("=?utf-8?Q?caf=E9?=") << QStringLiteral("=?utf-8?Q?caf=E9?=");
        // The broken word is kept with the blanks on both sides, while its good neighbours are
        // decoded.
        QTest::newRow("broken word between good ones keeps its blanks")
            << QStringLiteral("=?utf-8?Q?a?= =?utf-8?Q?=ZZ?= =?utf-8?Q?b?=")
            << QStringLiteral("a =?utf-8?Q?=ZZ?= b");
        // Only B and Q count as encodings; a word with any other letter, an unclosed word, a lone
        // =? or a blank inside is plain text.
        QTest::newRow("unknown encoding is no word")
            << QStringLiteral("=?utf-8?X?abc?=") << QStringLiteral("=?utf-8?X?abc?=");
        QTest::newRow("unfinished word")
            << QStringLiteral("=?utf-8?Q?abc") << QStringLiteral("=?utf-8?Q?abc");
        QTest::newRow("lone opener")
            << QStringLiteral("what =? is =?= this?") << QStringLiteral("what =? is =?= this?");
        QTest::newRow("blank inside a word is no word")
            << QStringLiteral("=?utf-8?Q?a b?=") << QStringLiteral("=?utf-8?Q?a b?=");
        // Only blanks between words are dropped; a CRLF between values survives.
        QTest::newRow("line break between values is kept")
            << QStringLiteral("=?utf-8?Q?a?=\r\n=?utf-8?Q?b?=") << QStringLiteral("a\r\nb");
        QTest::newRow("trailing blanks kept")
            << QStringLiteral("=?utf-8?Q?a?=  ") << QStringLiteral("a  ");
    }
    void headerValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(TextDecoding::decodeHeaderValue(stored), shown);
        // Decoding must never put in the replacement character, whatever the input.
        QVERIFY(!TextDecoding::decodeHeaderValue(stored).contains(QChar(0xFFFD)));
    }

    void joinEncodedWords_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("joined");
        // Quotes around a single word leave nothing to join, so the value stays unchanged.
        QTest::newRow("nothing to join") << QStringLiteral("\"=?utf-8?Q?Zo=C3=AB?=\" <z@x>")
                                         << QStringLiteral("\"=?utf-8?Q?Zo=C3=AB?=\" <z@x>");
        // Two neighbouring UTF-8 words, one B and one Q, are merged into one B word holding all
        // their bytes.
        QTest::newRow("split character")
            << QStringLiteral("=?UTF-8?B?0J/RgNA=?= =?utf-8?Q?=B8=D0=B2=D0=B5=D1=82?= <p@x>")
            << QStringLiteral("=?UTF-8?B?0J/RgNC40LLQtdGC?= <p@x>");
        // Words with different charsets are not merged.
        QTest::newRow("two charsets stay apart")
            << QStringLiteral("=?iso-8859-1?q?a?= =?utf-8?q?b?=")
            << QStringLiteral("=?iso-8859-1?q?a?= =?utf-8?q?b?=");
        // The broken word stops the join: a stays on its own, and b and c merge into one B word
        // after it.
        QTest::newRow("broken word between")
            << QStringLiteral("=?utf-8?Q?a?= =?utf-8?Q?=ZZ?= =?utf-8?Q?b?= =?utf-8?Q?c?=")
            << QStringLiteral("=?utf-8?Q?a?= =?utf-8?Q?=ZZ?= =?utf-8?B?YmM=?=");
        // Text other than white space between words prevents merging.
        QTest::newRow("text between") << QStringLiteral("=?utf-8?Q?a?=, =?utf-8?Q?b?=")
                                      << QStringLiteral("=?utf-8?Q?a?=, =?utf-8?Q?b?=");
    }
    void joinEncodedWords()
    {
        QFETCH(QString, value);
        QFETCH(QString, joined);
        QCOMPARE(TextDecoding::joinEncodedWords(value), joined);
        // Joining must not change what the value decodes to.
        QCOMPARE(TextDecoding::decodeHeaderValue(joined), TextDecoding::decodeHeaderValue(value));
    }

    // Address lists stay address lists when decoded: a reply takes the shown
    // text over as its recipients.
    void addressList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain name")
            << QStringLiteral("=?utf-8?Q?Zo=C3=AB?= <z@x>") << QStringLiteral("Zoë <z@x>");
        // Decoded text that holds a comma gets quotes, so the list still parses as two addresses.
        QTest::newRow("comma in a name gets quotes")
            << QStringLiteral("=?utf-8?Q?M=C3=BCller=2C_Hans?= <h@x>, b@y")
            << QStringLiteral("\"Müller, Hans\" <h@x>, b@y");
        QTest::newRow("already quoted")
            << QStringLiteral("\"=?utf-8?Q?M=C3=BCller=2C_Hans?=\" <h@x>")
            << QStringLiteral("\"Müller, Hans\" <h@x>");
        // A quote or backslash decoded inside quotes is escaped with a backslash.
        QTest::newRow("quote and backslash within quotes escaped")
            << QStringLiteral("\"=?utf-8?Q?a=22b=5Cc?=\" <a@x>")
            << QStringLiteral("\"a\\\"b\\\\c\" <a@x>");
        // Angle brackets from a decoded word are quoted so they are not taken for an address.
        QTest::newRow("angle bracket outside quotes")
            << QStringLiteral("=?utf-8?Q?x=3Cy=3E?= <a@x>") << QStringLiteral("\"x<y>\" <a@x>");
        // An undecodable word, comma included, stays as stored, so the parser still sees the same
        // addresses.
        QTest::newRow("undecodable word as stored")
            << QStringLiteral("=?x-no-such-cs?Q?=E9,?= <a@x>")
            << QStringLiteral("=?x-no-such-cs?Q?=E9,?= <a@x>");
    }
    void addressList()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(TextDecoding::decodeHeaderValue(stored, TextDecoding::Value::AddressList), shown);
        // The composer's parser finds the same addresses in both.
        const AddressList before = AddressListParser::parse(stored);
        const AddressList after = AddressListParser::parse(shown);
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i).address, before.at(i).address);
    }

    void mayHoldEncodedWords()
    {
        // True as soon as =? appears, even without a complete word; false when = and ? are apart
        // or in the other order. Takes both UTF-16 and byte views.
        QVERIFY(TextDecoding::mayHoldEncodedWords(QStringView(u"x =?utf-8?Q?a?=")));
        QVERIFY(TextDecoding::mayHoldEncodedWords(std::string_view("x =?")));
        QVERIFY(!TextDecoding::mayHoldEncodedWords(QStringView(u"a = ? b")));
        QVERIFY(!TextDecoding::mayHoldEncodedWords(std::string_view("a=b?")));
    }

    // 8-bit text with no declared character set: UTF-8 when it is valid
    // UTF-8, Windows-1252 otherwise.
    void undeclared8Bit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("text");
        // An empty charset means none was declared.
        QTest::newRow("ascii") << QByteArray("plain") << QByteArray() << QStringLiteral("plain");
        QTest::newRow("windows-1252 quotes, dash, euro")
            << QByteArray("\x93Hi\x94 \x96 \x80 caf\xe9") << QByteArray()
            << QStringLiteral("“Hi” – € café");
        // Bytes that windows-1252 leaves unassigned become the code points of the same value, and
        // 0xFF becomes U+00FF.
        QTest::newRow("codes windows-1252 leaves unused")
            << QByteArray("a\x81\x8d\x8f\x90\x9d\xff") << QByteArray()
            << QStringLiteral("a\u0081\u008d\u008f\u0090\u009d\u00ff");
        // Bytes that form valid UTF-8 are read as UTF-8 before windows-1252 is tried.
        QTest::newRow("valid utf-8")
            << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QByteArray() << QStringLiteral("café €");
        // A us-ascii label, an unknown label and an iso-8859-1 label all fall back to the same
        // windows-1252 reading.
        QTest::newRow("us-ascii label with 8-bit bytes")
            << QByteArray("caf\xe9") << QByteArray("us-ascii") << QStringLiteral("café");
        QTest::newRow("unknown charset")
            << QByteArray("caf\xe9") << QByteArray("x-nonsense") << QStringLiteral("café");
        QTest::newRow("iso-8859-1 label")
            << QByteArray("\x93q\x94") << QByteArray("ISO-8859-1") << QStringLiteral("“q”");
    }
    void undeclared8Bit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, charset);
        QFETCH(QString, text);
        QCOMPARE(TextDecoding::decode(bytes, charset), text);
        // decodeRaw must give the same text as decode with no charset.
        if (charset.isEmpty())
            QCOMPARE(TextDecoding::decodeRaw(bytes), text);
    }

    void strict()
    {
        QString out = QStringLiteral("untouched");
        // Invalid UTF-8, an unknown charset and a cut-off iso-2022-jp sequence all make
        // decodeStrict return false.
        QVERIFY(!TextDecoding::decodeStrict("caf\xe9", "utf-8", &out));
        QVERIFY(!TextDecoding::decodeStrict("caf\xe9", "x-nonsense", &out));
        QVERIFY(!TextDecoding::decodeStrict("\x1b$B$", "iso-2022-jp", &out));
        // A failed strict decode leaves the output string as it was.
        QCOMPARE(out, QStringLiteral("untouched"));
        // Only a successful decode writes the output.
        QVERIFY(TextDecoding::decodeStrict("\xf0\xd2\xc9", "KOI8-R", &out));
        QCOMPARE(out, QStringLiteral("При"));
    }

    // The saved HTML files carry a byte order mark; files without one, from
    // before, are read as undeclared 8-bit text.
    void htmlFiles()
    {
        const QString html = QStringLiteral("<p>Grüße “aus” Köln €</p>");
        const QByteArray bytes = TextDecoding::htmlFileBytes(html);
        // Saved bytes are the UTF-8 byte order mark followed by the text in UTF-8.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF<p>Gr\xC3\xBC\xC3\x9F"));
        QCOMPARE(TextDecoding::htmlFileText(bytes), html);
        // A file without the mark that is valid UTF-8 is read as UTF-8.
        QCOMPARE(TextDecoding::htmlFileText(html.toUtf8()), html);
        // A file without the mark that is not valid UTF-8 is read as windows-1252.
        QCOMPARE(TextDecoding::htmlFileText("<p>K\xf6ln \x80</p>"),
                 QStringLiteral("<p>Köln €</p>"));
    }

    // A large text is converted a piece at a time: the bytes are those of
    // the whole text converted at once, surrogate pairs across the cut and
    // broken ones included.
    void htmlFileBytesInPieces_data()
    {
        QTest::addColumn<QString>("html");
        // The rows place their edge cases around position 1 << 20, which is 1,048,576 UTF-16 code
        // units.
        const qsizetype piece = 1 << 20;
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("empty") << QString();
        // One unit past a full piece plus four more, so a short second piece follows.
        QTest::newRow("one piece and a bit") << QString(piece + 5, QLatin1Char('x'));
        // The emoji's high surrogate sits at index piece - 1 and its low surrogate at index piece,
        // one on each side of the cut.
        QTest::newRow("pair across the cut")
            << QString(piece - 1, QLatin1Char('y')) + emoji + QStringLiteral("z");
        // The text ends on an unpaired high surrogate just before the cut.
        QTest::newRow("lone high surrogate at the end")
            << QString(piece - 1, QLatin1Char('y')) + QChar(0xD83D);
        // An unpaired low surrogate sits at index piece, the first unit after the cut.
        QTest::newRow("lone low surrogate after the cut")
            << QString(piece, QLatin1Char('y')) + QChar(0xDE00) + QStringLiteral("ü");
    }
    void htmlFileBytesInPieces()
    {
        QFETCH(QString, html);
        // The expected bytes are the mark plus whatever QString::toUtf8 makes of the whole text,
        // unpaired surrogates included.
        QCOMPARE(TextDecoding::htmlFileBytes(html), QByteArray("\xEF\xBB\xBF") + html.toUtf8());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstTextDecoding)
#include "tst_textdecoding.moc"
