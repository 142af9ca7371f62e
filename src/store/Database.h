#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace bf
{

class Database;

// One prepared statement. Values are always bound, never pasted into the text.
// Errors throw bf::Error; a failed write says "write failure", a failed read
// "read failure", so callers can tell them apart by the words.
class Statement
{
public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QVariant &value); // 1-based
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, qint64 value);
    // Binds a text given as its UTF-8 bytes, kept until the statement is reset.
    Statement &bindUtf8(int index, QByteArray utf8);
    // Steps once: true while a row is available.
    bool step();
    // Runs to completion (statements that return no rows).
    void exec();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QString text(int i) const;
    qint64 integer(int i) const;
    bool isNull(int i) const;
    // The engine's type of the value: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
    // SQLITE_BLOB or SQLITE_NULL.
    int type(int i) const;
    // The value as the table object reads a boolean (HasAttc): a number is
    // true when it is not zero, a text when it says "true" or holds a
    // non-zero number, NULL is false.
    bool boolean(int i) const;
    // The value as UTF-8 bytes without a copy, for readers that scan many rows.
    // The view is valid until the next step() or reset().
    std::string_view utf8(int i) const;

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_writes = false;
    // The UTF-8 of the texts bound since the last reset.
    QList<QByteArray> m_bound;
};

// The SQLite connection under the store. The file is kept in write-ahead-log
// mode: each committed change is in the log before the call returns (it
// survives a crash of the program) and other programs can read the file while
// we hold it open. sync() makes everything committed so far durable on disk
// as well, for the moments when something outside depends on it (before mail
// is deleted on a server).
//
// Health: an engine error that means the file is damaged (a malformed page, a
// file that is no database) marks the connection damaged. From then on every
// write is refused with the "damaged" message, which names the repair
// command, while reads go on where the file still answers. A connection
// opened read-only refuses every write with the "read-only" message.
class Database
{
public:
    enum class OpenMode { MustExist, CreateIfMissing };
    enum class Access {
        Auto, // read-write, or read-only when the file or its folder cannot be written
        ReadWrite,
        ReadOnly, // never writes, not even the log or the journal mode
    };

    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file. MustExist never creates, repairs or overwrites a file.
    // Throws bf::Error with the engine's message when the file cannot be
    // opened or is not a database.
    // Access::Auto opens read-only when isWritable() says no.
    void open(const QString &path, OpenMode mode, Access access = Access::Auto);
    // Closes the connection. A damaged or read-only file is left exactly as
    // it is: the log is then not copied back into it.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    bool readOnly() const { return m_readOnly; }
    bool damaged() const { return m_damaged; }
    // Marks the file damaged (a check outside this connection found damage):
    // writes are refused from now on. reason is the engine's finding.
    void markDamaged(const QString &reason);

    // Damage, once found, is remembered beside the file ("bfMail.mdb.needs-repair",
    // holding the finding), so that every later connection refuses writes
    // as well until the repair (or a check that finds the file sound) clears it.
    static QString damageMarkerPath(const QString &path);
    static void recordDamage(const QString &path, const QString &reason);
    // The finding recorded for the file at path; empty when there is none
    // (or the record is about a file that has since been replaced).
    static QString damageRecorded(const QString &path);
    static void clearDamage(const QString &path);
    // The error a write gets on a damaged or read-only store; throws nothing
    // when writing is allowed.
    void requireWritable() const;

    // True when this process may write the file and create files beside it
    // (the engine's log and journal). A folder on a read-only medium says no
    // even to the superuser.
    static bool isWritable(const QString &path);
    // The texts of the store's health errors. folder is the program folder.
    static QString damagedMessage(const QString &path, const QString &reason, bool writing);
    static QString readOnlyMessage(const QString &path);
    // True for an error text that says the store is damaged.
    static bool isDamage(const QString &message)
    {
        return message.startsWith(QStringLiteral("The message store is damaged"));
    }
    // The command that repairs the store of a program folder, ready to paste
    // into a shell.
    static QString repairCommand(const QString &folder);

    // Runs statement text that holds no values from outside (schema, pragmas).
    void execute(const QString &sql);
    bool tableExists(const QString &name);
    QStringList tableNames();

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // True while the engine holds a transaction open. The engine may give up
    // a transaction on its own after some errors (a full disk): then this
    // says no while inTransaction() still says yes.
    bool engineInTransaction() const;

    // Checkpoints the log into the file and syncs it to disk.
    void sync();

    qint64 lastInsertRowId() const;
    sqlite3 *handle() const { return m_db; }

    // Builds the error for a failed call, with "write failure" or "read
    // failure" in its text according to what was attempted.
    [[noreturn]] void fail(int rc, bool writing, const QString &what) const;

    // A table name as a quoted identifier: "In""x" for In"x.
    static QString quoteIdentifier(const QString &name);

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    int m_depth = 0;
    bool m_readOnly = false;
    mutable bool m_damaged = false;
    mutable QString m_damage;
};

// Commits on commit(), rolls back when destroyed without it. Nests: only the
// outermost transaction talks to the engine.
class Transaction
{
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace bf
