#pragma once

#include "store/AddressItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace bf
{

// One mailbox of a received address header: display name (may be empty) and
// the address, both decoded. The lists of them are kept packed (a header may
// name a quarter of a million recipients).
using ReceivedAddress = AddressItem;

// One leaf of a received message's MIME tree: a text part, whose content was
// decoded and converted to Unicode, or an attachment part, whose decoded bytes
// are kept as they are together with the file name the sender gave.
struct ReceivedPart {
    enum class Kind { Text, Attachment };

    Kind kind = Kind::Text;
    QString contentType; // "type/subtype" in lower case
    QString charset;     // as declared (empty when none)
    // The file name as the sender wrote it, decoded but not yet made safe for
    // the file system (see AttachmentFileName). Empty when the sender gave none.
    QString fileName;
    // A name made up for an attachment without one ("attachment.pdf").
    QString fallbackName;
    QString text;       // text parts: the decoded text, line ends as received
    QByteArray content; // attachment parts: the decoded bytes

    bool isAttachment() const { return kind == Kind::Attachment; }
};

// A received message as the parser leaves it: the header lines as they came
// from the server, the fields parsed from them, the parts in part order and
// the message's own body lines (the text of a single-part message, or the
// lines of a multipart body that belong to no part).
struct ReceivedMessage {
    enum Priority { Highest = 1, High = 2, Normal = 3, Low = 4, Lowest = 5 };

    // Every line of the received header block, continuation lines included,
    // without line ends, in the order received, joined by LF (no line holds
    // one, and none is empty). One text rather than a list of lines: a block
    // of a million lines would otherwise pay for every line's own string.
    QString rawHeader;

    ReceivedAddress from;
    QString subject;
    PackedAddressList to;
    PackedAddressList cc;
    PackedAddressList replyTo;
    ReceivedAddress sender;
    ReceivedAddress dispositionNotificationTo;
    QString organization;
    QString references;

    QString contentType; // "type/subtype" of the message itself, as received
    QString charset;
    QString contentTransferEncoding;

    QDateTime date; // invalid when the message has none or it cannot be read
    Priority priority = Normal;

    QList<ReceivedPart> parts;
    // The message's own body lines as one text, each line followed by CR LF
    // (empty when there are none). One text rather than a list of lines: a
    // large message would otherwise pay for every line's own string.
    QString body;

    // Notes of the parser on damage it met and worked around ("missing
    // closing boundary", ...). Nothing is dropped because of them.
    QStringList problems;

    // The lines of the header block (none for an empty text).
    QStringList rawHeaderLines() const;
    // The body's lines, without line ends.
    QStringList bodyLines() const;

    qsizetype attachmentCount() const;
    qsizetype textPartCount() const;

    // The sender as the header list shows it: "Name <address>", or the bare
    // address when there is no name.
    QString fromDisplay() const;
};

} // namespace bf
