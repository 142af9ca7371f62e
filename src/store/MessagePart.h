#pragma once

#include <QString>

namespace bf
{

// One MIME part of a message model: a text part, or an attachment part that
// names the file whose bytes go out with the message.
struct MessagePart {
    enum class Kind { Text, Attachment };

    Kind kind = Kind::Text;
    QString contentType;      // "text/plain" for the text part of a composed message
    QString transferEncoding; // "7bit" for the text part of a composed message
    QString text;             // body of a text part
    QString filePath;         // the attached file (attachment parts)
    QString contentId;        // never set by this program

    static MessagePart textPart(const QString &contentType = QStringLiteral("text/plain"),
                                const QString &transferEncoding = QStringLiteral("7bit"))
    {
        return {Kind::Text, contentType, transferEncoding, QString(), QString(), QString()};
    }
    static MessagePart attachment(const QString &filePath)
    {
        return {Kind::Attachment, QString(), QString(), QString(), filePath, QString()};
    }
};

} // namespace bf
