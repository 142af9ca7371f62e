/*
 * Holds a word list as one string of lower-case keys cut up by an offset table, with spellings
 * that differ from their keys stored apart. Loading decodes the file and appends each line,
 * entering its index in a linear-probing hash table that contains() and add() use, then builds the
 * suggestion index once over all words. suggestions() looks only in the matching (first letter,
 * length) groups, drops words with a 64-bit letter-set test, then computes a bounded edit
 * distance; words added after the last load are scanned one by one.
 */
#include "SpellDictionary.h"

#include "common/Error.h"
#include "compose/SpellWordSplitter.h"

#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtAlgorithms>

#include <algorithm>
#include <cstdlib>

namespace bf
{

namespace
{

// A word more than two letters longer or shorter needs more than two edits, so the length window
// follows from the distance.
constexpr int kMaxDistance = 2;
constexpr int kMaxLengthDifference = 2;

// The key of a word written into buf when the word is plain ASCII (the common
// case, done without allocating); false otherwise.
template <typename Buffer> bool asciiKey(QStringView word, Buffer &buf)
{
    // Only A to Z and the backtick change, so for any ASCII word the result equals key(); the
    // acute accent is not ASCII and takes the slow path.
    buf.resize(word.size());
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = word[i].unicode();
        if (c >= 0x80)
            return false;
        if (c >= u'A' && c <= u'Z')
            c += 32;
        else if (c == u'`')
            c = u'\'';
        buf[i] = c;
    }
    return true;
}

// The letters of a word as a set of 64 bits. A word at edit distance d from
// another has at most d letters that the other lacks, so the sets of two
// words within the distance differ by at most that many bits either way.
quint64 letterSet(QStringView key)
{
    quint64 set = 0;
    for (QChar c : key) {
        const char16_t u = c.unicode();
        // Letters a to z own bits 0 to 25; any other character lands on one of bits 26 to 63, so
        // characters may share a bit, which only makes sets look closer and never drops a word
        // within the distance.
        const uint bit = u >= u'a' && u <= u'z' ? uint(u - u'a') : 26 + (u * 0x9E37u >> 8) % 38;
        set |= quint64(1) << bit;
    }
    return set;
}

// A cheap filter before boundedDistance: sets that differ by more than limit letters either way
// cannot be within limit edits.
bool mayBeNear(quint64 a, quint64 b, int limit)
{
    return qPopulationCount(a & ~b) <= uint(limit) && qPopulationCount(b & ~a) <= uint(limit);
}

} // namespace

SpellDictionary::SpellDictionary()
{
    // The leading 0 makes word i's key run from m_offsets[i] to m_offsets[i + 1], so count() is
    // the size minus one.
    m_offsets.push_back(0);
}

QString SpellDictionary::decode(const QByteArray &bytes)
{
    // The whole buffer is decoded and only then checked, so one bad byte anywhere makes the whole
    // file Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Older word lists are 8-bit Latin-1.
    return QString::fromLatin1(bytes);
}

QString SpellDictionary::key(QStringView word)
{
    QString k = word.toString().toLower();
    for (QChar &c : k) {
        if (SpellWordSplitter::isApostrophe(c))
            c = QLatin1Char('\'');
    }
    return k;
}

char32_t SpellDictionary::foldedFirstLetter(QStringView word)
{
    if (word.isEmpty())
        return 0;
    char32_t c = word[0].unicode();
    if (word[0].isHighSurrogate() && word.size() > 1 && word[1].isLowSurrogate())
        c = QChar::surrogateToUcs4(word[0], word[1]);
    if (c < 0x80)
        return QChar::toLower(c);
    // Take the base letter of a composed character ("é" = "e" + acute).
    for (int depth = 0; depth < 4; ++depth) {
        // Canonical decompositions are followed to their first character, at most four levels; É
        // gives E, which has no decomposition, so the loop stops and e is returned.
        if (QChar::decompositionTag(c) != QChar::Canonical)
            break;
        const QString d = QChar::decomposition(c);
        if (d.isEmpty())
            break;
        c = d[0].isHighSurrogate() && d.size() > 1 ? QChar::surrogateToUcs4(d[0], d[1])
                                                   : char32_t(d[0].unicode());
    }
    return QChar::toLower(c);
}

