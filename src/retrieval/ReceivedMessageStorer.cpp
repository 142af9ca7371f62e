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

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <utility>

namespace bf
{

namespace
{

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

// Creates the file at path and writes bytes into it. The name is claimed by
// creating the file, never by overwriting what stands there nor by following
// a symbolic link (O_EXCL): 0 when the file was written, else the errno of
// the failure (EEXIST when the name is taken). *created is set as soon as
// the file exists, so that a failed write can take it back.
int createFile(const QString &path, const QByteArray &bytes, bool *created)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    *created = true;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return error;
        }
        data += n;
        left -= n;
    }
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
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

// The statements of the store, prepared once for the whole run rather than
// for every message.
struct ReceivedMessageStorer::Statements {
    struct Mailbox {
        std::unique_ptr<Statement> insert;
        std::unique_ptr<Statement> readId;
    };
    std::map<QString, Mailbox> mailboxes;
    std::unique_ptr<Statement> attachmentList;
    std::unique_ptr<Statement> savepoint;
    std::unique_ptr<Statement> release;

    // Runs one of the statements without values, preparing it once.
    static void run(std::unique_ptr<Statement> &statement, Database &db, const char *sql)
    {
        if (!statement)
            statement = std::make_unique<Statement>(db, QString::fromLatin1(sql));
        statement->exec();
    }
};

// What one attempt at storing a message has written so far, so that a failed
// attempt can take it back.
struct ReceivedMessageStorer::Attempt {
    QStringList files;
    // The rows as written, to be written again when the engine gives up the
    // transaction of a group for the sake of a later message.
    StoredRows rows;
    // "Skip attachment: " lines, told only once the message is stored, so
    // that a failed attempt (and its retry) does not tell them twice.
    QStringList skipLines;
};

ReceivedMessageStorer::ReceivedMessageStorer(TDataForm &data, Settings &settings, Dialogs &dialogs,
                                             StatusSink status)
    : m_data(data), m_settings(settings), m_dialogs(dialogs), m_status(std::move(status)),
      m_now([] { return QDateTime::currentDateTime(); }),
      m_statements(std::make_unique<Statements>())
{
}

ReceivedMessageStorer::~ReceivedMessageStorer()
{
    // The messages of an open group are whole: keep them.
    try {
        commit();
    } catch (...) {
    }
    m_statements.reset(); // before the group's transaction could outlive them
}

