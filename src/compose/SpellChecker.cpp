/*
 * Holds one loaded dictionary plus the ignored words of the session. It answers whether a word is
 * known and what to suggest instead, and adds words to a user list kept per language on disk.
 * setUp sets the dictionary and user folders and picks the language: the argument, else the
 * DictLanguage setting, else English when its dictionary file is present. It then reads the check
 * options and the underline colour. Without a loaded dictionary isKnown accepts every word,
 * suggestions is empty and add does nothing; changes to options, colour, dictionary or word lists
 * emit changed().
 */
#include "SpellChecker.h"

#include "common/Error.h"
#include "settings/ColorText.h"
#include "settings/DictionaryLanguages.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace bf
{

namespace
{

const QString section()
{
    return QStringLiteral("SpellCheck");
}

// A language name that can be part of a file name in the folder (no folder
// separators, no leading dot).
bool isSafeLanguage(const QString &language)
{
    return !language.isEmpty() && !language.contains(QLatin1Char('/')) &&
           !language.contains(QLatin1Char('\\')) && !language.startsWith(QLatin1Char('.'));
}

} // namespace

// The underline is red until setUp or setUnderlineColor sets another colour.
SpellChecker::SpellChecker(QObject *parent) : QObject(parent), m_underline(ColorText::Red)
{
    setObjectName(QStringLiteral("spellChecker"));
}

SpellChecker::~SpellChecker() = default;

void SpellChecker::setUp(const QString &programFolder, const Settings &settings,
                         const QString &language)
{
    // The dictionaries may ship with the program (read-only); the user's own
    // dictionaries and word lists are in the program folder.
    setDictionaryFolders(DictionaryLanguages::folders(programFolder));
    setUserFolder(DictionaryLanguages::folder(programFolder));
    // With no dictionary in any folder, setUp returns here: no dictionary is loaded, the options
    // and colour keep their values and changed() is not emitted.
    if (languages().isEmpty())
        return;
    // A null language means the setting is used; an empty non-null one skips the setting but still
    // allows the English fallback.
    QString wanted = language.isNull()
                         ? settings.readString(section(), QStringLiteral("DictLanguage"), QString())
                         : language;
    if (wanted.isEmpty() && std::any_of(m_dictionaryFolders.cbegin(), m_dictionaryFolders.cend(),
                                        [](const QString &folder) {
                                            return QFileInfo::exists(QDir(folder).filePath(
                                                QStringLiteral("english.1-1-4.dic")));
                                        }))
        wanted = QStringLiteral("English");
    // loadDictionary throws when the language has no dictionary, so setUp then stops before the
    // options are read.
    if (!wanted.isEmpty())
        loadDictionary(wanted);

    SpellCheckOptions o;
    o.autoSpellCheck = settings.readBool(section(), QStringLiteral("AutoSpellCheck"), false);
    o.ignoreWordsWithNum = settings.readBool(section(), QStringLiteral("IgnoreWordsWithNum"), true);
    o.ignoreSingleChar = settings.readBool(section(), QStringLiteral("IgnoreSingleChar"), true);
    o.showHourglass = settings.readBool(section(), QStringLiteral("ShowHourglass"), false);
    m_options = o;
    const auto color = ColorText::fromText(
        settings.readString(section(), QStringLiteral("UnderlineColor"), QStringLiteral("clRed")));
    // A colour text that cannot be read falls back to red.
    m_underline = color.value_or(ColorText::Red);
    emit changed();
}

QStringList SpellChecker::languages() const
{
    return DictionaryLanguages::list(m_dictionaryFolders);
}

void SpellChecker::setOptions(const SpellCheckOptions &options)
{
    m_options = options;
    emit changed();
}

void SpellChecker::setUnderlineColor(quint32 color)
{
    m_underline = color;
    emit changed();
}

void SpellChecker::loadDictionary(const QString &language)
{
    // The trimmed, lower-cased name is used for the lookup and the user list, while m_language
    // keeps the text as it was given.
    const QString wanted = language.trimmed().toLower();
    if (!isSafeLanguage(wanted))
        throw Error(
            QStringLiteral("There is no dictionary for the language \"%1\".").arg(language));
    const QString chosen = DictionaryLanguages::find(m_dictionaryFolders, wanted);
    // The error lists the folders that exist, joined by " or ", or the first folder when none
    // exists.
    if (chosen.isEmpty()) {
        // Names the folders there are; the program folder's own when there is
        // none, as that is where a dictionary can be put.
        QStringList shown;
        for (const QString &folder : m_dictionaryFolders)
            if (QFileInfo(folder).isDir())
                shown += QDir::toNativeSeparators(folder);
        if (shown.isEmpty() && !m_dictionaryFolders.isEmpty())
            shown += QDir::toNativeSeparators(m_dictionaryFolders.first());
        throw Error(QStringLiteral("There is no dictionary for the language \"%1\" in %2.")
                        .arg(language, shown.join(QStringLiteral(" or "))));
    }

    // The new dictionary is built in full, user words merged in, before it replaces the current
    // one; if either load throws, the previous dictionary, file and language stay in place.
    auto dictionary = std::make_unique<SpellDictionary>();
    dictionary->load(chosen);
    const QString userList = QDir(m_userFolder).filePath(wanted + QStringLiteral(".user.dic"));
    if (QFileInfo::exists(userList)) {
        SpellDictionary user;
        user.load(userList);
        for (qsizetype i = 0; i < user.count(); ++i)
            dictionary->add(user.word(i));
    }
    m_dictionary = std::move(dictionary);
    m_dictionaryFile = chosen;
    m_language = language;
    emit changed();
}

QString SpellChecker::userWordListPath() const
{
    if (!m_dictionary)
        return QString();
    // Example: language " French " gives "french.user.dic", the same file loadDictionary merges.
    return QDir(m_userFolder)
        .filePath(m_language.trimmed().toLower() + QStringLiteral(".user.dic"));
}

bool SpellChecker::isKnown(QStringView word) const
{
    const QStringView w = word.trimmed();
    if (w.isEmpty() || !m_dictionary)
        return true;
    if (m_options.ignoreSingleChar && w.size() == 1)
        return true;
    bool punctuationOnly = true;
    for (QChar c : w) {
        if (m_options.ignoreWordsWithNum && c.isDigit())
            return true;
        // Only characters with codes up to '-' count as punctuation, so a word such as "--" or
        // "!!" is accepted.
        if (c.unicode() > u'-')
            punctuationOnly = false;
    }
    if (punctuationOnly)
        return true;
    if (m_dictionary->contains(w))
        return true;
    // Ignored words are kept by key, the same key ignoreAll stores.
    const QString k = SpellDictionary::key(w);
    if (m_ignored.contains(k))
        return true;
    // An elided article or pronoun ("l'", "qu'", "dell'") stands in the word
    // lists on its own: "l'été" is known when "l'" and "été" are.
    const qsizetype apostrophe = k.indexOf(QLatin1Char('\''));
    // The head must be in the dictionary itself, not merely ignored; the tail goes through isKnown
    // again, so the options and further apostrophes apply to it.
    if (apostrophe > 0 && apostrophe + 1 < k.size()) {
        const QStringView head = QStringView(k).first(apostrophe + 1);
        const QStringView tail = QStringView(k).sliced(apostrophe + 1);
        if (m_dictionary->contains(head) && isKnown(tail))
            return true;
    }
    return false;
}

QStringList SpellChecker::suggestions(QStringView word) const
{
    if (!m_dictionary)
        return {};
    const QString w = word.trimmed().toString();
    // The word's case carries over to each suggestion: for "Teh", "the" becomes "The". Suggestions
    // that coincide after recasing appear once.
    const bool upper = w == w.toUpper() && w != w.toLower();
    const bool capitalised = !upper && !w.isEmpty() && w[0].isUpper();
    QStringList result;
    for (QString s : m_dictionary->suggestions(w)) {
        if (upper)
            s = s.toUpper();
        else if (capitalised && !s.isEmpty())
            s[0] = s[0].toUpper();
        if (!result.contains(s))
            result.append(s);
    }
    return result;
}

void SpellChecker::ignoreAll(QStringView word)
{
    // Ignored words last for this object only and are not written to disk; this works without a
    // dictionary too.
    m_ignored.insert(SpellDictionary::key(word.trimmed()));
    emit changed();
}

void SpellChecker::add(QStringView word)
{
    const QString w = word.trimmed().toString();
    if (!m_dictionary || w.isEmpty())
        return;
    const QString k = SpellDictionary::key(w);
    // The word is added in memory and changed() is emitted before the file is written, so a write
    // failure throws but the word stays known for the session.
    m_dictionary->add(k);
    emit changed();

    const QString path = userWordListPath();
    QDir().mkpath(m_userFolder);
    QFile file(path);
    // Opened for reading as well as appending, so the last byte of the list can be checked.
    bool ok = file.open(QIODevice::ReadWrite | QIODevice::Append);
    QByteArray line = (k + QLatin1Char('\n')).toUtf8();
    // A list edited by hand may lack its last line end.
    if (ok && file.size() > 0) {
        char last = '\n';
        // If the seek or read fails, ok turns false, nothing is written and the Error below is
        // thrown.
        ok = file.seek(file.size() - 1) && file.getChar(&last);
        if (last != '\n')
            line.prepend('\n');
    }
    // A short write or a failed flush also throws, naming the word and the list's path.
    ok = ok && file.write(line) == line.size() && file.flush();
    if (!ok)
        throw Error(
            QStringLiteral("The word \"%1\" could not be added to the word list \"%2\": %3.")
                .arg(w, QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace bf