int SpellDictionary::boundedDistance(QStringView a, QStringView b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (std::abs(n - m) > limit)
        return limit + 1;
    const int big = limit + 1;
    // Two rows of the classic table, only the cells within "limit" of the
    // diagonal are computed; a row whose every cell exceeds the limit ends it.
    constexpr qsizetype kStack = 64;
    int stackRows[2][kStack + 1];
    std::vector<int> heapRows;
    int *prev = stackRows[0];
    int *cur = stackRows[1];
    // Words of up to 64 characters use the stack rows; longer ones take both rows from one heap
    // block.
    if (m + 1 > kStack + 1) {
        heapRows.resize(size_t(2 * (m + 1)));
        prev = heapRows.data();
        cur = prev + m + 1;
    }
    for (qsizetype j = 0; j <= m; ++j)
        prev[j] = j <= limit ? int(j) : big;
    for (qsizetype i = 1; i <= n; ++i) {
        const qsizetype lo = std::max<qsizetype>(1, i - limit);
        const qsizetype hi = std::min<qsizetype>(m, i + limit);
        // Cells left of the band count as over the limit, except column 0, which costs i
        // deletions.
        cur[lo - 1] = lo - 1 == 0 ? int(std::min<qsizetype>(i, big)) : big;
        int rowMin = cur[lo - 1];
        const QChar ca = a[i - 1];
        for (qsizetype j = lo; j <= hi; ++j) {
            int v = prev[j - 1] + (ca == b[j - 1] ? 0 : 1);
            v = std::min(v, prev[j] + 1);
            v = std::min(v, cur[j - 1] + 1);
            v = std::min(v, big);
            cur[j] = v;
            rowMin = std::min(rowMin, v);
        }
        // The cell just right of the band is read as prev[j] by the next row, whose band reaches
        // one further.
        if (hi < m)
            cur[hi + 1] = big;
        // Costs never fall along a path, so a row wholly past the limit ends the search; kitten
        // and sitting with limit 2 need three edits and return 3.
        if (rowMin > limit)
            return big;
        std::swap(prev, cur);
    }
    return prev[m] <= limit ? prev[m] : big;
}

void SpellDictionary::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The dictionary file \"%1\" cannot be read: %2.")
                        .arg(path, file.errorString()));
    QString text;
    {
        // The file is read and checked before anything is touched, so either error leaves the
        // dictionary unchanged.
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("The dictionary file \"%1\" cannot be read: %2.")
                            .arg(path, file.errorString()));
        text = decode(bytes);
    }
    loadText(text);
}

void SpellDictionary::loadText(const QString &text)
{
    // Room for every line at once, so that nothing is copied while growing.
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    m_keys.reserve(m_keys.size() + text.size());
    m_offsets.reserve(m_offsets.size() + size_t(lines));
    size_t capacity = std::max<size_t>(64, m_table.size());
    // Keeps the table at most 70% full once all lines are in, doubling from at least 64 so the
    // size stays a power of two; 1000 lines into an empty dictionary give 2048, the first size
    // with 10000 <= size * 7.
    while ((m_used + size_t(lines)) * 10 > capacity * 7)
        capacity *= 2;
    if (capacity != m_table.size())
        growTable(capacity);
    QStringView rest(text);
    while (!rest.isEmpty()) {
        qsizetype eol = rest.indexOf(QLatin1Char('\n'));
        if (eol < 0)
            eol = rest.size();
        const QStringView line = rest.first(eol).trimmed();
        // The min steps past the newline, or to the end when the last line has none.
        rest = rest.sliced(std::min(eol + 1, rest.size()));
        if (!line.isEmpty())
            append(line);
    }
    buildIndex();
}

void SpellDictionary::append(QStringView original)
{
    const auto index = quint32(count());
    const qsizetype start = m_keys.size();
    QVarLengthArray<char16_t, 64> ascii;
    if (asciiKey(original, ascii))
        m_keys.append(QStringView(ascii.data(), ascii.size()));
    else
        m_keys += key(original);
    m_offsets.push_back(quint32(m_keys.size()));
    // Only spellings that differ from their key are stored, in index order since indices only
    // grow, so word() can binary-search them.
    if (QStringView(m_keys).sliced(start) != original) {
        m_spelt.push_back({index, quint32(m_spellings.size())});
        m_spellings += original;
        m_spellingEnds.push_back(quint32(m_spellings.size()));
    }
    // A key already in the table keeps its first index; the new word still counts in count() and
    // is seen by suggestions.
    insertIntoTable(index);
}

void SpellDictionary::add(QStringView word)
{
    // A blank word or one present in any capitalisation changes nothing; a new word lands past
    // m_indexed and is found by the one-by-one scan.
    const QString w = word.trimmed().toString();
    if (w.isEmpty() || contains(w))
        return;
    append(w);
}

QString SpellDictionary::word(qsizetype index) const
{
    // m_spelt is in index order, since words are only ever appended.
    const auto it = std::lower_bound(
        m_spelt.begin(), m_spelt.end(), quint32(index),
        [](const std::pair<quint32, quint32> &e, quint32 i) { return e.first < i; });
    if (it == m_spelt.end() || it->first != quint32(index))
        return keyAt(index).toString();
    const quint32 end = m_spellingEnds[size_t(it - m_spelt.begin())];
    return m_spellings.sliced(it->second, end - it->second);
}

