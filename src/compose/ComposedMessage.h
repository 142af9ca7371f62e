#pragma once

#include "store/MailMessage.h"

#include <QString>
#include <QStringList>

namespace bf
{

// The message in the composer, as plain texts: what the Draft, Queue and
// Send now commands store and send. The window fills one from its fields;
// bfmail-tool fills one from its options.
struct ComposedMessage {
    QString from; // the From list's text: "Name <address>" or a bare address
    QString to;   // recipient lists as typed
    QString cc;
    QString bcc;
    QString subject;
    QStringList body; // the editor's lines, without line ends
    // One entry per attached file: a full path, or a bare name of a file in
    // the attachments folder (messages taken over from the store).
    QStringList attachments;

    // "The From, To and Subject fields has to be filled in!"
    static QString requiredFieldsText();
    // True when From, To and Subject are not blank after trimming.
    bool hasRequiredFields() const;

    // The model whose header block is stored with the message: the From text
    // as a whole address, To and Cc parsed, a raw "Bcc: " line when the Bcc
    // text is not blank, one text part when there are attachments. Throws
    // bf::Error("@ Outside address") for a To or Cc text the parser refuses.
    MailMessage storedModel() const;

    // The model that goes over SMTP: the From text split into display name
    // and address, To, Cc and Bcc parsed (Bcc is never written into the
    // header), and with attachments a text part and one attachment part per
    // entry, bare names taken from the attachments folder. Throws like
    // storedModel().
    MailMessage sendingModel(const QString &attachmentsFolder) const;

    // The stored body: the lines joined by CR LF, no line end after the last.
    QString storedBody() const;
    // The attachment list as stored: every entry followed by CR LF.
    QString attachmentListText() const;

    // The lines of a text as the editor holds them: split at CR LF, LF or
    // CR; a line end at the very end starts no further line.
    static QStringList linesOf(const QString &text);
};

} // namespace bf
