/*
 * Splits text into word ranges for the spell checker: blank-separated runs are found first, runs
 * holding an address or link are skipped whole, and inside each other run the stretches of word
 * characters joined by apostrophes become words.
 */
#include "SpellWordSplitter.h"

namespace bf
{

namespace
{

bool isWordChar(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        const char32_t u = QChar::surrogateToUcs4(c, text[i + 1]);
        return QChar::isLetter(u) || QChar::isMark(u) || QChar::isDigit(u);
    }
    // A low surrogate takes the class of the pair it ends.
    if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
        return isWordChar(text, i - 1);
    return c.isLetter() || c.isMark() || c.isDigit();
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

// True when the non-blank run [from, to) looks like an address or a link.
bool isAddressOrLink(QStringView run)
{
    return run.contains(QLatin1Char('@')) || run.contains(QLatin1String("://"));
}

} // namespace

QList<SpellWordSplitter::Word> SpellWordSplitter::split(QStringView text)
{
    QList<Word> words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        // One run of non-blank characters.
        qsizetype end = i;
        while (end < n && !isBlank(text[end]))
            ++end;
        if (isAddressOrLink(text.sliced(i, end - i))) {
            i = end;
            continue;
        }
        qsizetype j = i;
        while (j < end) {
            if (!isWordChar(text, j)) {
                ++j;
                continue;
            }
            const qsizetype start = j;
            qsizetype last = j; // one past the last word character
            while (j < end) {
                if (isWordChar(text, j)) {
                    ++j;
                    last = j;
                } else if (isApostrophe(text[j])) {
                    ++j; // kept only when a word character follows
                } else {
                    break;
                }
            }
            words.append(Word{start, last - start});
            // Apostrophes after the last word character are dropped: in 'word' the quotes are
            // skipped and four letters remain, while don't keeps its apostrophe.
            j = last;
        }
        i = end;
    }
    return words;
}

} // namespace bf