void SpellDictionary::growTable(size_t capacity)
{
    std::vector<quint32> old;
    old.swap(m_table);
    m_table.assign(capacity, 0);
    m_used = 0;
    // Slots hold index + 1, so each non-zero slot is re-entered and m_used recounted.
    for (quint32 slot : old) {
        if (slot)
            insertIntoTable(slot - 1);
    }
}

void SpellDictionary::insertIntoTable(quint32 index)
{
    // Growing before the fill passes 70% also keeps an empty slot, so every probe loop ends.
    if ((m_used + 1) * 10 > m_table.size() * 7)
        growTable(std::max<size_t>(64, m_table.size() * 2));
    const QStringView k = keyAt(index);
    const size_t mask = m_table.size() - 1;
    // The mask works because the size is always a power of two.
    for (size_t slot = qHash(k) & mask;; slot = (slot + 1) & mask) {
        if (!m_table[slot]) {
            m_table[slot] = index + 1;
            ++m_used;
            return;
        }
        if (keyAt(m_table[slot] - 1) == k)
            return; // the same word in another capitalisation is listed once
    }
}

qsizetype SpellDictionary::findKey(QStringView k) const
{
    if (m_table.empty())
        return -1;
    const size_t mask = m_table.size() - 1;
    // Entries are never removed, so a key never lies past an empty slot in its probe run.
    for (size_t slot = qHash(k) & mask; m_table[slot]; slot = (slot + 1) & mask) {
        if (keyAt(m_table[slot] - 1) == k)
            return m_table[slot] - 1;
    }
    return -1;
}

bool SpellDictionary::contains(QStringView word) const
{
    QVarLengthArray<char16_t, 64> ascii;
    if (asciiKey(word, ascii))
        return findKey(QStringView(ascii.data(), ascii.size())) >= 0;
    return findKey(key(word)) >= 0;
}

quint64 SpellDictionary::bucketKey(char32_t first, qsizetype length)
{
    // First letter in the upper 32 bits, length in the lower: e with length 5 gives 0x65 << 32 |
    // 5.
    return quint64(first) << 32 | quint64(quint32(length));
}

void SpellDictionary::buildIndex()
{
    // Counting sort by group, which keeps the file order inside each group.
    const qsizetype n = count();
    std::vector<quint64> keys(static_cast<size_t>(n));
    QHash<quint64, quint32> sizes;
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView k = keyAt(i);
        keys[size_t(i)] = bucketKey(foldedFirstLetter(k), k.size());
        ++sizes[keys[size_t(i)]];
    }
    m_groups.clear();
    m_groups.reserve(sizes.size());
    quint32 start = 0;
    // Groups take consecutive ranges in hash order; the second member starts equal to the first
    // and serves as the fill cursor.
    for (auto it = sizes.constBegin(); it != sizes.constEnd(); ++it) {
        m_groups.insert(it.key(), {start, start});
        start += it.value();
    }
    m_order.assign(size_t(n), 0);
    m_letterSets.assign(size_t(n), 0);
    for (qsizetype i = 0; i < n; ++i) {
        auto &range = m_groups[keys[size_t(i)]];
        m_letterSets[range.second] = letterSet(keyAt(i));
        // Words are placed in index order, so each group keeps file order and every cursor ends at
        // its group's end.
        m_order[range.second++] = quint32(i);
    }
    m_indexed = n;
}

QStringList SpellDictionary::suggestions(QStringView unknown) const
{
    const QString k = key(unknown.trimmed());
    if (k.isEmpty())
        return {};
    const char32_t first = foldedFirstLetter(k);
    const quint64 letters = letterSet(k);
    std::vector<quint32> found;
    // Lengths run from two below to two above; teh looks at t-words of lengths 1 to 5, and the,
    // two replacements away, passes both tests.
    for (qsizetype len = k.size() - kMaxLengthDifference; len <= k.size() + kMaxLengthDifference;
         ++len) {
        if (len < 1)
            continue;
        const auto it = m_groups.constFind(bucketKey(first, len));
        if (it == m_groups.constEnd())
            continue;
        for (quint32 p = it->first; p < it->second; ++p) {
            if (!mayBeNear(letters, m_letterSets[p], kMaxDistance))
                continue;
            const quint32 i = m_order[p];
            if (boundedDistance(k, keyAt(i), kMaxDistance) <= kMaxDistance)
                found.push_back(i);
        }
    }
    // Words added after loading are few; they are searched one by one.
    for (qsizetype i = m_indexed; i < count(); ++i) {
        const QStringView w = keyAt(i);
        if (std::abs(w.size() - k.size()) <= kMaxLengthDifference &&
            foldedFirstLetter(w) == first && boundedDistance(k, w, kMaxDistance) <= kMaxDistance)
            found.push_back(quint32(i));
    }
    // Sorting by index gives dictionary order, with added words last.
    std::sort(found.begin(), found.end());
    QStringList result;
    result.reserve(qsizetype(found.size()));
    for (quint32 i : found)
        result.append(word(i));
    return result;
}

} // namespace bf
