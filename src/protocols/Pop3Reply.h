#pragma once

#include <QByteArray>
#include <QString>

namespace bf
{

// One POP3 status line (RFC 1939 section 3):
//
//   reply  = status [SP text]
//   status = "+OK" / "-ERR"          ; compared without regard to case
//
// Anything else is an error "Unrecognized POP3 Response Header:" followed by
// a line break and the whole line in double quotes.
struct Pop3Reply {
    bool ok = false;
    QByteArray text;

    // Throws bf::Error for a line whose first word is neither status.
    static Pop3Reply parse(const QByteArray &line);
    // The text as the message of an error ("-ERR" alone when there is none).
    QString errorText() const;

    // STAT (RFC 1939 section 5): the reply text up to its first blank. An
    // empty text gives 0; a text without a blank after the count, or a count
    // that is not a number, throws bf::Error.
    static int parseCount(const QByteArray &text);
    // LIST n (RFC 1939 section 5): the reply text after its first blank; -1
    // when there is none or it is not a number.
    static qint64 parseSize(const QByteArray &text);
};

} // namespace bf
