#pragma once

#include <QString>
#include <QVariant>

#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace bf {

class Database;

// One prepared statement. Values are always bound, never pasted into the text.
// Errors throw bf::Error; a failed write says "write failure", a failed read
// "read failure", so callers can tell them apart by the words.
class Statement {
public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QVariant &value); // 1-based
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, qint64 value);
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
    // The value as UTF-8 bytes without a copy, for readers that scan many rows.
    // The view is valid until the next step() or reset().
    std::string_view utf8(int i) const;

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_writes = false;
};

// The SQLite connection under the store. The file is kept in write-ahead-log
// mode: each committed change is in the log before the call returns (it
// survives a crash of the program) and other programs can read the file while
// we hold it open. sync() makes everything committed so far durable on disk
// as well, for the moments when something outside depends on it (before mail
// is deleted on a server).
class Database {
public:
    enum class OpenMode { MustExist, CreateIfMissing };

    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file. MustExist never creates, repairs or overwrites a file.
    // Throws bf::Error with the engine's message when the file cannot be
    // opened or is not a database.
    void open(const QString &path, OpenMode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    // Runs statement text that holds no values from outside (schema, pragmas).
    void execute(const QString &sql);
    bool tableExists(const QString &name);
    QStringList tableNames();

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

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
};

// Commits on commit(), rolls back when destroyed without it. Nests: only the
// outermost transaction talks to the engine.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try { m_db.rollback(); } catch (...) {}
        }
    }
    void commit() { m_db.commit(); m_done = true; }

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace bf