MailMessage ReceivedMessageStorer::toMailMessage(const ReceivedMessage &m)
{
    MailMessage model;
    // The received block as one entry: the generator cuts it into its lines.
    if (!m.rawHeader.isEmpty())
        model.rawHeaderLines = QStringList{m.rawHeader};
    model.from = m.from;
    model.subject = m.subject;
    // To, Cc and Reply-To stay packed: headerBytes() hands them over as they are.
    model.sender = m.sender;
    model.dispositionNotificationTo = m.dispositionNotificationTo;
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

QByteArray ReceivedMessageStorer::headerBytes(const ReceivedMessage &message, const QDateTime &now)
{
    const HeaderBlockGenerator::PackedAddresses addresses{message.to, message.cc, message.replyTo};
    return HeaderBlockGenerator::generateUtf8(toMailMessage(message), now, &addresses);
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
    QString path = forceNumber ? AttachmentFileName::uniqueFileName(wantedPath, &next) : wantedPath;
    // When the name is taken (by a file, a folder, or a link that points
    // nowhere; also in the meantime) the next free number is used.
    for (int tries = 0;; ++tries) {
        bool created = false;
        const int error = createFile(path, bytes, &created);
        if (created)
            attempt.files.append(path);
        if (error == 0)
            return path;
        if (error != EEXIST || created || tries >= 100)
            fileFailure(path, QString::fromLocal8Bit(std::strerror(error)));
        path = AttachmentFileName::uniqueFileName(wantedPath, &next);
    }
}

bool ReceivedMessageStorer::writeAttachmentList(const QString &mailbox, qint64 id,
                                                const QString &list)
{
    try {
        std::unique_ptr<Statement> &insert = m_statements->attachmentList;
        if (!insert)
            insert = std::make_unique<Statement>(
                m_data.database(),
                QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, ?3)"));
        insert->bind(1, id).bind(2, mailbox).bind(3, list);
        insert->exec();
        return true;
    } catch (const Error &e) {
        if (isWriteFailure(e.message()))
            return false;
        throw;
    }
}

void ReceivedMessageStorer::writeMessage(const ReceivedMessage &message, const QByteArray &headers,
                                         const QString &mailbox, Attempt &attempt)
{
    const QStringList skipList = readSkipList(m_settings);
    const QString folder = m_data.attachmentsFolder();

    // The rows are written with statements of their own rather than through
    // the shared table objects, whose snapshots would be read again for
    // every message; the caller lists the shown mailbox again afterwards.
    Database &db = m_data.database();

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
    auto prepared = m_statements->mailboxes.find(mailbox);
    if (prepared == m_statements->mailboxes.end()) {
        const QString tableName = Database::quoteIdentifier(mailboxTableName(mailbox));
        Statements::Mailbox statements;
        statements.insert = std::make_unique<Statement>(
            db, QStringLiteral("INSERT INTO ") + tableName +
                    QStringLiteral(" (READ, Hdrs, Msg, HasAttc) VALUES (?1, ?2, ?3, ?4)"));
        statements.readId =
            std::make_unique<Statement>(db, QStringLiteral("SELECT ID FROM ") + tableName +
                                                QStringLiteral(" WHERE rowid = ?1"));
        prepared = m_statements->mailboxes.emplace(mailbox, std::move(statements)).first;
    }
    // The body's UTF-8 is made once: bound to the row and kept for writing
    // the group again, while the text goes at once.
    const QByteArray bodyBytes = std::exchange(body, QString()).toUtf8();
    Statement &insert = *prepared->second.insert;
    insert.bind(1, qint64(MessageRecord::Unread)).bindUtf8(2, headers).bindUtf8(3, bodyBytes);
    insert.bind(4, qint64(tally >= 1 ? 1 : 0));
    insert.exec();
    const qint64 rowId = db.lastInsertRowId();
    Statement &readId = *prepared->second.readId;
    readId.bind(1, rowId);
    const qint64 id = readId.step() && !readId.isNull(0) ? readId.integer(0) : rowId;
    readId.reset();
    attempt.rows.mailbox = mailbox;
    attempt.rows.id = id;
    attempt.rows.headers = headers;
    attempt.rows.body = bodyBytes;
    attempt.rows.hasAttachments = tally >= 1;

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
        attempt.rows.attachmentList = listText;
        attempt.rows.listWritten = true;
        if (!writeAttachmentList(mailbox, id, listText) &&
            !writeAttachmentList(mailbox, id, listText)) {
            attempt.rows.listWritten = false;
            m_dialogs.message(QStringLiteral("Write failed when writing to attachment database! "
                                             "Try running the repair tool."),
                              QStringLiteral("Information"), Dialogs::Icon::None, Dialogs::Ok);
        }
    }
    m_lastId = id;
}

void ReceivedMessageStorer::beginGroup()
{
    if (m_groupOpen && !groupAlive())
        groupLost(QStringLiteral("the transaction was given up"));
    if (!m_groupOpen) {
        m_data.database().begin();
        m_groupOpen = true;
    }
}

bool ReceivedMessageStorer::groupAlive() const
{
    return m_groupOpen && m_data.database().engineInTransaction();
}

