#include "Database.h"

#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace bf
{

// ---- Statement ---------------------------------------------------------------

Statement::Statement(Database &db, const QString &sql) : m_db(db)
{
    if (!db.handle())
        throw Error(QStringLiteral("The database is not open (read failure)."));
    const QByteArray text = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr);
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
    if (m_writes) {
        try {
            db.requireWritable();
        } catch (...) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw;
        }
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, const QString &value)
{
    if (value.isNull()) {
        sqlite3_bind_text(m_stmt, index, "", 0, SQLITE_STATIC);
        return *this;
    }
    // The bytes are kept until the statement is reset, so the engine reads
    // them in place instead of taking a copy of its own: a large text is
    // then held twice (as text and as UTF-8) rather than three times.
    m_bound.append(value.toUtf8());
    const QByteArray &utf8 = m_bound.constLast();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    return *this;
}

Statement &Statement::bindUtf8(int index, QByteArray utf8)
{
    m_bound.append(std::move(utf8));
    const QByteArray &bytes = m_bound.constLast();
    sqlite3_bind_text(m_stmt, index, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()),
                      SQLITE_STATIC);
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
    case QMetaType::UnknownType:
        sqlite3_bind_null(m_stmt, index);
        break;
    case QMetaType::Bool:
        sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    default:
        bind(index, value.toString());
        break;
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
    m_bound.clear();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(text(i));
    }
}

