/*
 * Opens the program's message store, or builds a new one, and keeps its connection together with
 * the shared table objects that read and write it. The constructor checks the store file, creates
 * it when it is missing or moves an empty (0-byte) file aside first, opens it, and refuses any
 * store that lacks one of the fixed tables. The mailbox table object is moved between mailbox
 * tables by the select methods, while the other three table objects stay on their fixed tables.
 * closeStore() and reopen() stop the registered readers, close the tables and the connection, and
 * open them again in that order. MailboxStatements runs schema changes on the same connection and
 * turns every store error into a false result.
 */
#include "TDataForm.h"

#include "common/Error.h"
#include "store/MailboxNames.h"
#include "store/StoreFiles.h"

#include <QDir>
#include <QFileInfo>

namespace bf
{

// The nine tables every valid store must hold; the constructor checks each one, and createSchema
// makes them.
static const char *const FixedTables[] = {"InMBX",   "DraftMBX",    "TrashMBX",
                                          "SentMBX", "QueuedMBX",   "MBXBase",
                                          "Attachm", "CustMailbox", "AdressB"};

QStringList TDataForm::fixedTables()
{
    // Converts the Latin-1 table names to QString in table order.
    QStringList names;
    for (const char *name : FixedTables)
        names.append(QString::fromLatin1(name));
    return names;
}

QString TDataForm::mailboxColumns()
{
    // The message columns shared by the fixed mailbox tables and by custom mailbox tables; ID is
    // the integer primary key, so it is the rowid that Table uses as its key.
    return QStringLiteral("(ID INTEGER PRIMARY KEY, READ INTEGER NOT NULL DEFAULT 0, "
                          "Hdrs TEXT NOT NULL DEFAULT '', Msg TEXT NOT NULL DEFAULT '', "
                          "HasAttc INTEGER NOT NULL DEFAULT 0)");
}

void TDataForm::createSchema(Database &db)
{
    // The commit at the end is reached only after every CREATE has run; a failing statement throws
    // out of the function first.
    Transaction t(db);
    for (const char *name : FixedTables) {
        const QString table = QString::fromLatin1(name);
        // Six fixed tables get the mailbox layout: the five names ending in "MBX" plus MBXBase,
        // which needs its own test because it does not end in "MBX". The other three have their
        // own layouts below.
        if (table.endsWith(QLatin1String("MBX")) || table == QLatin1String("MBXBase"))
            db.execute(QStringLiteral("CREATE TABLE ") + Database::quoteIdentifier(table) +
                       mailboxColumns());
    }
    db.execute(
        QStringLiteral("CREATE TABLE Attachm (MSGID INTEGER, MbxID TEXT NOT NULL DEFAULT '', "
                       "ATTCS TEXT NOT NULL DEFAULT '')"));
    // Serves lookups of one message's attachments by mailbox and message id.
    db.execute(QStringLiteral("CREATE INDEX AttachmByMessage ON Attachm (MbxID, MSGID)"));
    db.execute(QStringLiteral("CREATE TABLE CustMailbox (MailBoxName TEXT NOT NULL DEFAULT '')"));
    db.execute(
        QStringLiteral("CREATE TABLE AdressB (ID INTEGER PRIMARY KEY, Name TEXT, Email TEXT, "
                       "URL TEXT, Adress TEXT, Phone TEXT, Fax TEXT, Other TEXT)"));
    t.commit();
}

// m_db is declared before the table objects, so it is constructed before they bind their
// references to it.
TDataForm::TDataForm(const QString &programFolder, Database::Access access)
    : m_folder(programFolder), MailboxTbl(m_db, QStringLiteral("InMBX")),
      AttachmTbl(m_db, QStringLiteral("Attachm")), AdrBookTbl(m_db, QStringLiteral("AdressB")),
      CustMailListTbl(m_db, QStringLiteral("CustMailbox")), generalADOCommand(*this)
{
    const QString path = databasePath();
    const QFileInfo info(path);
    // The file counts as empty only when it is a regular file of 0 bytes that StoreFiles::hasLog
    // reports no log for.
    const bool empty =
        info.exists() && info.isFile() && info.size() == 0 && !StoreFiles::hasLog(path);
    // An empty store that cannot be written cannot be moved aside or replaced, so the constructor
    // stops here instead of failing later.
    if (empty && (access == Database::Access::ReadOnly || !Database::isWritable(path)))
        throw Error(QStringLiteral("The message store %1 is empty (0 bytes), and it cannot be "
                                   "replaced by a new one since it is read-only.")
                        .arg(QDir::toNativeSeparators(path)));
    if (empty) {
        // An empty file holds no mail (an interrupted copy, a full disk at
        // the first start): start a new store, keeping the file aside.
        const QString aside =
            StoreFiles::asideName(path, QStringLiteral("empty"), QDate::currentDate());
        // If the rename fails, the empty file is left where it is and nothing new is created.
        if (!QFile::rename(path, aside))
            throw Error(QStringLiteral("Cannot move the empty store %1 aside (write failure).")
                            .arg(QDir::toNativeSeparators(path)));
        // Removes the engine's side files under the old name, so they are not taken as belonging
        // to the new store.
        StoreFiles::removeEngineFiles(path);
    }
    if (!QFileInfo::exists(path))
        createStore(path);
    // MustExist: the file was either found or just created, so opening never creates a file here.
    m_db.open(path, Database::OpenMode::MustExist, access);
    for (const char *name : FixedTables) {
        if (!m_db.tableExists(QString::fromLatin1(name))) {
            // Closes the connection before throwing, so no connection keeps holding a store that
            // was rejected.
            m_db.close();
            throw Error(QStringLiteral("The database '%1' has no table '%2'.")
                            .arg(path, QString::fromLatin1(name)));
        }
    }
    // The shared mailbox table stays closed until a select method points it at a mailbox table.
    openFixedTables();
}

void TDataForm::createStore(const QString &path)
{
    // A first start: make a new, empty store. It is built under a temporary
    // name and renamed into place, so a crash half-way never leaves a store
    // without its tables, and a failure leaves nothing behind.
    if (!QFileInfo(m_folder).isDir())
        throw Error(QStringLiteral("Cannot create the message store %1: the folder %2 does not "
                                   "exist.")
                        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(m_folder)));
    // The new store is built under path + ".new" and renamed into place only once it is complete.
    const QString temp = path + QStringLiteral(".new");
    // Deletes the temporary file and its engine side files; used both before building and after a
    // failure.
    auto removeTemp = [&temp] {
        QFile::remove(temp);
        StoreFiles::removeEngineFiles(temp);
    };
    // Clears what an earlier interrupted attempt may have left under the temporary name.
    removeTemp();
    try {
        Database fresh;
        fresh.open(temp, Database::OpenMode::CreateIfMissing, Database::Access::ReadWrite);
        createSchema(fresh);
        // Puts the finished file into rollback-journal (DELETE) mode before it is closed and
        // renamed.
        fresh.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        fresh.close();
    } catch (const Error &e) {
        removeTemp();
        // Adds the store path to the underlying error message and removes the partial file first.
        throw Error(QStringLiteral("Cannot create the message store %1: %2")
                        .arg(QDir::toNativeSeparators(path), e.message()));
    }
    if (!QFile::rename(temp, path)) {
        removeTemp();
        throw Error(QStringLiteral("Cannot create the message store %1 (write failure).")
                        .arg(QDir::toNativeSeparators(path)));
    }
    // Syncs the folder once the rename has succeeded, so the new directory entry is written to
    // disk.
    StoreFiles::syncFolder(m_folder);
}

