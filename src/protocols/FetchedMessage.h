#pragma once

#include <QByteArray>

namespace bf
{

// A message (or only its header) as read from a POP3 or IMAP4 server, split at
// the first empty line. Every line keeps its CR LF; the empty line itself
// belongs to neither part.
struct FetchedMessage {
    QByteArray header;
    QByteArray body;

    // The whole message text again: header, empty line, body.
    QByteArray text() const { return header + "\r\n" + body; }

    // Splits message text at its first empty line (CR LF or a lone LF); text
    // without an empty line is all header.
    static FetchedMessage split(const QByteArray &text);
};

} // namespace bf
