/*
 * Tests the shortcut table, which maps 28 commands to key texts kept in the Shortcuts section of
 * an ini settings file. Each test builds a Settings object on a file in a temporary folder, and
 * init deletes that file first, so no test sees values written by an earlier one. read gives one
 * text per command and uses a command's default only when no key is stored for it. write stores
 * every row. conflicts compares one text with a list of rows. parse turns a text into a
 * modifier-and-key combination, or into nothing when the text can't be read.
 */
#include "settings/Settings.h"
#include "settings/ShortcutTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using bf::Settings;
using bf::ShortcutTable;

class TstShortcutTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The ini file sits in a temporary folder owned by the test object, so it is removed together
    // with that object.
    QString path() const { return m_dir.filePath(QStringLiteral("MailClient.ini")); }

private slots:
    // Runs before each test function; removing the file makes every test start from the defaults.
    void init() { QFile::remove(path()); }

    void defaultsWithoutSection()
    {
        Settings s(path());
        const QStringList rows = ShortcutTable::read(s);
        // Row i belongs to command i, so the rows and the command list must have the same length.
        QCOMPARE(rows.size(), 28);
        QCOMPARE(ShortcutTable::commands().size(), 28);
        QCOMPARE(rows[0], QStringLiteral("Ctrl+N"));
        // Commands without a default shortcut still get a row, holding an empty string.
        QCOMPARE(rows[3], QString());
        QCOMPARE(rows[13], QStringLiteral("Shift+Ctrl+R"));
        QCOMPARE(rows[17], QString());
        QCOMPARE(rows[25], QStringLiteral("Alt+5"));
        QCOMPARE(rows[27], QString());
        QCOMPARE(ShortcutTable::commands()[17].caption, QStringLiteral("Mailbox: New mailbox"));
        QCOMPARE(ShortcutTable::commands()[27].caption, QStringLiteral("Help: Tip of the day"));
        // No two defaults collide.
        for (int i = 0; i < rows.size(); ++i) {
            // Each default is checked against all rows but its own, so a text is never compared
            // with itself; the empty defaults pass because empty text never conflicts.
            QStringList others = rows;
            others.removeAt(i);
            QVERIFY2(!ShortcutTable::conflicts(others, rows[i]), qPrintable(rows[i]));
        }
    }

    void storedTextsWinIncludingEmpty()
    {
        Settings s(path());
        // A stored empty value replaces the default Ctrl+N, so an empty but present key counts as
        // set, while row 1 has no key and keeps its default.
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("0"), QString());
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("3"), QStringLiteral("F9"));
        const QStringList rows = ShortcutTable::read(s);
        QCOMPARE(rows[0], QString());
        QCOMPARE(rows[3], QStringLiteral("F9"));
        QCOMPARE(rows[1], QStringLiteral("Ctrl+S"));
    }

    void writeStoresAllRowsTrimmed()
    {
        Settings s(path());
        QStringList rows = ShortcutTable::read(s);
        // Blanks around a text are dropped on write but its case is kept; row 17's text is not a
        // valid shortcut and is still stored, so write does not validate.
        rows[2] = QStringLiteral("  ctrl+k ");
        rows[17] = QStringLiteral("a word");
        ShortcutTable::write(s, rows);
        // All 28 rows are written, empty ones included, under keys named by the row index from 0
        // to 27.
        const QStringList keys = s.keys(QStringLiteral("Shortcuts"));
        QCOMPARE(keys.size(), 28);
        QCOMPARE(keys.first(), QStringLiteral("0"));
        QCOMPARE(keys.last(), QStringLiteral("27"));
        QCOMPARE(s.readString(QStringLiteral("Shortcuts"), QStringLiteral("2"), QString()),
                 QStringLiteral("ctrl+k"));
        QCOMPARE(s.readString(QStringLiteral("Shortcuts"), QStringLiteral("17"), QString()),
                 QStringLiteral("a word"));
        // The fallback '?' does not come back, so row 3's empty text was written as a key rather
        // than skipped.
        QCOMPARE(
            s.readString(QStringLiteral("Shortcuts"), QStringLiteral("3"), QStringLiteral("?")),
            QString());
    }

    void conflicts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("conflict");
        // Matching ignores case and surrounding blanks but not the order of modifiers, so texts
        // are compared as text, not as key combinations.
        QTest::newRow("same") << QStringLiteral("Ctrl+R") << true;
        QTest::newRow("lower case") << QStringLiteral("ctrl+r") << true;
        QTest::newRow("blanks around") << QStringLiteral("  CTRL+R ") << true;
        QTest::newRow("contained, but shorter") << QStringLiteral("R") << false;
        QTest::newRow("free") << QStringLiteral("Ctrl+K") << false;
        QTest::newRow("other order is another text") << QStringLiteral("Ctrl+Shift+R") << false;
        // Empty and all-blank texts never conflict, even though the table holds empty rows.
        QTest::newRow("empty never") << QString() << false;
        QTest::newRow("blank never") << QStringLiteral("   ") << false;
    }
    void conflicts()
    {
        QFETCH(QString, text);
        QFETCH(bool, conflict);
        Settings s(path());
        QStringList rows = ShortcutTable::read(s);   // holds empty rows too
        // Row 20 gets a padded text in the other modifier order, which the 'other order' case must
        // still not match.
        rows[20] = QStringLiteral(" Shift+Ctrl+R "); // stored with blanks
        QCOMPARE(ShortcutTable::conflicts(rows, text), conflict);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        // Expected modifiers are ORed flag values held as int; rows that can't be read use 0 for
        // both modifiers and key.
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
        QTest::newRow("Ctrl+N") << QStringLiteral("Ctrl+N") << true << ctrl << int(Qt::Key_N);
        // '^' stands for Ctrl and may come right before the key, even after other prefixes, as in
        // 'Alt+Shift+^F12'.
        QTest::newRow("caret") << QStringLiteral("^N") << true << ctrl << int(Qt::Key_N);
        QTest::newRow("any case") << QStringLiteral("sHiFt+cTRL+r") << true << (ctrl | shift)
                                  << int(Qt::Key_R);
        QTest::newRow("Alt+1") << QStringLiteral("Alt+1") << true << alt << int(Qt::Key_1);
        QTest::newRow("all three")
            << QStringLiteral("Alt+Shift+^F12") << true << (ctrl | shift | alt) << int(Qt::Key_F12);
        QTest::newRow("F1") << QStringLiteral("F1") << true << 0 << int(Qt::Key_F1);
        // An F followed by nothing is read as the letter key, not as a function key.
        QTest::newRow("lone letter F")
            << QStringLiteral("Ctrl+F") << true << ctrl << int(Qt::Key_F);
        // Named keys accept short forms such as BkSp, PgDn and Del in any case, and Enter maps to
        // the Return key.
        QTest::newRow("BkSp") << QStringLiteral("Ctrl+BkSp") << true << ctrl
                              << int(Qt::Key_Backspace);
        QTest::newRow("PgDn") << QStringLiteral("pgdn") << true << 0 << int(Qt::Key_PageDown);
        QTest::newRow("Enter") << QStringLiteral("Shift+Enter") << true << shift
                               << int(Qt::Key_Return);
        QTest::newRow("Space") << QStringLiteral("Ctrl+Space") << true << ctrl
                               << int(Qt::Key_Space);
        QTest::newRow("Del") << QStringLiteral("Del") << true << 0 << int(Qt::Key_Delete);
        // A '+' after the last separator is the key itself, not another separator.
        QTest::newRow("plus key") << QStringLiteral("Ctrl++") << true << ctrl << int(Qt::Key_Plus);
        QTest::newRow("blanks around")
            << QStringLiteral(" Ctrl+Q ") << true << ctrl << int(Qt::Key_Q);
        QTest::newRow("empty") << QString() << false << 0 << 0;
        QTest::newRow("word") << QStringLiteral("hello") << false << 0 << 0;
        QTest::newRow("prefix only") << QStringLiteral("Ctrl+") << false << 0 << 0;
        // F0 and F25 fall outside the accepted function-key range, while F1 and F12 are read.
        QTest::newRow("F25") << QStringLiteral("F25") << false << 0 << 0;
        QTest::newRow("F0") << QStringLiteral("F0") << false << 0 << 0;
        QTest::newRow("unknown modifier") << QStringLiteral("Meta+N") << false << 0 << 0;
        // A text holds exactly one combination; a blank inside it makes it unreadable, though
        // blanks around it are trimmed.
        QTest::newRow("two keys") << QStringLiteral("Ctrl+N, Ctrl+M") << false << 0 << 0;
        QTest::newRow("inner blank") << QStringLiteral("Ctrl+ N") << false << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(int, modifiers);
        QFETCH(int, key);
        const std::optional<QKeyCombination> k = ShortcutTable::parse(text);
        // Modifiers and key are compared only when the text was read.
        QCOMPARE(k.has_value(), readable);
        if (readable) {
            QCOMPARE(int(k->keyboardModifiers()), modifiers);
            QCOMPARE(int(k->key()), key);
        }
    }

    void everyDefaultIsReadable()
    {
        // Every non-empty default must parse, and every empty one must not.
        for (const ShortcutTable::Command &c : ShortcutTable::commands())
            QCOMPARE(ShortcutTable::parse(c.defaultText).has_value(), !c.defaultText.isEmpty());
    }
};

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TstShortcutTable)
#include "tst_shortcuttable.moc"
