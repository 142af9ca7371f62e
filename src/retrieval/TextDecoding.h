#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bf::TextDecoding
{

// Converts text in a declared character set to Unicode. UTF-8 (and text that
// declares nothing but is valid UTF-8) is read as UTF-8 with bad bytes
// replaced; any other character set goes through iconv. When the character
// set is unknown to the system or the bytes do not fit it, the text is read
// as Windows-1252, so every byte gives a character. Never fails.
QString decode(const QByteArray &bytes, const QByteArray &charset);

// Header text that came in as raw 8-bit bytes: UTF-8 when it is valid UTF-8,
// Windows-1252 otherwise. Never fails.
QString decodeRaw(const QByteArray &bytes);

// Replaces the C1 control characters U+0080 to U+009F by the characters that
// Windows-1252 has at those codes. Text declared as ISO-8859-1 very often is
// Windows-1252 (curly quotes, dashes), and C1 controls never belong in mail.
QString repairC1(QString text);

} // namespace bf::TextDecoding
