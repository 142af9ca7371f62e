// The spell checker's core: finding words, loading dictionaries, the word
// test, suggestions, Ignore All and Add.
#include "common/Error.h"
#include "compose/SpellChecker.h"
#include "compose/SpellDictionary.h"
#include "compose/SpellWordSplitter.h"
#include "settings/ColorText.h"
#include "settings/DictionaryLanguages.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace bf;

namespace
{

// Writes the bytes to the path and replaces any file already there. On failure, QVERIFY only
// returns from this helper, so the calling test keeps running until one of its own checks fails.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Builds the list from UTF-8 literals in the given order, so data rows with accented or non-Latin
// words compare exactly.
QStringList ul(std::initializer_list<const char *> words)
{
    QStringList r;
    for (const char *w : words)
        r << QString::fromUtf8(w);
    return r;
}

// Puts one word on each line and ends the last line too: {"a","b"} becomes "a\nb\n". An empty list
// gives a single line end.
QByteArray lines(const QStringList &words)
{
    return words.join(QLatin1Char('\n')).toUtf8() + '\n';
}

} // namespace

// Each test builds its own Program in a fresh temporary folder, so no dictionary, user list or ini
// file carries over to another test.
class TstSpellChecker : public QObject
{
    Q_OBJECT

    // A program folder with a dictionaries folder holding the given files.
    struct Program {
        // Removed with everything in it when the Program is destroyed.
        QTemporaryDir dir;
        QString dicts() const { return QDir(dir.path()).filePath(QStringLiteral("dictionaries")); }
        QString dict(const QString &name) const { return QDir(dicts()).filePath(name); }
        // Each call makes a new Settings object on the ini file inside the program folder.
        Settings settings() const
        {
            return Settings(QDir(dir.path()).filePath(QStringLiteral("MailClient.ini")));
        }
        // The dictionaries folder exists from the start, so tests can write dictionary files
        // straight into it.
        Program() { QDir(dir.path()).mkdir(QStringLiteral("dictionaries")); }
    };

