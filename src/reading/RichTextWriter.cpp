/*
 * Writes lines as a plain-ASCII RTF document: document emits one font and its size, then sends
 * each line through escape and ends it with a paragraph mark.
 */
#include "RichTextWriter.h"

namespace bf::RichTextWriter
{

QByteArray escape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            // Other control characters (a stray CR) have no place in a line.
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return out;
}

QByteArray document(const QStringList &lines, const QString &fontFamily, int pointSize)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern ";
    out += escape(fontFamily);
    // \fs counts half-points, so 10 points gives \fs20.
    out += ";}}\n\\f0\\fs" + QByteArray::number(pointSize * 2) + '\n';
    for (const QString &line : lines) {
        out += escape(line);
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

} // namespace bf::RichTextWriter
