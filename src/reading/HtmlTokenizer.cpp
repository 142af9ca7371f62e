/*
 * Scans one line of HTML into tokens. next() picks a scanner for the current range, and every
 * scanner ends in take(), which cuts the token from the current position to a given end and moves
 * the position there. Text, comment and quoted ranges have scanners of their own. Tag name,
 * attribute, attribute value and entity all go to elsewhere(), which first handles the characters
 * that shape a tag and then reads by range. A scanner sets m_range before it returns, and that
 * range decides how the next call reads, even on a later line.
 */
#include "HtmlTokenizer.h"

#include "HtmlEntities.h"

namespace bf
{

namespace
{

using Kind = HtmlTokenizer::Kind;
using Range = HtmlTokenizer::Range;

// Characters that continue a run of blanks: 1-8, 11, 12 and 14-32. Tab (9),
// line feed (10), carriage return (13) and NUL each start a new blank token.
inline bool continuesBlank(char16_t c)
{
    return (c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 32);
}

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
inline bool isAsciiAlnum(char16_t c)
{
    return isAsciiLetter(c) || isDigit(c);
}

// What an "&" at p is: the start of an entity (end = just after its ";"), a
// character reference left without its ";" (end = just after its digits,
// where a text token stops), or a plain character.
enum class Ampersand { Plain, Entity, UnfinishedReference };
struct AmpersandScan {
    Ampersand what;
    qsizetype end;
};

// Worked cases: "&#12b" is an unfinished reference ending after "12", "&#;" and "&#x;" count as
// entities with no digits, and a named entity needs a table name followed at once by ";".
AmpersandScan scanAmpersand(QStringView s, qsizetype p)
{
    const qsizetype n = s.size();
    qsizetype q = p + 1;
    if (q < n && s[q] == u'#') {
        ++q;
        if (q < n && (s[q] == u'x' || s[q] == u'X')) {
            ++q;
            while (q < n && isHexDigit(s[q].unicode()))
                ++q;
        } else {
            while (q < n && isDigit(s[q].unicode()))
                ++q;
        }
        if (q < n && s[q] == u';')
            return {Ampersand::Entity, q + 1};
        return {Ampersand::UnfinishedReference, q};
    }
    // Names are letters and digits, so the name of "&name;" is exactly the
    // run of letters and digits after the "&"; the longest is 8 characters.
    const qsizetype limit = std::min(n, q + 9);
    // At most nine letters and digits are read, so a longer run stops on a letter or digit rather
    // than ";" and reads as plain.
    while (q < limit && isAsciiAlnum(s[q].unicode()))
        ++q;
    if (q < n && s[q] == u';' && isHtmlEntityName(s.sliced(p + 1, q - p - 1)))
        return {Ampersand::Entity, q + 1};
    // Only Entity and UnfinishedReference ends are used by the callers; a plain "&" stays part of
    // the text.
    return {Ampersand::Plain, p + 1};
}

} // namespace

// end must lie between m_pos and the line's size. A token may be empty, such as an empty text
// before an entity or an empty tag name, but each of those also changes the range, so the next
// call still advances.
HtmlTokenizer::Token HtmlTokenizer::take(Kind kind, qsizetype end)
{
    const Token token{kind, m_line.sliced(m_pos, end - m_pos)};
    m_pos = end;
    return token;
}

HtmlTokenizer::Token HtmlTokenizer::next()
{
    // The range is left as it stands, so a tag, value or comment open at the end of a line goes on
    // in the next one.
    if (m_pos >= m_line.size())
        return {Kind::EndOfLine, QStringView()};
    switch (m_range) {
    case Range::Text:
        return text();
    case Range::Comment:
        return comment();
    case Range::SingleQuoted:
        return quotedContinuation(u'\'');
    case Range::DoubleQuoted:
        return quotedContinuation(u'"');
    case Range::TagName:
    case Range::Attribute:
    case Range::AttributeValue:
    case Range::Entity:
        break;
    }
    return elsewhere();
}

HtmlTokenizer::Token HtmlTokenizer::blank()
{
    const qsizetype n = m_line.size();
    const char16_t c = m_line[m_pos].unicode();
    // Only LF and CR LF make blanks of a fixed length. Any other start, such as a tab, a lone CR,
    // NUL or a space met outside text, takes a run, so "\t\t" gives two blank tokens.
    if (c == u'\n')
        return take(Kind::Blank, m_pos + 1);
    if (c == u'\r' && m_pos + 1 < n && m_line[m_pos + 1] == u'\n')
        return take(Kind::Blank, m_pos + 2);
    qsizetype q = m_pos + 1;
    while (q < n && continuesBlank(m_line[q].unicode()))
        ++q;
    return take(Kind::Blank, q);
}

HtmlTokenizer::Token HtmlTokenizer::openAngle()
{
    // The comment token is the four characters "<!--"; its body comes from comment() on later
    // calls.
    if (m_line.sliced(m_pos + 1).startsWith(u"!--")) {
        m_range = Range::Comment;
        return take(Kind::Comment, m_pos + 4);
    }
    m_range = Range::TagName;
    return take(Kind::Symbol, m_pos + 1);
}

HtmlTokenizer::Token HtmlTokenizer::text()
{
    const char16_t first = m_line[m_pos].unicode();
    // Here only characters below 32 are blanks; a space stays inside the text token.
    if (first < 32)
        return blank();
    if (first == u'<')
        return openAngle();

    const qsizetype n = m_line.size();
    const QChar *s = m_line.data();
    qsizetype q = m_pos;
    while (q < n) {
        const char16_t c = s[q].unicode();
        if (c < 32 || c == u'<')
            break;
        if (c == u'&') {
            // For "a&#12b" the text is "a&#12", and "b" begins the next text. Before an entity the
            // text stops in front of the "&", and the Entity range lets elsewhere() take the
            // entity next.
            const AmpersandScan amp = scanAmpersand(m_line, q);
            if (amp.what == Ampersand::Entity) {
                m_range = Range::Entity;
                break;
            }
            if (amp.what == Ampersand::UnfinishedReference) {
                q = amp.end;
                break;
            }
        }
        ++q;
    }
    return take(Kind::Text, q);
}

HtmlTokenizer::Token HtmlTokenizer::comment()
{
    // The "--" before the closing ">" may be that of "<!--" itself, so that
    // "<!-->" is a whole comment, as browsers read it.
    const qsizetype n = m_line.size();
    for (qsizetype q = m_pos; q < n; ++q) {
        // q is checked against the line's start, not m_pos, so the dashes of "<!--" on the same
        // line count; dashes on an earlier line do not.
        if (m_line[q] == u'>' && q >= 2 && m_line[q - 1] == u'-' && m_line[q - 2] == u'-') {
            m_range = Range::Text;
            return take(Kind::Comment, q + 1);
        }
    }
    return take(Kind::Comment, n);
}

HtmlTokenizer::Token HtmlTokenizer::quotedContinuation(char16_t quote)
{
    // Only the closing quote is sought here, and it is included in the value token.
    const qsizetype close = m_line.indexOf(QChar(quote), m_pos);
    if (close < 0)
        return take(Kind::AttributeValue, m_line.size());
    m_range = Range::Attribute;
    return take(Kind::AttributeValue, close + 1);
}

HtmlTokenizer::Token HtmlTokenizer::elsewhere()
{
    const qsizetype n = m_line.size();
    const char16_t c = m_line[m_pos].unicode();
    // Unlike text(), a space also becomes a blank here.
    if (c < 33)
        return blank();
    switch (c) {
    case u'<':
        return openAngle();
    case u'=':
        m_range = Range::AttributeValue;
        return take(Kind::Symbol, m_pos + 1);
    case u'>':
        m_range = Range::Text;
        return take(Kind::Symbol, m_pos + 1);
    case u'"':
    case u'\'':
        // Outside an attribute value, a quote falls through to the attribute-name scan below.
        if (m_range == Range::AttributeValue) {
            const qsizetype close = m_line.indexOf(QChar(c), m_pos + 1);
            if (close < 0) {
                m_range = c == u'"' ? Range::DoubleQuoted : Range::SingleQuoted;
                return take(Kind::AttributeValue, n);
            }
            m_range = Range::Attribute;
            return take(Kind::AttributeValue, close + 1);
        }
        break;
    case u'&':
        if (m_range == Range::TagName) {
            m_range = Range::Text;
            return take(Kind::Text, m_pos + 1);
        }
        // If the rescan does not find an entity, one character is taken, so the scanner still
        // advances.
        if (m_range == Range::Entity) {
            const AmpersandScan amp = scanAmpersand(m_line, m_pos);
            m_range = Range::Text;
            return take(Kind::Entity, amp.what == Ampersand::Entity ? amp.end : m_pos + 1);
        }
        break;
    default:
        break;
    }

    qsizetype q = m_pos;
    switch (m_range) {
    case Range::TagName:
        // For "<br2x", the name is "br2" and "x" is read next as an attribute name.
        while (q < n &&
               (isAsciiLetter(m_line[q].unicode()) || m_line[q] == u'!' || m_line[q] == u'/'))
            ++q;
        while (q < n && isDigit(m_line[q].unicode()))
            ++q;
        m_range = Range::Attribute;
        return take(Kind::TagName, q);
    case Range::AttributeValue:
        // The first character is always taken, so an "=" or "&" later in an unquoted value stays
        // in it: "=a=b" gives the value "a=b".
        ++q;
        while (q < n && m_line[q].unicode() > 32 && m_line[q] != u'>')
            ++q;
        m_range = Range::Attribute;
        return take(Kind::AttributeValue, q);
    default:
        // The first character is taken whatever it is, so a lone "/" or a quote also advances. The
        // range stays as it was.
        ++q;
        while (q < n) {
            const char16_t d = m_line[q].unicode();
            if (d <= 32 || d == u'"' || d == u'=' || d == u'>')
                break;
            ++q;
        }
        return take(Kind::AttributeName, q);
    }
}

} // namespace bf
