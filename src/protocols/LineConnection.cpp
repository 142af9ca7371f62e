#include "LineConnection.h"

namespace bf
{

std::optional<QByteArray> LineConnection::readDataLine(qint64 maxLength)
{
    QByteArray line;
    bool tooLong = false;
    for (;;) {
        const QByteArray byte = readBytes(1);
        if (byte == "\n")
            break;
        // One byte more than allowed may still be the CR of the line end.
        if (line.size() > maxLength)
            tooLong = true;
        if (!tooLong)
            line += byte;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (tooLong || line.size() > maxLength)
        return std::nullopt;
    return line;
}

void LineConnection::skipBytes(qint64 count)
{
    constexpr qint64 block = 1 << 20;
    while (count > 0) {
        const qint64 now = qMin(count, block);
        readBytes(now);
        count -= now;
    }
}

} // namespace bf
