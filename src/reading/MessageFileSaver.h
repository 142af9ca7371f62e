#pragma once

#include <QString>
#include <QStringList>

namespace bf::MessageFileSaver
{

// The two kinds the save dialog offers, in the order of its filters.
enum class Format { PlainText = 1, RichText = 2 };

// The filters of the save dialog, in Qt's notation.
QString filter();

// The file name to write: `name` as chosen, with ".txt" (plain text) or
// ".rtf" (rich text) appended only when the name holds neither ".txt" nor
// ".rtf" anywhere (exact case).
QString fileName(const QString &name, Format format);

// Writes the text pane's lines to `path`: as UTF-8 text lines (each ended
// by a line break) or as a rich-text document in the given font. The file is
// replaced as a whole. Throws bf::Error naming the file when it cannot be
// written.
void write(const QString &path, const QStringList &lines, Format format,
           const QString &fontFamily = QStringLiteral("Arial"), int pointSize = 8);

} // namespace bf::MessageFileSaver
