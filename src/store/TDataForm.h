#pragma once

#include "store/Database.h"
#include "store/Table.h"

#include <QString>
#include <QStringList>

namespace bf
{

class TDataForm;

// The four schema statements the program issues on mailbox tables and the
// custom-mailbox list. Names are quoted identifiers and values are bound, so
// any name the user types is safe. Failures are swallowed, as callers expect;
// the boolean result is there for callers that care.
class MailboxStatements
{
public:
    explicit MailboxStatements(TDataForm &data) : m_data(data) {}

    // Creates name + "MBX" with the five message columns and its key on ID.
    // An existing table is left as it is.
    bool createMailboxTable(const QString &name);
    bool dropMailboxTable(const QString &name);
    // Renames old + "MBX" to new + "MBX" keeping every row; when anything
    // fails the old table stays as it was.
    bool renameMailboxTable(const QString &oldName, const QString &newName);
    // Renames the custom-mailbox entry, then refreshes the custom-mailbox table.
    bool renameCustomMailboxEntry(const QString &oldName, const QString &newName);

private:
    TDataForm &m_data;
};

// A reader of the store on a connection of its own (a listing read in the
// background). The data container stops its readers before it closes its
// own connection, so that the file can be closed for good and replaced (a
// restore, a repair) with no other connection holding it.
class StoreReader
{
public:
    virtual ~StoreReader() = default;
    // Stops reading; returns once the reader's connection is closed.
    virtual void stopReading() = 0;
};

// The data container: the store's connection and the shared table objects.
// The store is the file bfMail.mdb in the program's folder. A missing file is
// created as a new, empty store with the nine fixed tables; so is an empty
// (0-byte) file, which holds nothing and is kept aside as
// "bfMail.mdb.empty-<date>". A file that holds anything is never overwritten
// or repaired: when it cannot be opened, or a fixed table is missing, the
// constructor throws the store's error. A store that cannot be written (a
// read-only medium or folder, another user's file) is opened read-only:
// reading works, every write fails with the "read-only" message.
class TDataForm
{
public:
    static QString databaseFileName() { return QStringLiteral("bfMail.mdb"); }

    explicit TDataForm(const QString &programFolder,
                       Database::Access access = Database::Access::Auto);
    ~TDataForm();

    Database &database() { return m_db; }
    const QString &programFolder() const { return m_folder; }
    QString databasePath() const;
    QString attachmentsFolder() const; // programFolder + "/attachments/"

    // Switches the shared mailbox table to a mailbox's table. A blank name does
    // nothing; a table that cannot be opened leaves the shared table closed,
    // without a message (the next read on it fails with the store's error).
    void selectMailbox(const QString &name);
    // The same, taking as the table's snapshot the keys the caller has just
    // read from the mailbox's table (see Table::openWithSnapshot).
    void selectMailbox(const QString &name, const QList<qint64> &snapshot);
    // The same, leaving the table's snapshot to be read when first needed, or
    // handed in by offerMailboxSnapshot() (see Table::openDeferred).
    void selectMailboxDeferred(const QString &name);
    // Hands keys in as the shared mailbox table's snapshot while it is still
    // on the mailbox name as selectMailboxDeferred() left it; false otherwise
    // (see Table::offerSnapshot).
    bool offerMailboxSnapshot(const QString &name, const QList<qint64> &keys);

    // Closes the four tables (custom list, shared mailbox, address book,
    // attachment list), and opens them again in the same order, the shared
    // mailbox table on the table it had.
    void DisableAllDataset();
    void EnableAllDataset();

    // Closes everything, opens the store file at path and opens the tables
    // again (after a restore replaced the file).
    void reopen(const QString &path);
    // Closes the tables and the connection (before the file is replaced),
    // after stopping the readers. reopen() opens them again.
    void closeStore();

    // Readers register while they read (see StoreReader).
    void addReader(StoreReader *reader) { m_readers.append(reader); }
    void removeReader(StoreReader *reader) { m_readers.removeAll(reader); }
    // Stops every registered reader.
    void stopReaders();

    bool readOnly() const { return m_db.readOnly(); }

    // Makes everything committed so far durable on disk.
    void sync() { m_db.sync(); }

    // The nine fixed tables, in the order they are made.
    static QStringList fixedTables();
    // Creates the nine fixed tables in an empty database.
    static void createSchema(Database &db);
    // The column list of a mailbox table (shared by the schema and the
    // statements that create custom mailbox tables).
    static QString mailboxColumns();

private:
    void openFixedTables();
    void createStore(const QString &path);
    enum class Keys { Read, Given, Deferred };
    void switchMailboxTable(const QString &name, Keys keys, const QList<qint64> *snapshot);

    QString m_folder;
    Database m_db;
    QList<StoreReader *> m_readers;

public:
    Table MailboxTbl;
    Table AttachmTbl;
    Table AdrBookTbl;
    Table CustMailListTbl;
    MailboxStatements generalADOCommand;
};

} // namespace bf
