#include "Database.h"

#include "common/Error.h"

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace bf {

// ---- Statement ---------------------------------------------------------------

Statement::Statement(Database &db, const QString &sql) : m_db(db)
{
    if (!db.handle())
        throw Error(QStringLiteral("The database is not open (read failure)."));
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A statement that cannot even be prepared (its table is gone, say)
        // failed as what it was meant to do: an INSERT, UPDATE or DELETE that
        // fails here is a failed write for the caller.
        const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0);
        const bool reading = verb.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ||
                             verb.compare(QLatin1String("PRAGMA"), Qt::CaseInsensitive) == 0;
        db.fail(rc, !reading, QStringLiteral("prepare"));
    }
    m_writes = !sqlite3_stmt_readonly(m_stmt);
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement &Statement::bind(int index, const QString &value)
{
    if (value.isNull()) {
        sqlite3_bind_text(m_stmt, index, "", 0, SQLITE_STATIC);
        return *this;
    }
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: sqlite3_bind_null(m_stmt, index); break;
    case QMetaType::Bool: sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: sqlite3_bind_int64(m_stmt, index, value.toLongLong()); break;
    case QMetaType::Double: sqlite3_bind_double(m_stmt, index, value.toDouble()); break;
    default: bind(index, value.toString()); break;
    }
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_db.fail(rc, m_writes, QString());
}

void Statement::exec()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL: return QVariant();
    default: return QVariant(text(i));
    }
}

QString Statement::text(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

qint64 Statement::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

bool Statement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

int Statement::type(int i) const { return sqlite3_column_type(m_stmt, i); }

std::string_view Statement::utf8(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string_view();
}

// ---- Database ----------------------------------------------------------------

Database::~Database() { close(); }

void Database::open(const QString &path, OpenMode mode)
{
    close();
    const bool exists = QFileInfo::exists(path);
    if (!exists && mode == OpenMode::MustExist)
        throw Error(QStringLiteral("Could not find file '%1'.").arg(path));
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (!exists)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(QStringLiteral("Cannot open the database '%1': %2 (read failure).").arg(path, msg));
    }
    m_db = db;
    m_path = path;
    sqlite3_busy_timeout(m_db, 5000);
    // A double-quoted name is always a name: without this the engine takes a
    // name it cannot find for a string, and a filter on a misspelt column
    // would quietly select nothing instead of failing.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // Reading the schema is what tells a database from any other file.
        Statement probe(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        probe.step();
    } catch (const Error &e) {
        close();
        throw Error(QStringLiteral("Cannot open the database '%1': %2").arg(path, e.message()));
    }
    // Write-ahead logging keeps readers and the writer apart; a read-only file
    // simply stays in its present mode.
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

void Database::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_depth = 0;
    }
}

void Database::execute(const QString &sql)
{
    if (!m_db)
        throw Error(QStringLiteral("The database is not open (write failure)."));
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc, true, QString());
}

bool Database::tableExists(const QString &name)
{
    Statement st(*this, QStringLiteral(
                            "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
    st.bind(1, name);
    return st.step();
}

QStringList Database::tableNames()
{
    QStringList names;
    Statement st(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (st.step())
        names.append(st.text(0));
    return names;
}

void Database::begin()
{
    if (m_depth++ == 0) {
        try {
            execute(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            m_depth = 0;
            throw;
        }
    }
}

void Database::commit()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0) {
        try {
            execute(QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

void Database::rollback()
{
    if (m_depth == 0)
        return;
    m_depth = 0;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::sync()
{
    if (!m_db)
        return;
    int logFrames = 0;
    int done = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &done);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        fail(rc, true, QStringLiteral("sync"));
    if (rc == SQLITE_OK && done >= logFrames)
        return;
    // A reader on an older snapshot kept the checkpoint from finishing, and
    // then the log may not have been synced either: sync it ourselves, since
    // the committed changes are all in it.
    const QByteArray log = (m_path + QStringLiteral("-wal")).toLocal8Bit();
    const int fd = ::open(log.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // no log: everything is in the file, which the checkpoint synced
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        fail(SQLITE_IOERR, true, QStringLiteral("sync"));
}

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

void Database::fail(int rc, bool writing, const QString &what) const
{
    const int primary = rc & 0xff;
    QString msg = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
    if (!what.isEmpty())
        msg = what + QStringLiteral(": ") + msg;
    bool io = primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_READONLY
              || primary == SQLITE_CANTOPEN || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB
              || primary == SQLITE_PERM || primary == SQLITE_BUSY || primary == SQLITE_LOCKED
              || primary == SQLITE_NOMEM;
    if (writing || primary == SQLITE_FULL || primary == SQLITE_READONLY)
        msg += QStringLiteral(" (write failure)");
    else if (io || !writing)
        msg += QStringLiteral(" (read failure)");
    throw Error(msg);
}

QString Database::quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace bf
