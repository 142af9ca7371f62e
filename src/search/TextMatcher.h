#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <string>
#include <string_view>

namespace bf
{

// A substring test for one search text, on stored text as the store keeps it
// (UTF-8) or on text already in a QString. Case-insensitive tests fold the
// case of all of Unicode (QString's own folding), so "ÉTÉ" finds "été".
//
// Search is a full scan of every message, so the common case stays in bytes:
// a text whose folded form is ASCII is looked for byte-wise (Horspool on
// lower-cased bytes) in any row that holds no character folding into ASCII
// (the Kelvin sign, the long s). Only the other rows are turned into a QString.
class TextMatcher
{
public:
    TextMatcher() = default;
    TextMatcher(const QString &needle, Qt::CaseSensitivity cs);

    const QString &needle() const { return m_needle; }
    Qt::CaseSensitivity caseSensitivity() const { return m_cs; }

    // Stored text as it is (a body, an attachment list).
    bool contains(std::string_view utf8) const;
    // A header line or block as the user reads it: its encoded words
    // (RFC 2047) are decoded before the test.
    bool containsDecoded(std::string_view utf8) const;
    bool contains(QStringView text) const;

    // True when the bytes are all ASCII.
    static bool isAscii(std::string_view bytes);

private:
    bool findAsciiFolded(std::string_view text) const;

    QString m_needle;
    Qt::CaseSensitivity m_cs = Qt::CaseSensitive;
    std::string m_bytes;  // the needle as UTF-8
    std::string m_folded; // the folded needle in lower-case ASCII, when it is ASCII
    bool m_asciiFolded = false;
    std::array<unsigned char, 256> m_skip{};
};

} // namespace bf