TDataForm::~TDataForm() = default;

QString TDataForm::databasePath() const
{
    return QDir(m_folder).filePath(databaseFileName());
}

QString TDataForm::attachmentsFolder() const
{
    // Always ends with '/', so callers can append a file name directly.
    return QDir(m_folder).filePath(QStringLiteral("attachments")) + QLatin1Char('/');
}

void TDataForm::openFixedTables()
{
    AttachmTbl.open();
    AdrBookTbl.open();
    CustMailListTbl.open();
}

void TDataForm::selectMailbox(const QString &name)
{
    // Reads the new table's keys right away.
    switchMailboxTable(name, Keys::Read, nullptr);
}

void TDataForm::selectMailbox(const QString &name, const QList<qint64> &snapshot)
{
    switchMailboxTable(name, Keys::Given, &snapshot);
}

void TDataForm::selectMailboxDeferred(const QString &name)
{
    switchMailboxTable(name, Keys::Deferred, nullptr);
}

bool TDataForm::offerMailboxSnapshot(const QString &name, const QList<qint64> &keys)
{
    // Accepts the keys only while the shared table is still on this mailbox's table; after a
    // switch to another mailbox they are refused. Table::offerSnapshot adds its own conditions.
    if (trimmedName(name).isEmpty() || MailboxTbl.tableName() != mailboxTableName(name))
        return false;
    return MailboxTbl.offerSnapshot(keys);
}

