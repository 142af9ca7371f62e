#pragma once

#include "store/MailMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace bf
{

// Writes a message model as it goes over SMTP between "DATA" and the final
// "." (RFC 2822, MIME per RFC 2045 and 2046): the header block of the header
// block generator, an empty line and the body; every line ends with CR LF and
// a line that starts with "." gets another "." in front (RFC 5321 4.5.2).
//
// A message without parts is its body lines. A message with parts is
// multipart with the fixed boundary: the preamble, the text part (its own
// body is never written: the message body stands in its place), then each
// attachment as application/octet-stream in base64, 76 characters a line,
// named by the last component of its path.
//
// A body of plain ASCII goes out as it is ("7bit"). A body holding anything
// else is sent as UTF-8 in quoted-printable, with charset="UTF-8" in the
// message header (no parts) or in the text part's header; an attachment
// name beyond printable ASCII is written as RFC 2047 encoded words.
class OutgoingMessageEncoder
{
public:
    // Reads every attachment file before anything is written, so that a file
    // that cannot be read fails the whole message. Throws bf::Error with the
    // file's path and error; `now` is the Date when the model has none.
    static QByteArray encode(const MailMessage &message,
                             const QDateTime &now = QDateTime::currentDateTime());

    // Opens every attachment file of the message. Throws bf::Error, as
    // encode() does, for the first one that cannot be opened.
    static void checkAttachments(const MailMessage &message);

    // One text line in quoted-printable (RFC 2045 6.7): the pieces of at most
    // 76 characters, all but the last ending in a soft line break "=".
    static QList<QByteArray> quotedPrintable(const QByteArray &line);

    // True when every line is 7-bit ASCII.
    static bool isAscii(const QStringList &lines);
};

} // namespace bf
