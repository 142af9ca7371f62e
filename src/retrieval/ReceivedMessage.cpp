/*
 * Derives views of a parsed message: the header block and body as lists of lines, counts of parts
 * by kind, and the sender as the header list shows it.
 */
#include "ReceivedMessage.h"

#include "common/TextLines.h"

namespace bf
{

QStringList ReceivedMessage::rawHeaderLines() const
{
    // An empty text gives no lines, where split would give one empty line.
    return rawHeader.isEmpty() ? QStringList() : rawHeader.split(QLatin1Char('\n'));
}

QStringList ReceivedMessage::bodyLines() const
{
    return splitLines(body);
}

qsizetype ReceivedMessage::attachmentCount() const
{
    qsizetype n = 0;
    for (const ReceivedPart &part : parts)
        n += part.isAttachment() ? 1 : 0;
    return n;
}

qsizetype ReceivedMessage::textPartCount() const
{
    return parts.size() - attachmentCount();
}

QString ReceivedMessage::fromDisplay() const
{
    // A name made only of blanks counts as no name.
    if (from.name.trimmed().isEmpty())
        return from.address;
    if (from.address.isEmpty())
        return from.name;
    return from.name + QStringLiteral(" <") + from.address + QLatin1Char('>');
}

} // namespace bf
