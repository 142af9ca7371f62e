#pragma once

#include "store/MessageRecord.h"

#include <QString>

namespace bf
{

// One row of a message list: the message's ID and what its six cells show.
// A listing holds many rows, so a row keeps numbers where it can and makes
// the status, attachment and size texts when asked for, and its From,
// Subject and Sent at texts share one string.
struct MessageListRow {
    qint64 id = 0;
    int status = 0;        // READ
    int attachments = 0;   // entries of the attachment list; 0 shows "no"
    qint64 characters = 0; // characters of Hdrs plus Msg
    QString texts;         // From, Subject and Sent at, one after another
    qsizetype fromLength = 0;
    qsizetype subjectLength = 0;

    void setTexts(const QString &from, const QString &subject, const QString &date)
    {
        texts = from + subject + date;
        fromLength = from.size();
        subjectLength = subject.size();
    }
    QString from() const { return texts.left(fromLength); }
    QString subject() const { return texts.mid(fromLength, subjectLength); }
    QString date() const { return texts.mid(fromLength + subjectLength); }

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
