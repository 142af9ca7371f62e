#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

// Turns an HTML body into the plain text that the program shows, prints,
// quotes and stores in place of HTML. Nothing is rendered: the source is cut
// line by line (lines end at CR LF, CR or LF) by HtmlTokenizer, and
// - text between tags stays, as written, leading blanks included; tabs and
//   other control characters are dropped with the blanks that follow them;
// - "br" ends an output line; "li" inside "ul" starts with "-", inside "ol"
//   with a number that goes on counting through later lists; "title" puts
//   "Title: " before its line;
// - link texts are put in parentheses and the link's target follows "</a>";
// - entities are dropped, not decoded; style text and every line on whose
//   end a script is still open are left out.
// Each output line is followed by CR LF. When the HTML holds no text at all
// (only tags and blanks), the source itself comes back, its lines joined by
// CR LF, so that the reader still sees something.
//
// Never fails, and takes time in proportion to the length of the source. The
// target of every link on a line is appended again at each later "</a>" of
// that line; on hostile input that alone would grow the text with the square
// of the number of links, so targets stop being appended once they have added
// 16 Mi characters plus twice the source's length.
QString htmlToText(const QString &html);

// The same text as lines, splitLines(htmlToText(html)), made line by line:
// a large conversion is never held as one text beside its lines.
QStringList htmlToTextLines(const QString &html);

} // namespace bf
