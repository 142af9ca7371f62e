/*
 * Tests whether stored UTF-8 text or a QString contains one search text. A case-sensitive test
 * compares the UTF-8 bytes directly. A case-insensitive test whose folded needle is ASCII uses
 * Horspool search on lower-cased bytes, unless the row holds a non-ASCII character that folds into
 * ASCII. Every other case decodes the row to a QString and uses QString's own case-insensitive
 * search. The constructor builds the folded needle, the skip table and the shared folding list,
 * and the contains methods read them.
 */
#include "TextMatcher.h"

#include "retrieval/TextDecoding.h"

#include <QList>

#include <cstring>
#include <vector>

namespace bf
{

namespace
{

unsigned char lowerAscii(unsigned char c)
{
    // Bytes of 0x80 and above pass unchanged, so parts of a UTF-8 sequence never equal an ASCII
    // letter.
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The UTF-8 forms of the characters above ASCII that QString's case folding
// turns into ASCII letters. A row holding one of them cannot be searched
// byte-wise for an ASCII text.
const std::vector<std::string> &foldingIntoAscii()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        // Only the Basic Multilingual Plane is scanned. Surrogate code units are skipped because
        // on their own they are not characters.
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QChar ch{char16_t(c)};
            if (ch.toCaseFolded().unicode() < 0x80 || ch.toLower().unicode() < 0x80) {
                const QByteArray utf8 = QString(ch).toUtf8();
                out.emplace_back(utf8.constData(), size_t(utf8.size()));
            }
        }
        return out;
    }();
    return list;
}

} // namespace

TextMatcher::TextMatcher(const QString &needle, Qt::CaseSensitivity cs) : m_needle(needle), m_cs(cs)
{
    const QByteArray utf8 = needle.toUtf8();
    m_bytes.assign(utf8.constData(), size_t(utf8.size()));
    if (cs == Qt::CaseInsensitive) {
        const QByteArray folded = needle.toCaseFolded().toUtf8();
        m_asciiFolded = isAscii(std::string_view(folded.constData(), size_t(folded.size())));
        if (m_asciiFolded) {
            m_folded.resize(size_t(folded.size()));
            for (size_t i = 0; i < m_folded.size(); ++i)
                m_folded[i] = char(lowerAscii(static_cast<unsigned char>(folded[qsizetype(i)])));
            const size_t n = m_folded.size();
            // The table holds unsigned char, so shifts are capped at 255; a smaller shift only
            // slows the scan. For "abc": the default is 3, 'a' gets 2 and 'b' gets 1, while the
            // last byte keeps 3 unless it also appears earlier.
            const unsigned char shift = (unsigned char)(n > 255 ? 255 : n);
            m_skip.fill(shift);
            for (size_t i = 0; i + 1 < n; ++i) {
                const unsigned char c = static_cast<unsigned char>(m_folded[i]);
                const unsigned char s = (unsigned char)(n - 1 - i > 255 ? 255 : n - 1 - i);
                m_skip[c] = s;
                if (c >= 'a' && c <= 'z')
                    m_skip[c - ('a' - 'A')] = s;
            }
            foldingIntoAscii(); // built once, before any scan
        }
    }
}

bool TextMatcher::isAscii(std::string_view bytes)
{
    constexpr quint64 High = 0x8080808080808080ULL;
    const char *p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
    quint64 acc = 0;
    for (; i + 32 <= n; i += 32) {
        quint64 w[4];
        // The words are ORed together, and any set high bit means a non-ASCII byte. This is
        // checked after each 32-byte block for an early exit, and once after the 8-byte words. The
        // remaining tail bytes are tested one by one.
        std::memcpy(w, p + i, 32);
        acc |= w[0] | w[1] | w[2] | w[3];
        if (acc & High)
            return false;
    }
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        acc |= w;
    }
    if (acc & High)
        return false;
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

bool TextMatcher::findAsciiFolded(std::string_view text) const
{
    // Horspool: compare at the window's end first and shift by the table of
    // the byte under it.
    const size_t n = m_folded.size();
    const size_t len = text.size();
    // An empty needle is found in any text, including an empty one.
    if (n == 0)
        return true;
    if (len < n)
        return false;
    const auto *t = reinterpret_cast<const unsigned char *>(text.data());
    const auto *needle = reinterpret_cast<const unsigned char *>(m_folded.data());
    const unsigned char last = needle[n - 1];
    size_t pos = 0;
    while (pos <= len - n) {
        const unsigned char c = t[pos + n - 1];
        if (lowerAscii(c) == last) {
            size_t i = 0;
            // Only the first n-1 bytes are compared, because the last byte already matched.
            while (i + 1 < n && lowerAscii(t[pos + i]) == needle[i])
                ++i;
            if (i + 1 >= n)
                return true;
        }
        pos += m_skip[c];
    }
    return false;
}

bool TextMatcher::contains(std::string_view utf8) const
{
    if (m_cs == Qt::CaseSensitive)
        return utf8.find(std::string_view(m_bytes)) != std::string_view::npos;
    if (m_asciiFolded) {
        bool byteWise = true;
        // An all-ASCII row cannot hold a character that folds into ASCII, so only non-ASCII rows
        // scan the folding list.
        if (!isAscii(utf8)) {
            for (const std::string &s : foldingIntoAscii()) {
                if (utf8.find(s) != std::string_view::npos) {
                    byteWise = false;
                    break;
                }
            }
        }
        if (byteWise)
            return findAsciiFolded(utf8);
    } else if (isAscii(utf8)) {
        // ASCII text folds to ASCII only, so a text whose folded form holds
        // other characters is never in it.
        return m_needle.isEmpty();
    }
    // The slow path: the row is decoded and searched with the needle and case sensitivity kept in
    // the constructor.
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return contains(QStringView(text));
}

bool TextMatcher::containsDecoded(std::string_view utf8) const
{
    // Rows with no possible encoded words skip decoding and take the byte-wise path.
    if (!TextDecoding::mayHoldEncodedWords(utf8))
        return contains(utf8);
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return contains(QStringView(TextDecoding::decodeHeaderValue(text)));
}

bool TextMatcher::contains(QStringView text) const
{
    return text.contains(QStringView(m_needle), m_cs);
}

} // namespace bf