bool ReceivedMessageStorer::writeGroupAgain()
{
    Database &db = m_data.database();
    try {
        Transaction transaction(db);
        for (const StoredRows &rows : std::as_const(m_groupRows)) {
            Statement insert(db, QStringLiteral("INSERT INTO ") +
                                     Database::quoteIdentifier(mailboxTableName(rows.mailbox)) +
                                     QStringLiteral(" (ID, READ, Hdrs, Msg, HasAttc) "
                                                    "VALUES (?1, ?2, ?3, ?4, ?5)"));
            insert.bind(1, rows.id).bind(2, qint64(MessageRecord::Unread));
            insert.bindUtf8(3, rows.headers).bindUtf8(4, rows.body);
            insert.bind(5, qint64(rows.hasAttachments ? 1 : 0));
            insert.exec();
            if (rows.listWritten &&
                !writeAttachmentList(rows.mailbox, rows.id, rows.attachmentList))
                return false;
        }
        transaction.commit();
        return true;
    } catch (const Error &) {
        return false;
    }
}

bool ReceivedMessageStorer::groupLost(const QString &why)
{
    Database &db = m_data.database();
    db.rollback(); // what the engine gave up, our side of it as well
    m_groupOpen = false;
    // The messages stored in the group before are whole: write their rows
    // once more, in a transaction of their own. Their files are still there.
    const bool kept = m_groupCount == 0 || writeGroupAgain();
    if (kept) {
        m_unsyncedFiles += m_groupFiles;
    } else {
        m_lostCount += m_groupCount;
        if (m_lost.isEmpty())
            m_lost = QStringLiteral("Messages stored before could not be committed and were "
                                    "taken back: ") +
                     why;
        for (const QString &path : std::as_const(m_groupFiles))
            QFile::remove(path);
        m_nextNumber.clear(); // the names just given back are free again
        m_madeFolders.clear();
    }
    m_groupFiles.clear();
    m_groupRows.clear();
    m_groupCount = 0;
    return kept;
}

void ReceivedMessageStorer::commit()
{
    if (!m_groupOpen)
        return;
    if (!groupAlive()) {
        if (!groupLost(QStringLiteral("the transaction was given up (write failure)")))
            throw Error(m_lost);
        return;
    }
    try {
        m_data.database().commit();
    } catch (const Error &e) {
        if (!groupLost(e.message()))
            throw Error(m_lost.isEmpty() ? e.message() : m_lost);
        return;
    }
    m_groupOpen = false;
    m_unsyncedFiles += m_groupFiles;
    m_groupFiles.clear();
    m_groupRows.clear();
    m_groupCount = 0;
}

ReceivedMessageStorer::Result ReceivedMessageStorer::store(const ReceivedMessage &message,
                                                           const QString &mailbox)
{
    return store(message, mailbox, headerBytes(message, m_now()));
}

ReceivedMessageStorer::Result ReceivedMessageStorer::store(const ReceivedMessage &message,
                                                           const QString &mailbox,
                                                           const QByteArray &headers)
{
    Attempt attempt;
    Database &db = m_data.database();
    bool savepoint = false;
    try {
        beginGroup();
        Statements::run(m_statements->savepoint, db, "SAVEPOINT received");
        savepoint = true;
        writeMessage(message, headers, mailbox, attempt);
        Statements::run(m_statements->release, db, "RELEASE received");
        savepoint = false;
        m_groupFiles += attempt.files;
        attempt.files.clear(); // the group's now: commit() takes them back on failure
        m_groupRows.append(std::move(attempt.rows));
        ++m_groupCount;
        if (m_groupCount >= m_groupSize) {
            // When the commit fails this message is lost with the group; it
            // answers NotStored, so only the others count as lost.
            try {
                commit();
            } catch (const Error &) {
                if (--m_lostCount == 0)
                    m_lost.clear();
                throw;
            }
        }
        if (m_status)
            for (const QString &line : std::as_const(attempt.skipLines))
                m_status(line);
        return Result::Stored;
    } catch (const Error &e) {
        // The message's rows are taken back, and its files with them.
        if (groupAlive()) {
            if (savepoint)
                sqlite3_exec(db.handle(), "ROLLBACK TO received; RELEASE received", nullptr,
                             nullptr, nullptr);
        } else if (m_groupOpen) {
            // The engine gave up the whole transaction: the messages stored
            // in it before this one are gone as well.
            groupLost(e.message());
        }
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
    commit();
    if (!m_lost.isEmpty())
        throw Error(m_lost);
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
