#pragma once

#include <QString>
#include <QStringList>

namespace bf::MessageText
{

// The values of every header line called `name` (compared without regard to
// case) in a header block given as lines. A line's name is its text before the
// first ":"; lines that begin with a blank or a tab continue the line above
// them. Each piece is trimmed of blanks and control characters and the pieces
// are joined by one blank; the values of several lines are joined by CR LF and
// the result is trimmed. Empty when no line has that name.
QString headerValues(const QStringList &headerLines, const QString &name);
// The same, in a header block given as its text (lines cut as splitLines
// cuts them).
QString headerValues(QStringView headerText, const QString &name);

// The short header summary the viewer shows above a body:
//   From: ...   (or: Warning: No "From" field found)
//   To: ...     (or: Warning: No "To" field found!)
//   Subject: ...
//   Date: ...
//   Cc: ...     (only when there is one)
// and one empty line. Several To (or Cc, ...) lines give one line each, the
// first after the label. The values are shown decoded: their encoded words
// (RFC 2047) are replaced by their text (TextDecoding::decodeHeaderValue).
// Never fails.
QStringList headerSummary(const QStringList &headerLines);
// The same, for a header block given as its text (lines cut as splitLines
// cuts them), without a string for each of its lines.
QStringList headerSummary(const QString &headerText);

// The recipients of a shown message, read from the viewer's lines as Reply to
// all expects them: the text after "To: " on the first line that holds
// "To: " but not "-To: " (so Reply-To and the like are passed over), followed
// directly by every next line that holds no ":". Empty when no line holds
// "To: ". The result is not trimmed.
QString recipients(const QStringList &paneLines);

} // namespace bf::MessageText
