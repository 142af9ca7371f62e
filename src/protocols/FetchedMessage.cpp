#include "FetchedMessage.h"

namespace bf
{

FetchedMessage FetchedMessage::split(const QByteArray &text)
{
    FetchedMessage message;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf('\n', start);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        const QByteArray line = text.mid(start, end - start);
        if (line == "\r\n" || line == "\n") {
            message.body = text.mid(end);
            return message;
        }
        message.header += line;
        start = end;
    }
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
