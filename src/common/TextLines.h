#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

// Splits a text into its lines. A line ends at CR LF, at a lone CR or at a
// lone LF; a line end at the very end of the text adds no empty line, so
// "a\r\nb\r\n" and "a\nb" both give two lines and an empty text gives none.
QStringList splitLines(const QString &text);

// Joins lines into stored text: every line, the last one too, is followed by
// CR LF.
QString joinCrLf(const QStringList &lines);

// The text as stored: joinCrLf(splitLines(text)), every line end made CR LF
// and one added after a last line that has none, without the list of lines
// in between. A text already in that form comes back shared, not copied.
QString withCrLf(const QString &text);
// withCrLf in place: the text grows where it lies, so that a large text is
// never held twice.
void makeCrLf(QString &text);

} // namespace bf
