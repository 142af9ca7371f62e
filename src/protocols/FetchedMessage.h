#pragma once

#include "common/Error.h"

#include <QByteArray>

#include <utility>

namespace bf
{

// A message (or only its header) as read from a POP3 or IMAP4 server, split at
// the first empty line. Every line keeps its CR LF; the empty line itself
// belongs to neither part.
struct FetchedMessage {
    // The largest message (or header) a client takes: 256 MB, line ends
    // included. Lines of message data may be of any length within it.
    static constexpr qint64 maxSize = qint64(256) * 1024 * 1024;

    QByteArray header;
    QByteArray body;

    // A size limit as text: "256 MB", or "1000 bytes" when it is not a whole
    // number of megabytes.
    static QString sizeText(qint64 bytes);

    // The whole message text again: header, empty line, body.
    QByteArray text() const & { return header + "\r\n" + body; }
    // The same from a message that is done with: the larger part grows into
    // the whole text where it lies, so a large message is not held twice
    // more. A body that split() cut off keeps the room of the header in front
    // of it, so it takes the header back without being moved at all.
    QByteArray text() &&
    {
        if (body.size() > header.size()) {
            QByteArray whole = std::move(body);
            whole.prepend("\r\n");
            whole.prepend(header);
            header = QByteArray();
            return whole;
        }
        QByteArray whole = std::move(header);
        whole.reserve(whole.size() + 2 + body.size());
        whole += "\r\n";
        whole += body;
        body = QByteArray();
        return whole;
    }

    // Splits message text at its first empty line (CR LF or a lone LF); text
    // without an empty line is all header. The larger part stays where it
    // lies when the text is handed over (moved in); only the other is copied.
    static FetchedMessage split(QByteArray text);
};

// Thrown when a message (or header) is larger than the client's limit. The
// reply was read to its end and dropped, so the connection is still open and
// in step; the message stays on the server.
class MessageTooLarge : public Error
{
public:
    using Error::Error;
};

// Thrown when the server answers a fetch with no message at all (IMAP4
// "RFC822 NIL" or an empty literal): another client deleted it meanwhile.
// The connection is still open and in step.
class MessageGone : public Error
{
public:
    using Error::Error;
};

} // namespace bf
