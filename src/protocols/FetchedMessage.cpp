#include "FetchedMessage.h"

namespace bf
{

FetchedMessage FetchedMessage::split(const QByteArray &text)
{
    // The empty line is found first and each part taken in one piece: a
    // header of a million lines is not gathered line by line.
    FetchedMessage message;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf('\n', start);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        const QByteArrayView line = QByteArrayView(text).sliced(start, end - start);
        if (line == "\r\n" || line == "\n") {
            message.header = text.left(start);
            message.body = text.mid(end);
            return message;
        }
        start = end;
    }
    message.header = text;
    return message;
}

QString FetchedMessage::sizeText(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    if (bytes > 0 && bytes % mb == 0)
        return QString::number(bytes / mb) + QStringLiteral(" MB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace bf
