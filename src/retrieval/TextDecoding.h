#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string_view>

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

// Converts text in a declared character set to Unicode only when every byte
// fits: false (and *out untouched) when the character set is unknown to the
// system or the bytes are not valid in it. Text that declares no character
// set, or US-ASCII with 8-bit bytes, is read as decodeRaw reads it.
bool decodeStrict(const QByteArray &bytes, const QByteArray &charset, QString *out);

// True when the value may hold an encoded word (RFC 2047), that is, holds
// "=?". Cheap enough to run on every value of a long listing.
bool mayHoldEncodedWords(QStringView value);
bool mayHoldEncodedWords(std::string_view utf8);

// A header value as the user reads it: the encoded words (RFC 2047) of a
// stored header value replaced by their text. Text outside encoded words is
// kept as it is.
//
//   encoded-word = "=?" charset ["*" language] "?" ("B" / "Q") "?" text "?="
//
// Encoded words are recognised wherever they stand, also inside quotes and
// next to other text, as mail software writes them. Blanks between two
// encoded words are dropped; adjacent words of one character set are decoded
// together, so a character whose bytes a sender split over two words reads
// whole. A word that does not decode (unknown character set, broken base64
// or quoted-printable, bytes that do not fit the character set) is kept as
// it was stored, never shown as replacement characters.
//
// In an address list (From, To, Cc, ...) a decoded display name is kept
// readable by the address-list parser, since the shown text is also taken
// into new messages (a reply's To): a decoded name holding a character that
// would end it (, ; < > ( ) " \) is put in quotes, and within quotes its
// quotes and backslashes are escaped. Never fails.
enum class Value { Text, AddressList };
QString decodeHeaderValue(QStringView value, Value kind = Value::Text);
// The same, appended to *out.
void appendHeaderValue(QStringView value, QString *out, Value kind = Value::Text);

// Rewrites every run of two or more adjacent encoded words of one character
// set as one "B" word that holds their bytes together, and leaves everything
// else as written. A decoder that reads word by word (as GMime's address
// parser does) then sees a character that a sender split over two words
// whole. Never fails.
QString joinEncodedWords(QStringView value);

// The bytes of an HTML file that we save for the user's browser (the saved
// HTML bodies and the viewer's temporary file): UTF-8 after a byte order
// mark. The mark makes every browser read the file as UTF-8, whatever
// character set the meta tag of the HTML names; the text was converted to
// Unicode when the message was received.
QByteArray htmlFileBytes(const QString &html);

// Reads such a file back: UTF-8 without its byte order mark; a file without
// the mark (saved by an older version) as decodeRaw reads it. Never fails.
QString htmlFileText(const QByteArray &bytes);

// Replaces the C1 control characters U+0080 to U+009F by the characters that
// Windows-1252 has at those codes. Text declared as ISO-8859-1 very often is
// Windows-1252 (curly quotes, dashes), and C1 controls never belong in mail.
QString repairC1(QString text);

} // namespace bf::TextDecoding
