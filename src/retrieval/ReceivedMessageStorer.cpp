#include "ReceivedMessageStorer.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/TextLines.h"
#include "reading/HtmlToText.h"
#include "retrieval/AttachmentFileName.h"
#include "retrieval/TextDecoding.h"
#include "retrieval/TransferRule.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/HeaderBlockGenerator.h"
#include "store/MailMessage.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace bf
{

namespace
{

// Received addresses are address items already: the lists are shared.
const AddressItem &item(const ReceivedAddress &a)
{
    return a;
}

const AddressList &list(const QList<ReceivedAddress> &addresses)
{
    return addresses;
}

bool isWriteFailure(const QString &text)
{
    return text.contains(QLatin1String("write failure"), Qt::CaseInsensitive);
}

bool isReadFailure(const QString &text)
{
    return text.contains(QLatin1String("read failure"), Qt::CaseInsensitive);
}

[[noreturn]] void fileFailure(const QString &path, const QString &why)
{
    throw Error(QStringLiteral("Cannot save %1: %2 (write failure)")
                    .arg(QDir::toNativeSeparators(path), why));
}

// fsync of a file or folder that was written and closed earlier.
bool syncPath(const QString &path, bool folder)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// What one attempt at storing a message has written so far, so that a failed
// attempt can take it back.
struct ReceivedMessageStorer::Attempt {
    QStringList files;
    // "Skip attachment: " lines, told only once the message is stored, so
    // that a failed attempt (and its retry) does not tell them twice.
    QStringList skipLines;
};

ReceivedMessageStorer::ReceivedMessageStorer(TDataForm &data, Settings &settings, Dialogs &dialogs,
                                             StatusSink status)
    : m_data(data), m_settings(settings), m_dialogs(dialogs), m_status(std::move(status)),
      m_now([] { return QDateTime::currentDateTime(); })
{
}

MailMessage ReceivedMessageStorer::toMailMessage(const ReceivedMessage &m)
{
    MailMessage model;
    // The received block as one entry: the generator cuts it into its lines.
    if (!m.rawHeader.isEmpty())
        model.rawHeaderLines = QStringList{m.rawHeader};
    model.from = item(m.from);
    model.subject = m.subject;
    model.to = list(m.to);
    model.cc = list(m.cc);
    model.replyTo = list(m.replyTo);
    model.sender = item(m.sender);
    model.dispositionNotificationTo = item(m.dispositionNotificationTo);
    model.organization = m.organization;
    model.references = m.references;
    model.contentType = m.contentType;
    model.charset = m.charset;
    model.contentTransferEncoding = m.contentTransferEncoding;
    model.date = m.date;
    model.priority = MailMessage::Priority(int(m.priority));
    for (const ReceivedPart &p : m.parts) {
        MessagePart part;
        part.kind = p.isAttachment() ? MessagePart::Kind::Attachment : MessagePart::Kind::Text;
        part.contentType = p.contentType;
        part.text = p.text;
        model.parts.append(part);
    }
    return model;
}

QString ReceivedMessageStorer::headerText(const ReceivedMessage &message, const QDateTime &now)
{
    return HeaderBlockGenerator::generateText(toMailMessage(message), now);
}

QString ReceivedMessageStorer::bodyText(const ReceivedMessage &message)
{
    for (qsizetype i = message.parts.size() - 1; i >= 0; --i) {
        const ReceivedPart &part = message.parts.at(i);
        if (part.isAttachment())
            continue;
        if (!QStringView(part.text).trimmed().isEmpty())
            return withCrLf(part.text);
        break; // the last text part is blank: the message's own lines instead
    }
    return message.body;
}

QString ReceivedMessageStorer::saveFile(const QString &wantedPath, const QByteArray &bytes,
                                        bool forceNumber, Attempt &attempt)
{
    const QString folder = QFileInfo(wantedPath).absolutePath();
    if (!m_madeFolders.contains(folder)) {
        if (!QDir().mkpath(folder))
            fileFailure(folder, QStringLiteral("the folder cannot be created"));
        m_madeFolders.insert(folder);
    }
    int &next = m_nextNumber[wantedPath];
    QString path = forceNumber || AttachmentFileName::isTaken(wantedPath)
                       ? AttachmentFileName::uniqueFileName(wantedPath, &next)
                       : wantedPath;
    // The name is claimed by creating the file, never by overwriting one nor
    // by following a symbolic link that stands there: when the name is taken
    // (in the meantime, or by a link that points nowhere) the next free
    // number is used.
    for (int tries = 0;; ++tries) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            attempt.files.append(path);
            if (file.write(bytes) != bytes.size() || !file.flush()) {
                const QString why = file.errorString();
                file.close();
                fileFailure(path, why);
            }
            file.close();
            if (file.error() != QFileDevice::NoError)
                fileFailure(path, file.errorString());
            return path;
        }
        if (!AttachmentFileName::isTaken(path) || tries >= 100)
            fileFailure(path, file.errorString());
        path = AttachmentFileName::uniqueFileName(wantedPath, &next);
    }
}

bool ReceivedMessageStorer::writeAttachmentList(const QString &mailbox, qint64 id,
                                                const QString &list)
{
    try {
        Statement insert(
            m_data.database(),
            QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, ?3)"));
        insert.bind(1, id).bind(2, mailbox).bind(3, list);
        insert.exec();
        return true;
    } catch (const Error &e) {
        if (isWriteFailure(e.message()))
            return false;
        throw;
    }
}