QString Statement::text(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

qint64 Statement::integer(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

bool Statement::isNull(int i) const
{
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

int Statement::type(int i) const
{
    return sqlite3_column_type(m_stmt, i);
}

bool Statement::boolean(int i) const
{
    switch (type(i)) {
    case SQLITE_INTEGER:
        return integer(i) != 0;
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i) != 0;
    case SQLITE_NULL:
        return false;
    default: {
        const QString s = text(i).trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
    }
    }
}

std::string_view Statement::utf8(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string_view();
}

// ---- Database ----------------------------------------------------------------

Database::~Database()
{
    close();
}

bool Database::isWritable(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        return false;
    return !info.exists() || ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString Database::repairCommand(const QString &folder)
{
    QString quoted = folder;
    static const QString plain = QStringLiteral("/._-+,:=@%");
    bool safe = !quoted.isEmpty();
    for (const QChar c : quoted)
        safe = safe && (c.isLetterOrNumber() || plain.contains(c));
    if (!safe)
        quoted = QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                 QLatin1Char('\'');
    return QStringLiteral("bfmail-tool repair ") + quoted;
}

QString Database::damagedMessage(const QString &path, const QString &reason, bool writing)
{
    return QStringLiteral("The message store is damaged: %1 (%2; %3). To repair it, choose "
                          "\"Repair message store..\" in the File menu, or run: %4")
        .arg(QDir::toNativeSeparators(path), reason,
             writing ? QStringLiteral("write failure") : QStringLiteral("read failure"),
             repairCommand(QFileInfo(path).absolutePath()));
}

QString Database::readOnlyMessage(const QString &path)
{
    return QStringLiteral("The message store is read-only: %1 (write failure).")
        .arg(QDir::toNativeSeparators(path));
}

void Database::markDamaged(const QString &reason)
{
    m_damaged = true;
    m_damage = reason;
    recordDamage(m_path, reason);
}

QString Database::damageMarkerPath(const QString &path)
{
    return path + QStringLiteral(".needs-repair");
}

// The marker names the file it speaks of by its inode: a store put in place
// by other means since (a restored backup) is a different file, and the old
// marker then says nothing about it.
static QByteArray fileIdentity(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return "inode=" + QByteArray::number(quint64(st.st_ino));
}

void Database::recordDamage(const QString &path, const QString &reason)
{
    const QString marker = damageMarkerPath(path);
    if (!damageRecorded(path).isEmpty())
        return;
    QFile file(marker);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(fileIdentity(path) + '\n' + reason.toUtf8() + '\n');
}

QString Database::damageRecorded(const QString &path)
{
    QFile marker(damageMarkerPath(path));
    if (!marker.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray identity = marker.readLine().trimmed();
    if (identity != fileIdentity(path))
        return QString();
    const QString reason = QString::fromUtf8(marker.readAll()).trimmed();
    return reason.isEmpty() ? QStringLiteral("found earlier") : reason;
}

void Database::clearDamage(const QString &path)
{
    QFile::remove(damageMarkerPath(path));
}

void Database::requireWritable() const
{
    if (m_damaged)
        throw Error(damagedMessage(m_path, m_damage, true));
    if (m_readOnly)
        throw Error(readOnlyMessage(m_path));
}

// Opens the file; a read-only open of a file in write-ahead-log mode needs the
// shared-memory file beside it, which a read-only folder cannot hold. When the
// file has no log left over, it is then opened as unchanging, which needs
// nothing beside it.
static sqlite3 *openConnection(const QString &path, int flags, bool immutable, int *rc)
{
    sqlite3 *db = nullptr;
    QByteArray name = path.toUtf8();
    if (immutable) {
        name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                   .toString(QUrl::FullyEncoded)
                   .toUtf8() +
               "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    *rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    return db;
}

void Database::open(const QString &path, OpenMode mode, Access access)
{
    close();
    m_damaged = false;
    m_damage.clear();
    m_readOnly = false;
    const bool exists = QFileInfo::exists(path);
    if (!exists && mode == OpenMode::MustExist)
        throw Error(QStringLiteral("Could not find file '%1'.").arg(path));
    const bool readOnly =
        access == Access::ReadOnly || (access == Access::Auto && exists && !isWritable(path));
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (!exists && !readOnly)
        flags |= SQLITE_OPEN_CREATE;
    const QFileInfo log(path + QStringLiteral("-wal"));
    const bool mayBeImmutable = readOnly && (!log.exists() || log.size() == 0);
    for (bool immutable : {false, true}) {
        if (immutable && !mayBeImmutable)
            break;
        int rc = SQLITE_OK;
        sqlite3 *db = openConnection(path, flags, immutable, &rc);
        if (rc != SQLITE_OK) {
            const int sysErr = db ? sqlite3_system_errno(db) : 0;
            const QString msg =
                sysErr != 0 ? QString::fromLocal8Bit(std::strerror(sysErr))
                            : QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            sqlite3_close(db);
            if (!immutable && mayBeImmutable)
                continue;
            throw Error(
                QStringLiteral("Cannot open the database '%1': %2 (read failure).").arg(path, msg));
        }
        m_db = db;
        m_path = path;
        m_readOnly = readOnly;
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
            const bool damage = m_damaged;
            const int primary = sqlite3_errcode(m_db) & 0xff;
            close();
            if (!immutable && mayBeImmutable && !damage &&
                (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY))
                continue;
            if (damage)
                throw;
            throw Error(QStringLiteral("Cannot open the database '%1': %2").arg(path, e.message()));
        }
        break;
    }
    // Damage found by an earlier run stops writing until the store is repaired.
    const QString recorded = damageRecorded(path);
    if (!recorded.isEmpty()) {
        m_damaged = true;
        m_damage = recorded;
    }
    if (m_readOnly)
        return;
    // Write-ahead logging keeps readers and the writer apart.
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

void Database::close()
{
    if (m_db) {
        // Closing copies the log back into the file; a damaged file must not
        // be written, and the log stays beside it for the repair to read.
        if (m_damaged)
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_depth = 0;
    }
}

void Database::execute(const QString &sql)
{
    if (!m_db)
        throw Error(QStringLiteral("The database is not open (write failure)."));
    requireWritable();
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc, true, QString());
}

bool Database::tableExists(const QString &name)
{
    Statement st(*this,
                 QStringLiteral(
                     "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
    st.bind(1, name);
    return st.step();
}

QStringList Database::tableNames()
{
    QStringList names;
    Statement st(*this,
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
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

bool Database::engineInTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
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
    const int rc =
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &done);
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

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

// The engine does not always keep the system's reason for a failed write (a
// write cut short, a reason lost to a later call). Then the likely cause is
// looked up: a full file system, a file size limit reached, or else an
// input/output error.
static int likelyCause(const QString &path, int primary)
{
    const QFileInfo info(path);
    struct statvfs fs {
    };
    if (primary == SQLITE_FULL ||
        (::statvfs(QFile::encodeName(info.absolutePath()).constData(), &fs) == 0 &&
         quint64(fs.f_bavail) * fs.f_frsize < 1024 * 1024))
        return ENOSPC;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const QFileInfo log(path + QStringLiteral("-wal"));
        const qint64 largest = std::max(info.size(), log.exists() ? log.size() : 0);
        if (largest + 1024 * 1024 >= qint64(limit.rlim_cur))
            return EFBIG;
    }
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM)
        return EACCES;
    return EIO;
}

void Database::fail(int rc, bool writing, const QString &what) const
{
    const int primary = rc & 0xff;
    const QString engine = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        m_damaged = true;
        m_damage = engine;
        recordDamage(m_path, engine);
        throw Error(damagedMessage(m_path, engine, writing));
    }
    if (primary == SQLITE_READONLY && m_readOnly)
        throw Error(readOnlyMessage(m_path));
    const bool storage = primary == SQLITE_FULL || primary == SQLITE_IOERR ||
                         primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
                         primary == SQLITE_READONLY;
    if (storage) {
        // Say what the system said and about which file: "No space left on
        // device: /home/ann/mail/bfMail.mdb".
        const int sysErr = m_db ? sqlite3_system_errno(m_db) : 0;
        const QString reason = QString::fromLocal8Bit(
            std::strerror(sysErr != 0 ? sysErr : likelyCause(m_path, primary)));
        const bool failedWrite = writing || primary == SQLITE_FULL || primary == SQLITE_READONLY;
        throw Error(QStringLiteral("%1: %2 (%3)")
                        .arg(reason, QDir::toNativeSeparators(m_path),
                             failedWrite ? QStringLiteral("write failure")
                                         : QStringLiteral("read failure")));
    }
    QString msg = engine;
    if (!what.isEmpty())
        msg = what + QStringLiteral(": ") + msg;
    const bool io = primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
    if (writing)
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
