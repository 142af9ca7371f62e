#pragma once

#include "store/AddressItem.h"
#include "store/MessagePart.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace bf
{

// The message model shared by storing, composing and sending: what the header
// block generator reads and what the SMTP client puts on the wire. Fields that
// are not set stay empty.
struct MailMessage {
    enum class Priority { Highest = 1, High = 2, Normal = 3, Low = 4, Lowest = 5 };

    // Header lines kept in their order: the received header of a received
    // message, empty or a single "Bcc: " line for a composed one.
    QStringList rawHeaderLines;

    AddressItem from;
    QString subject;
    AddressList to;
    AddressList cc;
    // Receives the message but is never written into the generated header.
    AddressList bcc;
    AddressList replyTo;
    QStringList newsgroups;

    QList<MessagePart> parts;

    // Set from a received header; empty for a composed message.
    QString contentType;
    QString charset;
    QString contentTransferEncoding;

    AddressItem sender;
    AddressItem dispositionNotificationTo;
    QString organization;
    QString references;

    // An invalid date means "none": the generator then writes the current time.
    QDateTime date;
    Priority priority = Priority::Normal;

    // Written after the generated lines ("X-Mailer" when sending).
    QStringList extraHeaderLines;

    // The message text, one entry a line, without line ends.
    QStringList body;

    qsizetype attachmentCount() const;
    qsizetype textPartCount() const;
    qsizetype contentIdCount() const;
};

} // namespace bf
