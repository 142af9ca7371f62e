/*
 * Counts the message's parts by kind or by content ID; the header block generator chooses the
 * multipart content type from these counts.
 */
#include "MailMessage.h"

#include <algorithm>

namespace bf
{

qsizetype MailMessage::attachmentCount() const
{
    return std::count_if(parts.begin(), parts.end(), [](const MessagePart &p) {
        return p.kind == MessagePart::Kind::Attachment;
    });
}

qsizetype MailMessage::textPartCount() const
{
    return std::count_if(parts.begin(), parts.end(),
                         [](const MessagePart &p) { return p.kind == MessagePart::Kind::Text; });
}

qsizetype MailMessage::contentIdCount() const
{
    // Any part with a non-empty content ID counts here, whatever its kind.
    return std::count_if(parts.begin(), parts.end(),
                         [](const MessagePart &p) { return !p.contentId.isEmpty(); });
}

} // namespace bf
