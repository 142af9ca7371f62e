#pragma once

#include <QStringView>

namespace bf
{

// Cuts one line of HTML source after another into tokens. It is not an HTML
// parser: it is the small scanner whose cuts the HTML-to-text conversion
// depends on, so every rule below is observable in the converted text. The
// range (where the scanner stands) is kept from one line to the next, so a
// tag, a quoted value or a comment may run over several lines.
//
// Grammar, by range. "ctl" is a character below 32, "blank" one below 33,
// "run" = ctl-or-blank followed by any characters of 1-8, 11, 12, 14-32.
//
//   every range, at the end of the line:        end-of-line
//   text:
//     ctl                -> blank token (LF; CR LF; else a run)
//     "<!--"             -> comment, range comment
//     "<"                -> symbol, range tag name
//     otherwise          -> text: up to a ctl, a "<" or an "&" that starts an
//                           entity (then range entity; the text may be
//                           empty). "&#" digits without ";" (or "&#x" hex
//                           digits without ";") ends the text after them.
//   entity:  entity      -> entity, range text
//       entity = "&" name ";"  (name from the table, exact case)
//              | "&#" digit* ";" | "&#" ("x" | "X") hexdigit* ";"
//   comment: any* up to and including a ">" with "--" right before it on
//            the same line (range text), else up to the end of the line
//   single/double quoted: any* up to and including the closing quote
//            (range attribute), else up to the end of the line
//   tag name, attribute, attribute value (and entity, outside an "&"):
//     LF | CR LF | run   -> blank
//     "<!--" | "<"       -> as in text
//     "="                -> symbol, range attribute value
//     ">"                -> symbol, range text
//     quote              -> (attribute value only) value token from the quote
//                           through the closing quote, range attribute; or to
//                           the end of the line, range single/double quoted
//     "&"                -> tag name: one-character text, range text
//     other              -> tag name: letter|"!"|"/" * digit*  (may be
//                                       empty), range attribute
//                           attribute value: up to a blank or ">", range
//                                       attribute
//                           otherwise: attribute name, up to a blank, a
//                                       double quote, "=" or ">"
class HtmlTokenizer
{
public:
    enum class Range {
        Text,
        TagName,
        Attribute,
        AttributeValue,
        SingleQuoted,
        DoubleQuoted,
        Comment,
        Entity
    };

    enum class Kind {
        Text,
        TagName,
        AttributeName,
        AttributeValue,
        Entity,
        Comment,
        Blank,
        Symbol,
        EndOfLine
    };

    struct Token {
        Kind kind;
        QStringView text; // a view into the current line
    };

    // Starts on a new line; the range stays where the last line left it.
    // The line must outlive the tokens taken from it.
    void startLine(QStringView line)
    {
        m_line = line;
        m_pos = 0;
    }

    // The next token of the line; at the end, end-of-line tokens forever.
    // Never fails: every input cuts into some sequence of tokens.
    Token next();

    Range range() const { return m_range; }

private:
    Token take(Kind kind, qsizetype end);
    Token blank();
    Token openAngle();
    Token text();
    Token comment();
    Token quotedContinuation(char16_t quote);
    Token elsewhere();

    QStringView m_line;
    qsizetype m_pos = 0;
    Range m_range = Range::Text;
};

} // namespace bf
