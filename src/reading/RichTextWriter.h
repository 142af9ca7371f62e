#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bf::RichTextWriter
{

// A rich-text (RTF 1.x) document holding `lines` as paragraphs in one font:
// "\", "{" and "}" are escaped, a tab becomes "\tab", every character beyond
// ASCII becomes "\uN?" (N the signed 16-bit UTF-16 unit, "?" the fallback
// for readers without Unicode), and each line ends with "\par". The result is
// plain ASCII. Never fails.
QByteArray document(const QStringList &lines, const QString &fontFamily, int pointSize);

// One line's text escaped as above, without the "\par".
QByteArray escape(const QString &text);

} // namespace bf::RichTextWriter
