/*
 * Checks AddressListParser::parse and AddressItem::fromSenderText against tables of typed text.
 * Each _data slot declares columns and rows, QtTest runs the matching slot once per row, and
 * QFETCH pulls that row's values by column name, so names and types in both slots must agree. The
 * parse rows compare whole AddressList values, the refusal rows expect a bf::Error with one fixed
 * message, and the sender rows compare name and address separately.
 */
#include "common/Error.h"
#include "store/AddressListParser.h"

#include <QTest>

using bf::AddressItem;
using bf::AddressList;
using bf::AddressListParser;

// Address lists as users type them into To, Cc and Bcc.
class TstAddressListParser : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AddressList>("expected");
        // Builds an item from UTF-8 literals so the Cyrillic row compares exactly; an empty name
        // stands for a bare address with no display name.
        auto a = [](const char *name, const char *address) {
            return AddressItem{QString::fromUtf8(name), QString::fromUtf8(address)};
        };
        // Null text and blank-only text both give an empty list, not an error and not one empty
        // item.
        QTest::newRow("empty") << QString() << AddressList{};
        QTest::newRow("blanks") << QStringLiteral("   ") << AddressList{};
        QTest::newRow("bare") << QStringLiteral(" ann@example.com ")
                              << AddressList{a("", "ann@example.com")};
        // Comma and semicolon both end an item, with or without a blank after them.
        QTest::newRow("comma without blank")
            << QStringLiteral("ann@example.com,bob@example.com")
            << AddressList{a("", "ann@example.com"), a("", "bob@example.com")};
        QTest::newRow("semicolon")
            << QStringLiteral("ann@example.com; bob@example.com")
            << AddressList{a("", "ann@example.com"), a("", "bob@example.com")};
        QTest::newRow("name and angle") << QStringLiteral("Ann Smith <ann@example.com>")
                                        << AddressList{a("Ann Smith", "ann@example.com")};
        // Inside double quotes a comma belongs to the name, and the quotes themselves are not kept
        // in the stored name.
        QTest::newRow("quoted name with comma")
            << QStringLiteral("\"Smith, Ann\" <ann@example.com>, bob@example.com")
            << AddressList{a("Smith, Ann", "ann@example.com"), a("", "bob@example.com")};
        // A backslash inside quotes escapes the next character, so the name keeps the inner quotes
        // and loses the backslashes.
        QTest::newRow("escaped quote")
            << QStringLiteral("\"Ann \\\"the Boss\\\" Smith\" <ann@example.com>")
            << AddressList{a("Ann \"the Boss\" Smith", "ann@example.com")};
        // Outside quotes a backslash-escaped comma does not split the item either.
        QTest::newRow("escaped separator") << QStringLiteral("Smith\\, Ann <ann@example.com>")
                                           << AddressList{a("Smith, Ann", "ann@example.com")};
        // Parenthesised comments are dropped along with any separator inside them; the next row
        // shows the parentheses are counted, so a nested pair does not end the comment early.
        QTest::newRow("comment dropped")
            << QStringLiteral("ann@example.com (Ann, at work), bob@example.com")
            << AddressList{a("", "ann@example.com"), a("", "bob@example.com")};
        QTest::newRow("nested comment") << QStringLiteral("Ann (x (y, z) w) <ann@example.com>")
                                        << AddressList{a("Ann", "ann@example.com")};
        // Empty items, an empty angle pair included, add nothing to the list.
        QTest::newRow("empty items dropped")
            << QStringLiteral(", ann@example.com,, ;<>; bob@example.com,")
            << AddressList{a("", "ann@example.com"), a("", "bob@example.com")};
        QTest::newRow("quoted name beside bare address")
            << QStringLiteral("\"Ann\" ann@example.com")
            << AddressList{a("Ann", "ann@example.com")};
        QTest::newRow("non-ascii name") << QStringLiteral("Иван Петров <ivan@example.com>")
                                        << AddressList{a("Иван Петров", "ivan@example.com")};
        // CR and LF each become one blank and do not separate items, so both addresses end up in
        // one address with two blanks between them.
        QTest::newRow("line breaks are blanks")
            << QStringLiteral("ann@example.com\r\nBcc: eve@example.com")
            << AddressList{a("", "ann@example.com  Bcc: eve@example.com")};
        // Text after the closing angle is ignored when it holds no @.
        QTest::newRow("text after angle without at") << QStringLiteral("Ann <ann@example.com> x")
                                                     << AddressList{a("Ann", "ann@example.com")};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(AddressList, expected);
        QCOMPARE(AddressListParser::parse(text), expected);
    }

    // An @ after an angle-bracket address in the same item makes parse throw; the second row shows
    // the check applies to a later item even when the first one is valid.
    void outsideAddressIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("after angle") << QStringLiteral("Ann <ann>@example.com");
        QTest::newRow("second item") << QStringLiteral("bob@example.com, Ann <ann> x@y");
    }

    void outsideAddressIsRefused()
    {
        QFETCH(QString, text);
        try {
            AddressListParser::parse(text);
            // Reached only if parse returns normally.
            QFAIL("no error");
        } catch (const bf::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("@ Outside address"));
        }
    }

    void senderText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        // Blanks around the label and before the angle are trimmed from the name, giving exactly
        // "Ann Smith".
        QTest::newRow("label") << QStringLiteral(" Ann Smith  <ann@example.com> ")
                               << QStringLiteral("Ann Smith") << QStringLiteral("ann@example.com");
        // Without a display name the name compares equal to an empty QString.
        QTest::newRow("bare") << QStringLiteral("ann@example.com") << QString()
                              << QStringLiteral("ann@example.com");
        QTest::newRow("angle only") << QStringLiteral("<ann@example.com>") << QString()
                                    << QStringLiteral("ann@example.com");
    }

    void senderText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, address);
        const AddressItem item = AddressItem::fromSenderText(text);
        QCOMPARE(item.name, name);
        QCOMPARE(item.address, address);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstAddressListParser)
#include "tst_addresslistparser.moc"