void ReceivedMessageStorer::writeMessage(const ReceivedMessage &message, const QString &mailbox,
                                         Attempt &attempt)
{
    const QStringList skipList = readSkipList(m_settings);
    QByteArray headers = HeaderBlockGenerator::generateUtf8(toMailMessage(message), m_now());
    const QString folder = m_data.attachmentsFolder();

    // The rows are written with statements of their own rather than through
    // the shared table objects, whose snapshots would be read again for
    // every message; the caller lists the shown mailbox again afterwards.
    Database &db = m_data.database();
    Transaction transaction(db);

    QStringList attachmentList;
    qsizetype tally = message.attachmentCount();
    QString body = bodyText(message);
    if (MessageRecord::looksLikeHtml(body)) {
        if (m_settings.readBool(QStringLiteral("ApplicationOpt"), QStringLiteral("StripHtmlIM"),
                                false)) {
            body = htmlToText(body);
        } else {
            const QString path = saveFile(folder + QStringLiteral("htmlEmail.html"),
                                          TextDecoding::htmlFileBytes(body), true, attempt);
            const QString name = QFileInfo(path).fileName();
            attachmentList.prepend(name);
            ++tally;
            body = MessageRecord::htmlMarker(name);
        }
    }
    if (!m_knownMailboxes.contains(mailbox)) {
        if (!db.tableExists(mailboxTableName(mailbox)))
            throw Error(QStringLiteral("There is no mailbox named \"%1\".").arg(mailbox));
        m_knownMailboxes.insert(mailbox);
    }
    const QString tableName = Database::quoteIdentifier(mailboxTableName(mailbox));
    Statement insert(db, QStringLiteral("INSERT INTO ") + tableName +
                             QStringLiteral(" (READ, Hdrs, Msg, HasAttc) VALUES (?1, ?2, ?3, ?4)"));
    insert.bind(1, qint64(MessageRecord::Unread))
        .bindUtf8(2, std::exchange(headers, QByteArray()))
        .bind(3, body);
    insert.bind(4, qint64(tally >= 1 ? 1 : 0));
    // The statement holds the body as UTF-8 until it is done: the text itself
    // is let go before the engine makes its record of it, so that a large
    // message is not held three times at once.
    body = QString();
    insert.exec();
    const qint64 rowId = db.lastInsertRowId();
    Statement readId(db, QStringLiteral("SELECT ID FROM ") + tableName +
                             QStringLiteral(" WHERE rowid = ?1"));
    readId.bind(1, rowId);
    const qint64 id = readId.step() && !readId.isNull(0) ? readId.integer(0) : rowId;

    if (tally >= 1) {
        for (const ReceivedPart &part : message.parts) {
            if (!part.isAttachment())
                continue;
            const QString name = AttachmentFileName::sanitize(part.fileName, part.fallbackName);
            const QString extension = AttachmentFileName::extension(name);
            bool skipped = false;
            for (const QString &entry : skipList) {
                if (extension.contains(entry)) {
                    attempt.skipLines.append(QStringLiteral("Skip attachment: ") + name);
                    skipped = true;
                }
            }
            if (skipped)
                continue;
            const QString path = saveFile(folder + name, part.content, false, attempt);
            attachmentList.append(QFileInfo(path).fileName());
        }
        const QString listText = joinCrLf(attachmentList);
        if (!writeAttachmentList(mailbox, id, listText) &&
            !writeAttachmentList(mailbox, id, listText))
            m_dialogs.message(QStringLiteral("Write failed when writing to attachment database! "
                                             "Try running the repair tool."),
                              QStringLiteral("Information"), Dialogs::Icon::None, Dialogs::Ok);
    }
    transaction.commit();
    m_lastId = id;
}

ReceivedMessageStorer::Result ReceivedMessageStorer::store(const ReceivedMessage &message,
                                                           const QString &mailbox)
{
    Attempt attempt;
    try {
        writeMessage(message, mailbox, attempt);
        m_unsyncedFiles += attempt.files;
        if (m_status)
            for (const QString &line : std::as_const(attempt.skipLines))
                m_status(line);
        return Result::Stored;
    } catch (const Error &e) {
        // The transaction was rolled back: take back the files as well.
        for (const QString &path : std::as_const(attempt.files))
            QFile::remove(path);
        m_nextNumber.clear(); // the names just given back are free again
        m_madeFolders.clear();
        m_lastFailure = e.message();
        if (isWriteFailure(e.message()))
            return Result::NotStored;
        if (isReadFailure(e.message())) {
            m_dialogs.message(QStringLiteral("Read failed! If this problem persist, you have to "
                                             "switch to a different mailbox, when checking mail!"),
                              QStringLiteral("Read failed!"), Dialogs::Icon::Information,
                              Dialogs::Ok);
            return Result::NotStored;
        }
        throw;
    }
}

void ReceivedMessageStorer::makeDurable()
{
    if (!m_unsyncedFiles.isEmpty()) {
        // One sync of the file system that holds the attachments folder
        // covers every file written there and the folder itself; file by
        // file is the way when that is refused.
        if (!syncFileSystem(m_data.attachmentsFolder())) {
            for (const QString &path : std::as_const(m_unsyncedFiles))
                if (!syncPath(path, false))
                    fileFailure(path, QStringLiteral("it cannot be synced to disk"));
            syncPath(m_data.attachmentsFolder(), true);
        }
        m_unsyncedFiles.clear();
    }
    m_data.sync();
}

} // namespace bf
