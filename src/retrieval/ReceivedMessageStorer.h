#pragma once

#include "retrieval/ReceivedMessage.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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
// A message is stored whole or not at all: its rows are written inside a
// savepoint of their own, released only after every file has been saved, and
// when anything fails the savepoint is rolled back and the files written for
// the message are removed again. So a message that answers NotStored (or
// throws) has left nothing behind, and may stay on the server.
//
// Messages are committed in groups (setGroupSize): the transaction holds up
// to that many messages and is committed when it is full, by commit() and by
// makeDurable(). One commit for many messages spares the engine writing the
// same pages to its log again and again. Nothing outside may rely on a
// message before it is committed: a caller deletes mail on a server only
// after makeDurable(). When the engine gives up a whole transaction (it may,
// on a full disk), the messages stored in it before are written once more;
// only when that fails too are they taken back with their files, and
// makeDurable() then fails, so the caller deletes nothing on the server.
class ReceivedMessageStorer
{
public:
    enum class Result { Stored, NotStored };
    using StatusSink = std::function<void(const QString &)>;

    ReceivedMessageStorer(TDataForm &data, Settings &settings, Dialogs &dialogs, StatusSink status);

    ~ReceivedMessageStorer();
    ReceivedMessageStorer(const ReceivedMessageStorer &) = delete;
    ReceivedMessageStorer &operator=(const ReceivedMessageStorer &) = delete;

    // The clock written as the Date of a message that has none.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // A group of messages that makes the commits rare enough not to matter,
    // and small enough that the engine's log stays small.
    static constexpr int DefaultGroupSize = 200;

    // How many messages one commit holds; 1 (the default) commits every
    // message as it is stored.
    void setGroupSize(int messages) { m_groupSize = qMax(1, messages); }
    // Messages stored since the last commit.
    int uncommitted() const { return m_groupCount; }
    // Messages that answered Stored and were taken back later, because their
    // group could not be committed (a full disk).
    int lostMessages() const { return m_lostCount; }
    // Commits the messages stored so far. Throws bf::Error ("write failure")
    // when the engine refuses; the messages of the group are then gone from
    // the store, their files removed, and makeDurable() fails as well.
    void commit();

    // Stores the message into the named mailbox. A failure whose text holds
    // "write failure" (the store's, or a file that could not be written, as on
    // a full disk) answers NotStored without a message; one that holds "read
    // failure" shows "Read failed! ..." and answers NotStored. Any other error
    // is thrown as bf::Error. When writing the attachment-list row fails twice,
    // "Write failed when writing to attachment database! ..." is shown and the
    // message still counts as stored.
    Result store(const ReceivedMessage &message, const QString &mailbox);
    // The same, with the header block made already (headerBytes() with the
    // clock of this storer). The block is stored as it is, and kept (shared,
    // not copied) until the message is committed; the message's rawHeader is
    // not read again, so the caller may have let it go.
    Result store(const ReceivedMessage &message, const QString &mailbox,
                 const QByteArray &headerBytes);
    // The clock, for making header blocks ahead (it may be called from any
    // thread).
    const std::function<QDateTime()> &clock() const { return m_now; }
    // The error text of the last store() that answered NotStored.
    const QString &lastFailure() const { return m_lastFailure; }

    // The ID of the last message stored.
    qint64 lastId() const { return m_lastId; }

    // Makes everything stored so far durable: commits, then the attachment
    // files and the folder that holds them are synced, then the store.
    // Called before the server is told to delete anything. Throws bf::Error
    // when the disk refuses ("write failure"), or when messages stored
    // earlier were lost with a transaction the engine gave up.
    void makeDurable();

    // The header block ("Hdrs") of a received message as UTF-8, the form it
    // is stored in: the received header lines with the parsed fields written
    // again by the header block generator, each line ended by CR LF. Made as
    // bytes straight away, so that a block of a million lines is never held
    // as text besides.
    static QByteArray headerBytes(const ReceivedMessage &message, const QDateTime &now);
    // The text the body is made of, before the HTML rule is applied.
    static QString bodyText(const ReceivedMessage &message);
    // The model the header block generator reads; its To, Cc and Reply-To
    // are left empty, the generator takes the message's packed lists.
    static MailMessage toMailMessage(const ReceivedMessage &message);

private:
    struct Attempt;
    struct Statements;
    // The rows one message was stored with. The header block and the body
    // are the very bytes bound to its row (shared, not copied), so a large
    // message is not held a second time while its group is open.
    struct StoredRows {
        QString mailbox;
        qint64 id = 0;
        QByteArray headers; // UTF-8
        QByteArray body;    // UTF-8
        bool hasAttachments = false;
        bool listWritten = false;
        QString attachmentList;
    };

    void writeMessage(const ReceivedMessage &message, const QByteArray &headers,
                      const QString &mailbox, Attempt &attempt);
    QString saveFile(const QString &wantedPath, const QByteArray &bytes, bool forceNumber,
                     Attempt &attempt);
    bool writeAttachmentList(const QString &mailbox, qint64 id, const QString &list);
    void beginGroup();
    // True while the transaction of the group is open in the engine.
    bool groupAlive() const;
    // The engine gave up the transaction: the messages of the group are
    // written once more; when that fails as well, their files go and the loss
    // is remembered for makeDurable().
    // True when the messages were kept.
    bool groupLost(const QString &why);
    bool writeGroupAgain();

    TDataForm &m_data;
    Settings &m_settings;
    Dialogs &m_dialogs;
    QString m_lastFailure;
    StatusSink m_status;
    std::function<QDateTime()> m_now;
    qint64 m_lastId = -1;
    QStringList m_unsyncedFiles;
    int m_groupSize = 1;
    int m_groupCount = 0; // messages stored in the open transaction
    bool m_groupOpen = false;
    QStringList m_groupFiles;      // the files of those messages
    QList<StoredRows> m_groupRows; // and their rows
    QString m_lost;                // why messages stored earlier were lost, if they were
    int m_lostCount = 0;           // how many
    std::unique_ptr<Statements> m_statements;
    QSet<QString> m_knownMailboxes;
    QSet<QString> m_madeFolders;
    QHash<QString, int> m_nextNumber; // per base name: where the search for a free one starts
};

} // namespace bf