void TDataForm::switchMailboxTable(const QString &name, Keys keys, const QList<qint64> *snapshot)
{
    // A blank name leaves the current mailbox table open and unchanged.
    if (trimmedName(name).isEmpty())
        return;
    const QString table = mailboxTableName(name);
    try {
        // Clears the filter first, so the filter on the previous mailbox's columns does not carry
        // over to the next table.
        MailboxTbl.clearFilter();
        MailboxTbl.close();
        MailboxTbl.setTableName(table);
        if (keys == Keys::Given)
            MailboxTbl.openWithSnapshot(*snapshot);
        else if (keys == Keys::Deferred)
            MailboxTbl.openDeferred();
        else
            MailboxTbl.open();
    } catch (const Error &) {
        // Any failure, whether clearing the filter, renaming or opening, leaves the shared table
        // closed instead of half-open.
        MailboxTbl.close();
    }
}

void TDataForm::DisableAllDataset()
{
    CustMailListTbl.close();
    MailboxTbl.close();
    AdrBookTbl.close();
    AttachmTbl.close();
}

void TDataForm::EnableAllDataset()
{
    CustMailListTbl.open();
    try {
        // Only the mailbox table's failure is absorbed: it may point at a custom mailbox table
        // that no longer exists. A failure on any other table propagates.
        MailboxTbl.open();
    } catch (const Error &) {
        MailboxTbl.close();
    }
    AdrBookTbl.open();
    AttachmTbl.open();
}

void TDataForm::reopen(const QString &path)
{
    // Stops readers, closes the tables and the connection, then opens the file at path under the
    // same table names.
    closeStore();
    m_db.open(path, Database::OpenMode::MustExist);
    EnableAllDataset();
}

void TDataForm::stopReaders()
{
    // Iterates over a copy, because a reader's stopReading() may call removeReader() and change
    // m_readers during the loop.
    const QList<StoreReader *> readers = m_readers;
    for (StoreReader *r : readers)
        r->stopReading();
}

void TDataForm::closeStore()
{
    // Readers are stopped first and the connection is closed last, so no table or reader still
    // uses the file once it is closed.
    stopReaders();
    DisableAllDataset();
    m_db.close();
}

// ---- MailboxStatements ---------------------------------------------------------

bool MailboxStatements::createMailboxTable(const QString &name)
{
    try {
        // The table name is name + "MBX"; an existing table makes CREATE fail, which returns false
        // and leaves that table untouched.
        m_data.database().execute(QStringLiteral("CREATE TABLE ") +
                                  Database::quoteIdentifier(name + QStringLiteral("MBX")) +
                                  TDataForm::mailboxColumns());
        return true;
    } catch (const Error &) {
        return false;
    }
}

bool MailboxStatements::dropMailboxTable(const QString &name)
{
    try {
        m_data.database().execute(QStringLiteral("DROP TABLE ") +
                                  Database::quoteIdentifier(name + QStringLiteral("MBX")));
        return true;
    } catch (const Error &) {
        return false;
    }
}

bool MailboxStatements::renameMailboxTable(const QString &oldName, const QString &newName)
{
    // Renaming in place keeps every row and the key; if the new name is taken
    // or anything else fails, nothing changes.
    try {
        // A single ALTER statement, so either it takes effect completely or the old table remains.
        m_data.database().execute(QStringLiteral("ALTER TABLE ") +
                                  Database::quoteIdentifier(oldName + QStringLiteral("MBX")) +
                                  QStringLiteral(" RENAME TO ") +
                                  Database::quoteIdentifier(newName + QStringLiteral("MBX")));
        return true;
    } catch (const Error &) {
        return false;
    }
}

bool MailboxStatements::renameCustomMailboxEntry(const QString &oldName, const QString &newName)
{
    bool ok = true;
    try {
        // Values are bound, so a mailbox name containing quotes cannot change the statement.
        Statement st(
            m_data.database(),
            QStringLiteral("UPDATE CustMailbox SET MailBoxName = ?1 WHERE MailBoxName = ?2"));
        st.bind(1, newName).bind(2, oldName);
        st.exec();
    } catch (const Error &) {
        ok = false;
    }
    try {
        // The list is refreshed even when the update failed, and a refresh error is ignored; the
        // result reports only the update.
        if (m_data.CustMailListTbl.isOpen())
            m_data.CustMailListTbl.refresh();
    } catch (const Error &) {
    }
    return ok;
}

} // namespace bf
