/*
 * Tests two settings helpers. ColorText converts a 32-bit color value to text and back.
 * DictionaryLanguages lists the languages of the dictionary files in a folder. The color cases
 * check both directions for named and unnamed colors, then check texts that can only be read. The
 * language test fills a temporary folder with files whose names decide which languages are listed.
 */
#include "settings/ColorText.h"
#include "settings/DictionaryLanguages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using bf::ColorText;
using bf::DictionaryLanguages;

class TstSpellCheckOptions : public QObject
{
    Q_OBJECT

private slots:
    void colorText_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("text");
        // The value keeps red in the low byte and blue in the high one, so fromRgb(0x12, 0x34,
        // 0x56) prints as $00563412, while a named color prints as its name.
        QTest::newRow("red") << quint32(0x0000ff) << QStringLiteral("clRed");
        QTest::newRow("navy") << quint32(0x800000) << QStringLiteral("clNavy");
        QTest::newRow("unnamed") << ColorText::fromRgb(0x12, 0x34, 0x56)
                                 << QStringLiteral("$00563412");
    }
    void colorText()
    {
        QFETCH(quint32, value);
        QFETCH(QString, text);
        QCOMPARE(ColorText::toText(value), text);
        QCOMPARE(ColorText::fromText(text), std::optional<quint32>(value));
    }

    void colorFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<quint32>>("value");
        // Reading accepts names in any case, 0x hex and decimal, and gives nothing for unknown
        // names and for empty text.
        QTest::newRow("name any case")
            << QStringLiteral("CLBLUE") << std::optional<quint32>(0xff0000);
        QTest::newRow("0x") << QStringLiteral("0x00FF00") << std::optional<quint32>(0x00ff00);
        QTest::newRow("decimal") << QStringLiteral("255") << std::optional<quint32>(0xff);
        QTest::newRow("unknown name") << QStringLiteral("clBtnFace") << std::optional<quint32>();
        QTest::newRow("empty") << QString() << std::optional<quint32>();
    }
    void colorFromText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<quint32>, value);
        QCOMPARE(ColorText::fromText(text), value);
    }

    void languages()
    {
        QTemporaryDir dir;
        // The expected list shows the naming rule by example: both English versions give one
        // entry, an upper-case DIC extension counts, and so does latin.a-b-c, while names with an
        // extra part, no version, a two-digit first part or another extension are left out.
        for (const char *name :
             {"english.1-1-4.dic", "english.1-2-0.dic", "german.2-0-1.DIC", "dutch.user.1-1-1.dic",
              "notes.txt", "french.dic", "spanish.10-1-1.dic", "latin.a-b-c.dic"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A folder named like a dictionary is skipped, so only files count.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("italian.1-1-1.dic")));
        // Language names come back with a capital first letter.
        QCOMPARE(DictionaryLanguages::list(dir.path()),
                 (QStringList{QStringLiteral("English"), QStringLiteral("German"),
                              QStringLiteral("Latin")}));
        // A folder that does not exist gives an empty list rather than an error.
        QCOMPARE(DictionaryLanguages::list(dir.filePath(QStringLiteral("missing"))), QStringList());
    }
};

// These helpers need no widgets, so the GUI-less main is used.
QTEST_GUILESS_MAIN(TstSpellCheckOptions)
#include "tst_spellcheckoptions.moc"
