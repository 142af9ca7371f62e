#pragma once

#include "store/MessageRecord.h"

#include <QString>

namespace bf
{

// One row of a message list: the message's ID and what its six cells show.
// The cell texts of status, attachments and size are made when asked for, so
// a listing of many rows keeps only numbers for them.
struct MessageListRow {
    qint64 id = 0;
    int status = 0;        // READ
    QString from;          // From text of the header block
    QString subject;       // Subject text
    QString date;          // Sent at text
    int attachments = 0;   // entries of the attachment list; 0 shows "no"
    qint64 characters = 0; // characters of Hdrs plus Msg

    QString idText() const { return QString::number(id); }
    QString statusText() const { return MessageRecord::statusCaption(status); }
    QString attachmentText() const
    {
        return attachments > 0 ? QStringLiteral("yes ") + QString::number(attachments)
                               : QStringLiteral("no");
    }
    QString sizeText() const { return MessageRecord::sizeText(characters); }
};

} // namespace bf
