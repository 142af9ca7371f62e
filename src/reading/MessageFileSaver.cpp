/*
 * Builds the bytes first: RichTextWriter's document for rich text, or else each line as UTF-8. It
 * then writes them through QSaveFile, so the old file is only replaced when commit succeeds. Each
 * failing step throws through fail with the file's error string.
 */
#include "MessageFileSaver.h"

#include "common/Error.h"
#include "reading/RichTextWriter.h"

#include <QDir>
#include <QSaveFile>

namespace bf::MessageFileSaver
{

QString filter()
{
    return QStringLiteral("Text (*.txt);;Rich text format (*.rtf)");
}

QString fileName(const QString &name, Format format)
{
    // The match may be anywhere, so "notes.txt.bak" is kept as it is, while "a.RTF" still gets a
    // suffix.
    if (name.contains(QStringLiteral(".txt")) || name.contains(QStringLiteral(".rtf")))
        return name;
    return name + (format == Format::RichText ? QStringLiteral(".rtf") : QStringLiteral(".txt"));
}

void write(const QString &path, const QStringList &lines, Format format, const QString &fontFamily,
           int pointSize)
{
    QByteArray bytes;
    if (format == Format::RichText) {
        bytes = RichTextWriter::document(lines, fontFamily, pointSize);
    } else {
        for (const QString &line : lines) {
            bytes += line.toUtf8();
            // Each line ends in LF alone, not CR LF.
            bytes += '\n';
        }
    }
    QSaveFile file(path);
    const auto fail = [&](const QString &reason) {
        throw Error(QStringLiteral("The file %1 could not be written: %2")
                        .arg(QDir::toNativeSeparators(path), reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size())
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}

} // namespace bf::MessageFileSaver
