#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace bf
{

// Finds the words of a text for the spell checker.
//
//   word       = wordchar *( *apostrophe wordchar )
//   wordchar   = any Unicode letter, combining mark or digit
//   apostrophe = "'" / "`" / U+00B4 (acute accent)
//
// So "don't" and "l'été" are one word each, while quotes around a word
// ('word') are not part of it. Hyphens, blanks and other punctuation separate
// words. A run of non-blank characters that holds "@" or "://" (an address or
// a link) holds no words at all: such runs are not language.
class SpellWordSplitter
{
public:
    struct Word {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Word &, const Word &) = default;
    };

    static bool isApostrophe(QChar c)
    {
        return c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QChar(0x00B4);
    }

    // The words of a text, in order.
    static QList<Word> split(QStringView text);
};

} // namespace bf
