#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace bf
{

// One loaded word list: every word of a dictionary file in file order, plus the
// words added while the program runs.
//
// Words are compared in lower case with the three apostrophes ("'", "`" and
// the acute accent) taken as one. Lookups go through an open-addressing hash
// table; suggestions search only the words that share the first letter
// (accents folded away) and have a length within 2 of the unknown word, which
// are kept together in an index built at loading, so a list of millions of
// words still answers in milliseconds.
class SpellDictionary
{
public:
    SpellDictionary();

    // Reads a word list: plain text, one word a line, blank lines skipped, as
    // UTF-8, or as Latin-1 when the file is not valid UTF-8. Throws bf::Error
    // naming the file when it cannot be read; the dictionary is then unchanged.
    void load(const QString &path);
    // The words of a text in the same format; the suggestion index is built
    // again over every word.
    void loadText(const QString &text);

    // Decodes a word list file's bytes (UTF-8, else Latin-1).
    static QString decode(const QByteArray &bytes);
    // The form in which words are compared: lower case, apostrophes as "'".
    static QString key(QStringView word);
    // The first letter of a word with accents taken away, in lower case
    // ("É" and "e" give "e").
    static char32_t foldedFirstLetter(QStringView word);
    // Edit distance (insertions, deletions, replacements) when it is at most
    // limit, else limit + 1.
    static int boundedDistance(QStringView a, QStringView b, int limit);

    bool isEmpty() const { return count() == 0; }
    qsizetype count() const { return qsizetype(m_offsets.size()) - 1; }

    // True when the word, in any capitalisation, is in the list.
    bool contains(QStringView word) const;
    // Adds a word for as long as this dictionary lives. Nothing happens when
    // it is already there.
    void add(QStringView word);

    // The words that start with the same letter (accented forms counting as
    // that letter), whose length differs by at most 2 and whose edit distance
    // in lower case is at most 2, in dictionary order and as the list spells
    // them.
    QStringList suggestions(QStringView unknown) const;

    // The word at a position, as the list spells it.
    QString word(qsizetype index) const;

private:
    QStringView keyAt(qsizetype index) const
    {
        return QStringView(m_keys).sliced(m_offsets[index],
                                          m_offsets[index + 1] - m_offsets[index]);
    }
    void append(QStringView original);
    void insertIntoTable(quint32 index);
    qsizetype findKey(QStringView key) const;
    void growTable(size_t capacity);
    void buildIndex();
    static quint64 bucketKey(char32_t first, qsizetype length);

    QString m_keys;                 // every word's key, one after another
    std::vector<quint32> m_offsets; // start of word i's key in m_keys; count + 1 entries
    // The words whose own spelling differs from their key: (word index, start
    // in m_spellings) in index order, and where each spelling ends.
    std::vector<std::pair<quint32, quint32>> m_spelt;
    std::vector<quint32> m_spellingEnds;
    QString m_spellings;
    std::vector<quint32> m_table; // hash table of word index + 1; 0 is empty
    size_t m_used = 0;            // filled slots of m_table

    // Suggestion index: word indices grouped by (first letter, length), in
    // dictionary order inside each group. Words from m_indexed on were added
    // later and are searched one by one.
    std::vector<quint32> m_order;
    std::vector<quint64> m_letterSets; // letterSet() of the word at the same place in m_order
    QHash<quint64, std::pair<quint32, quint32>> m_groups; // key -> [begin, end) in m_order
    qsizetype m_indexed = 0;
};

} // namespace bf
