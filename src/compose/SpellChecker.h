#pragma once

#include "compose/SpellDictionary.h"
#include "settings/SpellCheckerControl.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

namespace bf
{

class Settings;

// The program's spell checker: the word list of one language from the
// dictionary folders (the user's own, then the shipped ones), the checking options, the
// underline colour and the words the user ignored or added while the program
// runs.
//
// Dictionary files are named language "." version ".dic" (version as in
// "1-1-4"); the user's own words for a language are kept in
// language ".user.dic" in the user folder and loaded with the language.
class SpellChecker : public QObject, public SpellCheckerControl
{
    Q_OBJECT
public:
    explicit SpellChecker(QObject *parent = nullptr);
    ~SpellChecker() override;

    // The folders dictionaries are looked for in, in order.
    void setDictionaryFolders(const QStringList &folders) { m_dictionaryFolders = folders; }
    const QStringList &dictionaryFolders() const { return m_dictionaryFolders; }
    void setUserFolder(const QString &folder) { m_userFolder = folder; }
    const QString &userFolder() const { return m_userFolder; }

    // The start-up set-up: the dictionary folders are the program folder's
    // own followed by the shipped ones (DictionaryLanguages::folders), the
    // user folder the program folder's own; when they offer any language, the language of
    // DictLanguage (language given instead when not null; "English" when empty and
    // "english.1-1-4.dic" exists) is loaded and the SpellCheck options and
    // underline colour are read. A dictionary that cannot be loaded throws
    // bf::Error naming the file; the checker is then left without dictionary
    // and with its built-in options.
    void setUp(const QString &programFolder, const Settings &settings,
               const QString &language = QString());

    // The languages of the dictionary folders (see DictionaryLanguages).
    QStringList languages() const;

    // SpellCheckerControl
    QString loadedDictionary() const override { return m_language; }
    SpellCheckOptions options() const override { return m_options; }
    void setOptions(const SpellCheckOptions &options) override;
    quint32 underlineColor() const override { return m_underline; }
    void setUnderlineColor(quint32 color) override;
    // Reads the language's dictionary file (DictionaryLanguages::find), then the
    // user's word list of the language. On failure (no such file, or a file
    // that cannot be read) throws bf::Error and keeps the dictionary loaded
    // before.
    void loadDictionary(const QString &language) override;

    bool hasDictionary() const { return bool(m_dictionary); }
    // The path of the dictionary file loaded, empty when none.
    const QString &dictionaryFile() const { return m_dictionaryFile; }
    // The user's word list of the loaded language, empty when none is loaded.
    QString userWordListPath() const;

    // The word test: true for an empty, blank or punctuation-only word, for
    // one-character words and words with a digit (when the options say so),
    // and for words in the word list or the ignore-all list, in any
    // capitalisation. Without a dictionary every word is known.
    bool isKnown(QStringView word) const;
    // The dictionary's suggestions (SpellDictionary::suggestions) in the case
    // of the word: all upper case for an upper-case word, first letter
    // capitalised for a capitalised one. Each suggestion is listed once.
    QStringList suggestions(QStringView word) const;

    // Known for the rest of the run, in any capitalisation.
    void ignoreAll(QStringView word);
    // Adds the word to the loaded word list for the rest of the run and to
    // the end of the user's word list of the language. When that file cannot
    // be written, throws bf::Error naming it; the word is still known.
    void add(QStringView word);

signals:
    // The options, the colour, the dictionary or its words changed: what is
    // underlined must be worked out again.
    void changed();

private:
    QStringList m_dictionaryFolders;
    QString m_userFolder;
    QString m_language;
    QString m_dictionaryFile;
    std::unique_ptr<SpellDictionary> m_dictionary;
    SpellCheckOptions m_options;
    quint32 m_underline;
    QSet<QString> m_ignored;
};

} // namespace bf
