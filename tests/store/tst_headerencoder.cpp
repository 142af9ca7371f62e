/*
 * Checks how header text and address lists are encoded for mail headers. Plain ASCII passes
 * through, Latin-1 text becomes Q-form encoded words, and other scripts become UTF-8 B-form words.
 * The round-trip test builds a whole Subject/From/To block with HeaderBlockGenerator, checks line
 * and encoded-word lengths, and parses it back with ParsedMail. The address tests cover quoting,
 * escaping and the packed list form, whose streamed output must match the plain list encoder.
 */
#include "ParsedMail.h"
#include "store/HeaderBlockGenerator.h"
#include "store/HeaderEncoder.h"

#include <QRegularExpression>
#include <QTest>

using bf::AddressItem;
using bf::HeaderEncoder;

// Header values in any script must reach a standard reader intact.
class TstHeaderEncoder : public QObject
{
    Q_OBJECT
private slots:
    void encodeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Pure ASCII is returned as it stands, even when it contains parentheses, an underscore or
        // a sequence shaped like an encoded word.
        QTest::newRow("ascii") << QStringLiteral("Hello (world) =?x?= _") << QString();
        // Only the words that need it are encoded, each as its own ISO-8859-1 Q word, and the
        // ASCII word between them stays plain.
        QTest::newRow("latin-1 words")
            << QStringLiteral("Grüße aus Köln")
            << QStringLiteral("=?ISO-8859-1?Q?Gr=FC=DFe?= aus =?ISO-8859-1?Q?K=F6ln?=");
        // In Q form the characters that have a meaning inside an encoded word (underscore, equals
        // sign, question mark) are written as hex escapes, not left as they are.
        QTest::newRow("latin-1 specials")
            << QStringLiteral("Zoë_a=b?c") << QStringLiteral("=?ISO-8859-1?Q?Zo=EB=5Fa=3Db=3Fc?=");
        // The plain prefix stays outside, and the non-Latin-1 run, including its trailing
        // punctuation, becomes a single UTF-8 B word.
        QTest::newRow("cyrillic run")
            << QStringLiteral("Re: Привет мир!")
            << QStringLiteral("Re: =?UTF-8?B?0J/RgNC40LLQtdGCINC80LjRgCE=?=");
        // One character outside Latin-1 sends the whole run to UTF-8, so the Latin-1 word next to
        // it is encoded with it.
        QTest::newRow("mixed scripts use utf-8")
            << QStringLiteral("Café Ωmega") << QStringLiteral("=?UTF-8?B?Q2Fmw6kgzqltZWdh?=");
    }

    void encodeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A null expected value means the text must come back unchanged.
        QCOMPARE(HeaderEncoder::encodeText(text), expected.isNull() ? text : expected);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("cyrillic") << QStringLiteral("Отчёт за квартал: всё готово");
        QTest::newRow("greek") << QStringLiteral("Καλημέρα κόσμε");
        QTest::newRow("chinese") << QStringLiteral("会议 通知 明天下午三点");
        QTest::newRow("latin-1") << QStringLiteral("Grüße  Köln, à bientôt aus Zürich");
        // Emoji lie outside the Basic Multilingual Plane, so each one is a surrogate pair that
        // must not be split across encoded words.
        QTest::newRow("emoji") << QStringLiteral("Party 🎉🎉 tonight");
        // Repeated four times, so the text is far too long for one encoded word and must be split
        // over several.
        QTest::newRow("long cyrillic")
            << QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ")
                   .repeated(4)
                   .trimmed();
        // One byte, then three-byte characters: no word boundary gives a
        // multiple of three bytes.
        QTest::newRow("cjk after a blank") << QStringLiteral("会 ") + QString(40, QChar(0x8BAE));
        // A CR LF inside the subject must stay part of the subject and not open a header line of
        // its own.
        QTest::newRow("line break") << QStringLiteral("Ünïcode\r\nBcc: eve@example.com");
    }

    // The generated Subject line, folded as it goes out, decodes to the text
    // we started from; no encoded word is longer than RFC 2047 allows. (Folding
    // drops trailing blanks, so the texts have none.)
    void roundTrip()
    {
        QFETCH(QString, text);
        // The From name takes the first 20 characters of the text, trimmed because folding would
        // drop trailing blanks and the name must compare equal after parsing.
        const QString name = text.left(20).trimmed();
        bf::MailMessage m;
        m.from = {name, QStringLiteral("ann@example.com")};
        m.subject = text;
        m.to = {{QStringLiteral("Bob"), QStringLiteral("bob@example.com")}};
        const QStringList lines = bf::HeaderBlockGenerator::generate(m);
        for (const QString &line : lines) {
            // 998 characters is the longest line that RFC 5322 allows.
            QVERIFY2(line.size() <= 998, qPrintable(line));
            QVERIFY(HeaderEncoder::isPrintableAscii(line.mid(1)));
            // Matches the encoded-word shape: charset, Q or B, then the payload between question
            // marks.
            static const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?[QB]\\?[^?]*\\?="));
            auto it = word.globalMatch(line);
            while (it.hasNext())
                QVERIFY2(it.next().capturedLength() <= 75, qPrintable(line));
        }
        // The lines are printable ASCII, so toLatin1 loses nothing; the blank line and body make a
        // complete message for ParsedMail.
        const QByteArray block = lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n\r\nbody\r\n";
        ParsedMail parsed(block);
        QVERIFY(parsed.isValid());
        QCOMPARE(parsed.subject(), text);
        QCOMPARE(parsed.from().size(), 1);
        QCOMPARE(parsed.from().at(0).name, name);
        QCOMPARE(parsed.from().at(0).address, QStringLiteral("ann@example.com"));
        // A line starting with Bcc would mean the line break in the subject had created a header
        // field of its own.
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("\nBcc")));
    }

    void addressItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // With no name only the bare address is written, without angle brackets.
        QTest::newRow("no name") << QString() << QStringLiteral("a@example.com");
        // A comma forces quoting, since unquoted it would split the address list.
        QTest::newRow("ascii") << QStringLiteral("Smith, Ann")
                               << QStringLiteral("\"Smith, Ann\" <a@example.com>");
        // Inside the quotes both double quotes and backslashes are escaped with a backslash.
        QTest::newRow("escapes") << QStringLiteral("A \"B\" \\C")
                                 << QStringLiteral("\"A \\\"B\\\" \\\\C\" <a@example.com>");
        // The whole name is one encoded word, ASCII words included, so that a
        // comma in it cannot split the address list.
        QTest::newRow("latin-1") << QStringLiteral("Müller, Jörg")
                                 << QStringLiteral(
                                        "=?ISO-8859-1?Q?M=FCller=2C_J=F6rg?= <a@example.com>");
    }

    void addressItem()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(HeaderEncoder::encodeAddressItem({name, QStringLiteral("a@example.com")}),
                 expected);
    }

    // A packed list gives back the items it was given, and encodes, a piece
    // at a time, to the text of the list it was packed from.
    void packedList()
    {
        // Edge cases: no name, a name with a comma, a non-BMP character, a name without an
        // address, and an item with neither.
        const bf::AddressList items{
            {QString(), QStringLiteral("a@example.com")},
            {QStringLiteral("Smith, Ann"), QStringLiteral("ann@example.com")},
            {QStringLiteral("Müller 😀"), QStringLiteral("m@example.de")},
            {QStringLiteral("only a name"), QString()},
            {QString(), QString()}};
        const bf::PackedAddressList packed = bf::PackedAddressList::fromList(items);
        QCOMPARE(packed.size(), items.size());
        QCOMPARE(packed.toList(), items);
        QCOMPARE(packed.at(2), items.at(2));
        QString streamed;
        // The callback overload hands out the encoded text piece by piece, and the pieces are
        // joined here to compare with the list overload.
        HeaderEncoder::encodeAddressList(packed,
                                         [&streamed](QStringView piece) { streamed += piece; });
        QCOMPARE(streamed, HeaderEncoder::encodeAddressList(items));
        // A default packed list is empty, and packing an empty list gives a list equal to it.
        QVERIFY(bf::PackedAddressList().isEmpty());
        QCOMPARE(bf::PackedAddressList::fromList({}), bf::PackedAddressList());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstHeaderEncoder)
#include "tst_headerencoder.moc"
