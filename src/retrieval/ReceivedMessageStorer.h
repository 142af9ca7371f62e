#pragma once

#include "retrieval/ReceivedMessage.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace bf
{

class Dialogs;
class Settings;
class TDataForm;
struct MailMessage;

// Stores one received message into a mailbox: one message row (header block,
// body text, unread, attachment flag), its attachments as files in the
// attachments folder, and one attachment-list row naming them.
//
// The body is the text of the last text part, or the message's own body lines
// when it has no text part or that text is blank. An HTML body is converted to
// text when ApplicationOpt/StripHtmlIM is set, otherwise saved as
// "htmlEmail<n>.html" among the attachments, with the marker line as the body.
// Attachments whose extension holds an entry of the skip list are not saved
// ("Skip attachment: " lines go to the status sink). Attachment file names
// come from the sender and are made safe before use (AttachmentFileName).
//
// A message is stored whole or not at all: the rows are written in one
// transaction, committed only after every file has been saved, and when
// anything fails the transaction is rolled back and the files written for
// the message are removed again. So a message that answers NotStored (or
// throws) has left nothing behind, and may stay on the server.
class ReceivedMessageStorer
{
public:
    enum class Result { Stored, NotStored };
    using StatusSink = std::function<void(const QString &)>;

    ReceivedMessageStorer(TDataForm &data, Settings &settings, Dialogs &dialogs, StatusSink status);

    // The clock written as the Date of a message that has none.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Stores the message into the named mailbox. A failure whose text holds
    // "write failure" (the store's, or a file that could not be written, as on
    // a full disk) answers NotStored without a message; one that holds "read
    // failure" shows "Read failed! ..." and answers NotStored. Any other error
    // is thrown as bf::Error. When writing the attachment-list row fails twice,
    // "Write failed when writing to attachment database! ..." is shown and the
    // message still counts as stored.
    Result store(const ReceivedMessage &message, const QString &mailbox);
    // The error text of the last store() that answered NotStored.
    const QString &lastFailure() const { return m_lastFailure; }

    // The ID of the last message stored.
    qint64 lastId() const { return m_lastId; }

    // Makes everything stored so far durable: the attachment files and the
    // folder that holds them are synced, then the store. Called before the
    // server is told to delete anything. Throws bf::Error when the disk
    // refuses ("write failure").
    void makeDurable();

    // The header block ("Hdrs") of a received message: the received header
    // lines with the parsed fields written again by the header block
    // generator, each line ended by CR LF.
    static QString headerText(const ReceivedMessage &message, const QDateTime &now);
    // The text the body is made of, before the HTML rule is applied.
    static QString bodyText(const ReceivedMessage &message);
    // The model the header block generator reads.
    static MailMessage toMailMessage(const ReceivedMessage &message);

private:
    struct Attempt;

    void writeMessage(const ReceivedMessage &message, const QString &mailbox, Attempt &attempt);
    QString saveFile(const QString &wantedPath, const QByteArray &bytes, bool forceNumber,
                     Attempt &attempt);
    bool writeAttachmentList(const QString &mailbox, qint64 id, const QString &list);

    TDataForm &m_data;
    Settings &m_settings;
    Dialogs &m_dialogs;
    QString m_lastFailure;
    StatusSink m_status;
    std::function<QDateTime()> m_now;
    qint64 m_lastId = -1;
    QStringList m_unsyncedFiles;
    QSet<QString> m_knownMailboxes;
    QSet<QString> m_madeFolders;
    QHash<QString, int> m_nextNumber; // per base name: where the search for a free one starts
};

} // namespace bf
