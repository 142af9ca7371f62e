/*
 * Splits fetched message text into header and body, and formats size limits as text.
 */
#include "FetchedMessage.h"

namespace bf
{

FetchedMessage FetchedMessage::split(QByteArray text)
{
    FetchedMessage message;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf('\n', start);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        const QByteArrayView line = QByteArrayView(text).sliced(start, end - start);
        if (line == "\r\n" || line == "\n") {
            // The larger part keeps the buffer. For example, "A: b\r\n\r\nxyz" has a 6-byte header
            // and a 3-byte body, so the body is copied and the text is cut down to the header.
            if (text.size() - end > start) {
                message.header = text.first(start);
                text.remove(0, end); // at the front: the bytes stay where they are
                message.body = std::move(text);
            } else {
                message.body = text.sliced(end);
                text.truncate(start);
                message.header = std::move(text);
            }
            return message;
        }
        start = end;
    }
    // With no empty line, the whole text becomes the header and the body stays empty.
    message.header = std::move(text);
    return message;
}

QString FetchedMessage::sizeText(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    // 2097152 gives "2 MB", while 1000 gives "1000 bytes" and 0 gives "0 bytes".
    if (bytes > 0 && bytes % mb == 0)
        return QString::number(bytes / mb) + QStringLiteral(" MB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace bf