    // The file name matches the English pattern that setUp loads when no language is set, so the
    // checker holds exactly these words. The caller must keep the Program alive, because the user
    // list files for Add and Ignore All live in its folder.
    static std::unique_ptr<SpellChecker> checkerWith(const Program &p, const QStringList &words)
    {
        writeFile(p.dict(QStringLiteral("english.1-1-4.dic")), lines(words));
        auto c = std::make_unique<SpellChecker>();
        c->setUp(p.dir.path(), p.settings());
        return c;
    }

private slots:
    // Apostrophes of the three kinds inside a word keep it whole, while quotes at either end are
    // dropped. A hyphen splits words, digits and combining marks stay in the word, and email
    // addresses and links produce no words at all.
    void splitWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << QStringLiteral("Hello,  world!\n") << ul({"Hello", "world"});
        QTest::newRow("apostrophe inside") << QStringLiteral("don't stop") << ul({"don't", "stop"});
        QTest::newRow("elision") << QString::fromUtf8("l'été, qu'il") << ul({"l'été", "qu'il"});
        QTest::newRow("grave and acute") << QString::fromUtf8("don`t rock\u00b4n\u00b4roll")
                                         << ul({"don`t", "rock\u00b4n\u00b4roll"});
        QTest::newRow("quotes around")
            << QStringLiteral("'quoted' dogs' bone") << ul({"quoted", "dogs", "bone"});
        QTest::newRow("hyphen splits") << QStringLiteral("well-known") << ul({"well", "known"});
        QTest::newRow("digits") << QStringLiteral("mp3 2nd 42") << ul({"mp3", "2nd", "42"});
        QTest::newRow("combining mark")
            << QString::fromUtf8("cafe\u0301 ok") << ul({"cafe\u0301", "ok"});
        QTest::newRow("cyrillic and greek")
            << QString::fromUtf8("привет мир αβγ") << ul({"привет", "мир", "αβγ"});
        QTest::newRow("address and link")
            << QStringLiteral("mail me@example.com or see https://example.org/a-b now")
            << ul({"mail", "or", "see", "now"});
        QTest::newRow("only punctuation") << QStringLiteral("-- !! ''") << QStringList();
    }
    // Each word is rebuilt from the start and length the splitter reports, so a wrong offset fails
    // the row just as a wrong count would.
    void splitWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QStringList found;
        for (const SpellWordSplitter::Word &w : SpellWordSplitter::split(text))
            found << text.mid(w.start, w.length);
        QCOMPARE(found, words);
    }

    void laterVersionLoads()
    {
        Program p;
        writeFile(p.dict(QStringLiteral("english.1-1-4.dic")), lines({QStringLiteral("older")}));
        // This is the same language as the file above despite the capital letter. Its version
        // 1-2-0 is later than 1-1-4, so this file is loaded and the other is not merged in.
        writeFile(p.dict(QStringLiteral("English.1-2-0.dic")), lines({QStringLiteral("newer")}));
        // A longer name that shares the prefix counts as a language of its own and must not be
        // read as English.
        writeFile(p.dict(QStringLiteral("englishman.9-9-9.dic")), lines({QStringLiteral("other")}));
        // The user list carries no version number. It is loaded together with whichever English
        // file wins.
        writeFile(p.dict(QStringLiteral("english.user.dic")), lines({QStringLiteral("mine")}));
        Settings s = p.settings();
        s.writeString(QStringLiteral("SpellCheck"), QStringLiteral("DictLanguage"),
                      QStringLiteral("English"));
        SpellChecker c;
        c.setUp(p.dir.path(), s);
        // The loaded name is reported capitalised, while the file name keeps its own spelling.
        QCOMPARE(c.loadedDictionary(), QStringLiteral("English"));
        QCOMPARE(QFileInfo(c.dictionaryFile()).fileName(), QStringLiteral("English.1-2-0.dic"));
        QVERIFY(c.isKnown(u"newer"));
        QVERIFY(!c.isKnown(u"older"));
        QVERIFY(!c.isKnown(u"other"));
        QVERIFY(c.isKnown(u"Mine")); // the user's list comes with the language
    }

    // The user's own dictionaries folder adds languages to the shipped one;
    // a language the user has a dictionary for is read from the user's.
    void ownDictionariesAddToShipped()
    {
        Program p;
        // A second dictionary root, passed below as the further folder to search after the program
        // folder.
        QTemporaryDir shipped;
        const QString shippedDicts = QDir(shipped.path()).filePath(QStringLiteral("dictionaries"));
        QVERIFY(QDir().mkpath(shippedDicts));
        writeFile(QDir(shippedDicts).filePath(QStringLiteral("english.1-1-4.dic")),
                  lines({QStringLiteral("shipped")}));
        writeFile(QDir(shippedDicts).filePath(QStringLiteral("german.1-0-0.dic")),
                  lines({QStringLiteral("Haus")}));
        writeFile(p.dict(QStringLiteral("english.1-0-0.dic")), lines({QStringLiteral("own")}));
        writeFile(p.dict(QStringLiteral("french.1-0-0.dic")), lines({QStringLiteral("maison")}));

        SpellChecker c;
        // Each language appears once even when both folders have it. Here that gives English,
        // French and German.
        c.setDictionaryFolders(DictionaryLanguages::folders(p.dir.path(), {shipped.path()}));
        QCOMPARE(c.languages(), QStringList({QStringLiteral("English"), QStringLiteral("French"),
                                             QStringLiteral("German")}));
        c.loadDictionary(QStringLiteral("English"));
        QCOMPARE(c.dictionaryFile(), p.dict(QStringLiteral("english.1-0-0.dic")));
        QVERIFY(c.isKnown(u"own"));
        QVERIFY(!c.isKnown(u"shipped"));
        c.loadDictionary(QStringLiteral("German"));
        QCOMPARE(QFileInfo(c.dictionaryFile()).absolutePath(), shippedDicts);
        QVERIFY(c.isKnown(u"Haus"));
        // Add still writes the user's word list into the program folder.
        c.setUserFolder(p.dicts());
        c.add(u"Garten");
        // The list name is the language in lower case plus ".user.dic", so "German" gives
        // german.user.dic.
        QVERIFY(QFileInfo::exists(p.dict(QStringLiteral("german.user.dic"))));
        QVERIFY(!QFileInfo::exists(QDir(shippedDicts).filePath(QStringLiteral("german.user.dic"))));

        // Neither folder has it: the message names both.
        try {
            // Latin is in neither folder. The checks after the catch show that the failed load
            // leaves German in place.
            c.loadDictionary(QStringLiteral("Latin"));
            QFAIL("no error");
        } catch (const Error &e) {
            // The message shows the paths with native separators, so the expected text is
            // converted the same way before it is searched for.
            QVERIFY(e.message().contains(QDir::toNativeSeparators(p.dicts())));
            QVERIFY(e.message().contains(QDir::toNativeSeparators(shippedDicts)));
        }
        QCOMPARE(c.loadedDictionary(), QStringLiteral("German"));

        // The program folder given twice (portable layout) is searched once.
        QCOMPARE(DictionaryLanguages::folders(p.dir.path(), {p.dir.path(), shipped.path()}).size(),
                 2);
    }

    void emptyLanguageLoadsEnglishOnly()
    {
        Program p;
        // The only dictionary here is German. With no DictLanguage set, setUp loads only English,
        // so no dictionary is loaded.
        writeFile(p.dict(QStringLiteral("german.1-0-0.dic")), lines({QStringLiteral("haus")}));
        Settings s = p.settings();
        s.writeString(QStringLiteral("SpellCheck"), QStringLiteral("IgnoreSingleChar"),
                      QStringLiteral("0"));
        s.writeString(QStringLiteral("SpellCheck"), QStringLiteral("UnderlineColor"),
                      QStringLiteral("clBlue"));
        SpellChecker c;
        c.setUp(p.dir.path(), s);
        QVERIFY(!c.hasDictionary());
        QCOMPARE(c.loadedDictionary(), QString());
        QVERIFY(!c.options().ignoreSingleChar); // the options are read all the same
        QCOMPARE(c.underlineColor(), quint32(0xff0000));

        // Once an English file exists, the same settings load it, and the German file is still not
        // merged in.
        writeFile(p.dict(QStringLiteral("english.1-1-4.dic")), lines({QStringLiteral("house")}));
        SpellChecker english;
        english.setUp(p.dir.path(), s);
        QCOMPARE(english.loadedDictionary(), QStringLiteral("English"));
        QVERIFY(english.isKnown(u"house"));
        QVERIFY(!english.isKnown(u"haus"));
    }

    // Unlike the test above, the folder holds no dictionary file at all. In that case setUp keeps
    // the built-in options and does not apply the values written to the ini file.
    void noDictionariesKeepsBuiltInOptions()
    {
        Program p;
        Settings s = p.settings();
        s.writeString(QStringLiteral("SpellCheck"), QStringLiteral("IgnoreSingleChar"),
                      QStringLiteral("0"));
        s.writeString(QStringLiteral("SpellCheck"), QStringLiteral("UnderlineColor"),
                      QStringLiteral("clBlue"));
        SpellChecker c;
        c.setUp(p.dir.path(), s);
        QVERIFY(!c.hasDictionary());
        QVERIFY(c.options().ignoreSingleChar);
        QVERIFY(c.options().ignoreWordsWithNum);
        QCOMPARE(c.underlineColor(), ColorText::Red);
        QVERIFY(c.isKnown(u"anything")); // nothing is underlined without a dictionary
    }

    void missingLanguageIsReported()
    {
        Program p;
        writeFile(p.dict(QStringLiteral("english.1-1-4.dic")), lines({QStringLiteral("house")}));
        Settings s = p.settings();
        s.writeString(QStringLiteral("SpellCheck"), QStringLiteral("DictLanguage"),
                      QStringLiteral("Klingon"));
        s.writeString(QStringLiteral("SpellCheck"), QStringLiteral("IgnoreSingleChar"),
                      QStringLiteral("0"));
        SpellChecker c;
        try {
            c.setUp(p.dir.path(), s);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QLatin1String("\"Klingon\"")), qPrintable(e.message()));
        }
        QVERIFY(!c.hasDictionary());
        QVERIFY(c.options().ignoreSingleChar); // not applied after the failure

        // A failed switch keeps the dictionary loaded before.
        SpellChecker english;
        // This ini file is never written, so setUp runs with default settings and loads English.
        english.setUp(p.dir.path(), Settings(p.dir.filePath(QStringLiteral("none.ini"))));
        QVERIFY_THROWS_EXCEPTION(Error, english.loadDictionary(QStringLiteral("../english")));
        QCOMPARE(english.loadedDictionary(), QStringLiteral("English"));
    }

    void unreadableFileNamesIt()
    {
        try {
            SpellDictionary d;
            // The dictionary is loaded on its own, without a checker. The message must start with
            // the quoted path so the user can see which file failed.
            d.load(QStringLiteral("/nonexistent/english.1-1-4.dic"));
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QLatin1String(
                         "The dictionary file \"/nonexistent/english.1-1-4.dic\" cannot be read")),
                     qPrintable(e.message()));
        }
    }

    void latin1File()
    {
        Program p;
        // These bytes are not valid UTF-8, yet the word test below expects them to match, so the
        // loader must read such a file in a single-byte encoding.
        writeFile(p.dict(QStringLiteral("german.1-0-0.dic")), QByteArray("gr\xfc\xdf\ngut\n"));
        writeFile(p.dict(QStringLiteral("french.1-0-0.dic")),
                  QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9\r\n\r\nl'\r\n"));
        SpellChecker c;
        // The third argument picks German regardless of the settings.
        c.setUp(p.dir.path(), p.settings(), QStringLiteral("German"));
        // The list entry is in lower case, so this also checks that the word test ignores case.
        QVERIFY(c.isKnown(QString::fromUtf8("Grüß")));
        c.loadDictionary(QStringLiteral("French"));
        QVERIFY(c.isKnown(QString::fromUtf8("été"))); // BOM and CR LF taken away
        // A listed prefix ending in an apostrophe, followed by a known word, is known as a whole,
        // whichever apostrophe kind and capitalisation is used.
        QVERIFY(c.isKnown(QString::fromUtf8("l'été")));
        QVERIFY(c.isKnown(QString::fromUtf8("L`été")));
        // The prefix must itself be listed, and the rest must be a listed word.
        QVERIFY(!c.isKnown(QString::fromUtf8("x'été")));
        QVERIFY(!c.isKnown(QString::fromUtf8("l'étéé")));
    }

    // Empty, blank and punctuation-only input counts as known. A single letter is skipped only
    // while ignoreSingleChar is set, unless it is listed like "a". A possessive is not derived
    // from its stem.
    void wordTest_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("ignoreSingle");
        QTest::addColumn<bool>("ignoreNum");
        QTest::addColumn<bool>("known");
        QTest::newRow("listed") << u8("house") << true << true << true;
        QTest::newRow("other case") << u8("HoUsE") << true << true << true;
        QTest::newRow("trimmed") << u8("  house ") << true << true << true;
        QTest::newRow("unknown") << u8("hosue") << true << true << false;
        QTest::newRow("empty") << u8("") << true << true << true;
        QTest::newRow("blank") << u8("   ") << false << false << true;
        QTest::newRow("single ignored") << u8("q") << true << true << true;
        QTest::newRow("single checked") << u8("q") << false << true << false;
        QTest::newRow("single listed") << u8("a") << false << true << true;
        QTest::newRow("digit ignored") << u8("mp3") << true << true << true;
        QTest::newRow("digit checked") << u8("mp3") << true << false << false;
        QTest::newRow("punctuation") << u8("-!,'") << false << false << true;
        QTest::newRow("apostrophe listed") << u8("don't") << true << true << true;
        QTest::newRow("grave apostrophe") << u8("don`t") << true << true << true;
        QTest::newRow("acute apostrophe") << u8("Don\u00b4t") << true << true << true;
        QTest::newRow("possessive unlisted") << u8("house's") << true << true << false;
    }
    // Each row gets a fresh checker and replaces its options with only these two flags.
    void wordTest()
    {
        QFETCH(QString, word);
        QFETCH(bool, ignoreSingle);
        QFETCH(bool, ignoreNum);
        QFETCH(bool, known);
        Program p;
        auto cp =
            checkerWith(p, {QStringLiteral("house"), QStringLiteral("a"), QStringLiteral("don't")});
        SpellChecker &c = *cp;
        SpellCheckOptions o;
        o.ignoreSingleChar = ignoreSingle;
        o.ignoreWordsWithNum = ignoreNum;
        c.setOptions(o);
        // Every row passes through the whole word test, covering trimming, case, both flags and
        // the apostrophe kinds.
        QCOMPARE(c.isKnown(word), known);
    }

    void ignoreAllInAnyCase()
    {
        Program p;
        auto cp = checkerWith(p, {QStringLiteral("house")});
        SpellChecker &c = *cp;
        QSignalSpy changed(&c, &SpellChecker::changed);
        QVERIFY(!c.isKnown(u"Brightfern"));
        // A word added with Ignore All is known in any capitalisation and emits changed exactly
        // once. It lasts only for this run, since no user list file is written.
        c.ignoreAll(u"Brightfern");
        QCOMPARE(changed.size(), 1);
        QVERIFY(c.isKnown(u"brightfern"));
        QVERIFY(c.isKnown(u"BRIGHTFERN"));
        QVERIFY(!QFile::exists(p.dict(QStringLiteral("english.user.dic"))));
    }

    void addKeepsWordForNextStart()
    {
        Program p;
        auto cp = checkerWith(p, {QStringLiteral("house")});
        SpellChecker &c = *cp;
        // A list edited by hand without its last line end.
        writeFile(p.dict(QStringLiteral("english.user.dic")), QByteArray("first"));
        // The word is stored in lower case, as the file contents checked below show.
        c.add(u"Qwertz");
        QVERIFY(c.isKnown(u"qwertz"));
        QVERIFY(c.isKnown(u"QWERTZ"));
        // Words added by the user take part in suggestions.
        QCOMPARE(c.suggestions(u"qwert"), QStringList{QStringLiteral("qwertz")});
        c.add(u"Zyx");
        QFile f(p.dict(QStringLiteral("english.user.dic")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each addition is appended on its own line in lower case, after the line end that was
        // missing.
        QCOMPARE(f.readAll(), QByteArray("first\nqwertz\nzyx\n"));

        // A new checker reads the user list back with the English dictionary. The list does not
        // count as a language of its own.
        SpellChecker again;
        again.setUp(p.dir.path(), p.settings());
        QVERIFY(again.isKnown(u"Qwertz"));
        QVERIFY(again.isKnown(u"first"));
        QVERIFY(again.isKnown(u"zyx"));
        QCOMPARE(again.languages(), QStringList{QStringLiteral("English")});
    }

    void addFailureNamesTheList()
    {
        Program p;
        auto cp = checkerWith(p, {QStringLiteral("house")});
        SpellChecker &c = *cp;
        // A folder with the list's name makes writing the file fail.
        QVERIFY(QDir(p.dicts()).mkdir(QStringLiteral("english.user.dic"))); // not a file
        try {
            c.add(u"qwertz");
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("english.user.dic")),
                     qPrintable(e.message()));
        }
        // The failed write does not undo the addition in memory.
        QVERIFY(c.isKnown(u"qwertz")); // known for the run all the same
    }

    // Every match lies within distance 1 or 2 and shares the folded first letter. Results keep the
    // dictionary order, not the distance order. An all-caps query gives all-caps suggestions, a
    // capitalised query gives capitalised ones, and a lower-case query keeps each word's listed
    // spelling, as "Hosea" shows.
    void suggestions_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("expected");
        // Dictionary (in this order): see the list in suggestions().
        QTest::newRow("distance and order")
            << u8("hose") << ul({"house", "horse", "hoe", "hos", "Hosea"});
        QTest::newRow("first letter must match") << u8("ouse") << QStringList();
        // "ho" has length 2, so only words of up to 4 letters qualify: house, horse and Hosea (5
        // letters) are out, which leaves hoe and hos.
        QTest::newRow("length within 2") << u8("ho") << ul({"hoe", "hos"});
        // The folded first letter lets "ete" reach "été", which lies two replacements away.
        QTest::newRow("accented first letter") << u8("ete") << ul({"été", "Ete", "eta"});
        QTest::newRow("accented unknown word") << u8("éta") << ul({"été", "Ete", "eta"});
        QTest::newRow("upper case") << u8("HOSE") << ul({"HOUSE", "HORSE", "HOE", "HOS", "HOSEA"});
        QTest::newRow("capitalised") << u8("Hoze") << ul({"House", "Horse", "Hoe", "Hos", "Hosea"});
        QTest::newRow("nothing near") << u8("xylophone") << QStringList();
    }
    // Each row builds a fresh checker on the same eleven words. "outside" and "nose" fail the
    // first-letter rule, and "householder" fails the length rule.
    void suggestions()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, expected);
        Program p;
        auto cp = checkerWith(
            p, {QStringLiteral("house"), QStringLiteral("horse"), QStringLiteral("hoe"),
                QStringLiteral("outside"), QStringLiteral("hos"), QStringLiteral("Hosea"),
                QStringLiteral("householder"), QString::fromUtf8("été"), QStringLiteral("Ete"),
                QStringLiteral("eta"), QStringLiteral("nose")});
        SpellChecker &c = *cp;
        QCOMPARE(c.suggestions(word), expected);
    }

    // A swap counts as two edits, not one. Rows with a true distance of 3 must report 3 even
    // though the bound is 2. The last row checks that long words of equal length are measured
    // correctly.
    void distance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("distance");
        QTest::newRow("same") << u8("house") << u8("house") << 0;
        QTest::newRow("replace") << u8("house") << u8("horse") << 1;
        QTest::newRow("insert") << u8("hose") << u8("house") << 1;
        QTest::newRow("two") << u8("hse") << u8("house") << 2;
        QTest::newRow("swap counts two") << u8("hosue") << u8("house") << 2;
        QTest::newRow("three") << u8("hxxxe") << u8("house") << 3;
        QTest::newRow("far lengths") << u8("ho") << u8("house") << 3;
        QTest::newRow("empty") << u8("") << u8("ab") << 2;
        QTest::newRow("long") << QString(100, QLatin1Char('a'))
                              << QString(99, QLatin1Char('a')) + u8("b") << 1;
    }
    void distance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, distance);
        // Both argument orders must give the same value.
        QCOMPARE(SpellDictionary::boundedDistance(a, b, 2), distance);
        QCOMPARE(SpellDictionary::boundedDistance(b, a, 2), distance);
    }

    void suggestionsMatchAFullSearch()
    {
        // The index and the letter filter must not lose a word that the rule
        // itself accepts: compare with measuring every word of the list.
        const QString alphabet = QString::fromUtf8("abcdeéèfghoöpsE\u00c9'");
        std::mt19937 random(7);
        auto randomWord = [&] {
            QString w;
            const int n = 1 + int(random() % 7);
            for (int i = 0; i < n; ++i)
                w += alphabet[qsizetype(random() % quint32(alphabet.size()))];
            return w;
        };
        // A plain two-row edit distance with no bound, used as the reference. For "ab" against
        // "b", the first row is 0 1, after "a" it is 1 1, and after "b" it is 2 1, so the result
        // is 1.
        auto distance = [](const QString &a, const QString &b) {
            std::vector<int> prev(size_t(b.size() + 1)), cur(size_t(b.size() + 1));
            for (qsizetype j = 0; j <= b.size(); ++j)
                prev[size_t(j)] = int(j);
            for (qsizetype i = 1; i <= a.size(); ++i) {
                cur[0] = int(i);
                for (qsizetype j = 1; j <= b.size(); ++j)
                    cur[size_t(j)] = std::min({prev[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1),
                                               prev[size_t(j)] + 1, cur[size_t(j - 1)] + 1});
                std::swap(prev, cur);
            }
            return prev[size_t(b.size())];
        };
        QStringList words;
        for (int i = 0; i < 3000; ++i)
            words << randomWord();
        SpellDictionary d;
        d.loadText(words.join(QLatin1Char('\n')));
        for (int i = 0; i < 20; ++i)
            d.add(randomWord()); // searched apart from the index
        for (int q = 0; q < 300; ++q) {
            const QString unknown = randomWord();
            const QString k = SpellDictionary::key(unknown);
            QStringList expected;
            // The reference applies the same rule to every word in list order: same folded first
            // letter, key lengths within 2 and distance at most 2. The suggestions must match it
            // exactly, order included.
            for (qsizetype i = 0; i < d.count(); ++i) {
                const QString w = SpellDictionary::key(d.word(i));
                if (SpellDictionary::foldedFirstLetter(w) ==
                        SpellDictionary::foldedFirstLetter(k) &&
                    std::abs(w.size() - k.size()) <= 2 && distance(k, w) <= 2)
                    expected << d.word(i);
            }
            QCOMPARE(d.suggestions(unknown), expected);
        }
    }

    void manyWordsAndDuplicates()
    {
        // Enough words to grow the hash table several times; a word listed
        // twice in other capitalisations stays one word for the test.
        SpellDictionary d;
        QString text;
        // This gives w0x to w4999x, one per line.
        for (int i = 0; i < 5000; ++i)
            text += QStringLiteral("w%1x\n").arg(i);
        text += QStringLiteral("Polish\npolish\n");
        d.loadText(text);
        // Both capitalisations of "polish" count as entries, so there are 5000 + 2.
        QCOMPARE(d.count(), 5002);
        // Eleven samples (0, 499, …, 4990) are looked up in upper case, which checks
        // case-insensitive lookup once the table has grown.
        for (int i = 0; i < 5000; i += 499)
            QVERIFY(d.contains(QStringLiteral("W%1X").arg(i)));
        QVERIFY(!d.contains(u"w5000x"));
        // Both entries are suggested, in list order.
        QCOMPARE(d.suggestions(u"polsh"),
                 (QStringList{QStringLiteral("Polish"), QStringLiteral("polish")}));
    }
};

// The tests need no windows, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TstSpellChecker)
#include "tst_spellchecker.moc"
