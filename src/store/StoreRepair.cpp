/*
 * Builds a new store under a ".repairing" name beside the damaged one, copies each table into it
 * through TableCopier, checks it, and then swaps the files. TableCopier reads rows in key order;
 * when a read fails it probes for the next key, salvages that row column by column if its key is
 * readable, and otherwise searches forward past the damage. All counts go into a TableResult that
 * the caller owns and TableCopier holds by reference. run refuses early when the store is missing,
 * read-only or in use, and it touches the damaged file only after the new one has passed its check
 * and been synced.
 */
#include "StoreRepair.h"

#include "common/Error.h"
#include "store/Database.h"
#include "store/RunMarker.h"
#include "store/StoreFiles.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace bf
{

namespace
{

// Copying starts at the smallest key so that negative keys are read too.
constexpr qint64 MinKey = std::numeric_limits<qint64>::min();
constexpr qint64 MaxKey = std::numeric_limits<qint64>::max();

struct Column {
    QString name;
    bool key = false; // the INTEGER PRIMARY KEY, which is the row's key itself
};

// Columns come back in table order; key is true only for a column with pk 1 declared exactly
// INTEGER.
QList<Column> columnsOf(Database &db, const QString &table)
{
    QList<Column> columns;
    Statement st(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1)"));
    st.bind(1, table);
    while (st.step())
        columns.append(
            {st.text(0), st.integer(2) == 1 && st.text(1).compare(QLatin1String("INTEGER"),
                                                                  Qt::CaseInsensitive) == 0});
    return columns;
}

// Copies the rows of one table that can be read, skipping damaged pages.
class TableCopier
{
public:
    // Keys are copied explicitly as ?1 and the columns follow as ?2 onward, so the new store keeps
    // the old keys, which lost-row counting depends on. For columns a and b this builds "INSERT
    // INTO t (rowid,a,b) VALUES (?1,?2,?3)".
    TableCopier(Database &src, Database &dst, const QString &table, const QList<Column> &columns,
                StoreRepair::TableResult &result, const std::function<void()> &tick)
        : m_src(src), m_dst(dst), m_table(Database::quoteIdentifier(table)), m_columns(columns),
          m_result(result), m_tick(tick)
    {
        QStringList names;
        QStringList marks{QStringLiteral("?1")};
        for (const Column &c : columns) {
            names.append(Database::quoteIdentifier(c.name));
            marks.append(QLatin1Char('?') + QString::number(marks.size() + 1));
        }
        m_columnList = names.join(QLatin1Char(','));
        m_insert = std::make_unique<Statement>(
            dst, QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (rowid") +
                     (names.isEmpty() ? QString() : QLatin1Char(',') + m_columnList) +
                     QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                     QLatin1Char(')'));
    }

    // Each pass copies until a read fails, then probes from the failing key: 0 means nothing is
    // left, 1 means that key is readable but its row is not, so it is salvaged, and -1 means the
    // path to it is damaged and skipDamage jumps past it.
    void run()
    {
        qint64 next = MinKey;
        for (;;) {
            if (copyFrom(next, &next))
                return;
            // The read stopped on something damaged: the row at the next key,
            // or the page that holds the next keys.
            qint64 row = 0;
            const int found = probe(next, &row);
            if (found == 0)
                return;
            if (found == 1) {
                salvage(row);
                // Stops at the largest key because row + 1 would overflow.
                if (row == MaxKey)
                    return;
                next = row + 1;
                continue;
            }
            if (!skipDamage(next, &next))
                return;
        }
    }

private:
    // Reads rows in key order from key on, copying each. True when the table
    // was read to its end; false when a read failed, with *next the key to go
    // on from.
    bool copyFrom(qint64 key, qint64 *next)
    {
        // Preparing can itself fail on a damaged schema or root page; that is treated like a
        // failed read at key.
        std::unique_ptr<Statement> st;
        try {
            st = std::make_unique<Statement>(
                m_src, QStringLiteral("SELECT rowid") +
                           (m_columns.isEmpty() ? QString() : QLatin1Char(',') + m_columnList) +
                           QStringLiteral(" FROM ") + m_table +
                           QStringLiteral(" WHERE rowid >= ?1 ORDER BY rowid"));
            st->bind(1, key);
        } catch (const Error &) {
            *next = key;
            return false;
        }
        for (;;) {
            bool row = false;
            try {
                // After a failed step, key is one past the last copied row, so the caller resumes
                // exactly there. Errors from the insert into the new store are not caught here;
                // they end the whole repair.
                row = st->step();
            } catch (const Error &) {
                *next = key;
                return false;
            }
            if (!row)
                return true;
            const qint64 id = st->integer(0);
            m_insert->bind(1, id);
            for (int i = 0; i < m_columns.size(); ++i)
                m_insert->bind(i + 2, st->value(i + 1));
            m_insert->exec();
            saved(id);
            if (id == MaxKey)
                return true;
            key = id + 1;
        }
    }

    // The first key at or after key: 1 with *row set, 0 when there is none,
    // -1 when the way there is damaged.
    int probe(qint64 key, qint64 *row)
    {
        // Any error while preparing or stepping means the way to key is damaged, which is reported
        // as -1 rather than thrown.
        try {
            Statement st(m_src, QStringLiteral("SELECT rowid FROM ") + m_table +
                                    QStringLiteral(" WHERE rowid >= ?1 ORDER BY rowid LIMIT 1"));
            st.bind(1, key);
            if (!st.step())
                return 0;
            *row = st.integer(0);
            return 1;
        } catch (const Error &) {
            return -1;
        }
    }

    // Keys from key on lead to a damaged page. Finds the first key after it
    // that can be reached again (doubling the step, then halving back), and
    // counts the keys passed over as lost. False when nothing after it can be
    // reached: the rest of the table is lost.
    bool skipDamage(qint64 key, qint64 *next)
    {
        // Galloping search: for example, with failed at 100, probes go to 101, 103, 107 and so on,
        // each probe that fails becoming the new failed key. room caps each jump at the largest
        // key, and the step stops doubling past 2^61.
        qint64 failed = key;
        qint64 reached = 0;
        bool found = false;
        quint64 step = 1;
        for (;;) {
            const quint64 room = quint64(MaxKey) - quint64(failed);
            if (room == 0)
                break;
            const qint64 k = qint64(quint64(failed) + std::min(step, room));
            qint64 row = 0;
            if (probe(k, &row) >= 0) {
                reached = k;
                found = true;
                break;
            }
            failed = k;
            step = step > (quint64(1) << 61) ? step : step * 2;
        }
        qint64 row = 0;
        if (found) {
            // Bisects between the last unreachable and the first reachable key until they are
            // adjacent. For example, failed 103 and reached 107 probe 105 (reachable) and then 104
            // (unreachable), leaving 105 as the first reachable key.
            while (quint64(reached) - quint64(failed) > 1) {
                const qint64 mid =
                    qint64(quint64(failed) + (quint64(reached) - quint64(failed)) / 2);
                if (probe(mid, &row) >= 0)
                    reached = mid;
                else
                    failed = mid;
            }
            // A reachable key with no row at or after it means the table ends inside the damage,
            // which is treated as a lost tail.
            found = probe(reached, &row) == 1;
        }
        if (!found) {
            m_result.tailLost = true;
            m_result.lastSaved = m_haveLast ? m_last : 0;
            return false;
        }
        // The keys from one past the last saved row up to the found row count as lost; with
        // nothing saved yet, counting starts at 1. For example, last saved 99 and found row 130
        // add 30 lost. m_last becomes 129 so that these keys are not counted again.
        const qint64 first = m_haveLast ? m_last + 1 : 1;
        if (row > first)
            m_result.lost += row - first;
        m_last = row - 1;
        m_haveLast = true;
        *next = row;
        return true;
    }

    // The row's key can be read but the row cannot: keeps the columns that
    // can still be read, one by one.
    void salvage(qint64 id)
    {
        // Each column is read by its own query, so one unreadable column does not cost the others;
        // failures are skipped silently.
        QStringList names;
        QList<QVariant> values;
        bool content = false;
        for (const Column &c : m_columns) {
            try {
                Statement st(m_src, QStringLiteral("SELECT ") + Database::quoteIdentifier(c.name) +
                                        QStringLiteral(" FROM ") + m_table +
                                        QStringLiteral(" WHERE rowid = ?1"));
                st.bind(1, id);
                if (!st.step())
                    continue;
                names.append(Database::quoteIdentifier(c.name));
                values.append(st.value(0));
                content = content || !c.key;
            } catch (const Error &) {
            }
        }
        // Only the key column being readable leaves nothing worth keeping, so the row counts as
        // lost, and m_last moves to it so that a later skip does not count it twice.
        if (!content) {
            ++m_result.lost;
            m_last = id;
            m_haveLast = true;
            return;
        }
        QStringList marks{QStringLiteral("?1")};
        for (int i = 0; i < names.size(); ++i)
            marks.append(QLatin1Char('?') + QString::number(i + 2));
        // Columns left out of the insert take the new table's defaults. Every row that goes
        // through this path counts as incomplete, even when each of its columns could be read.
        Statement insert(m_dst, QStringLiteral("INSERT INTO ") + m_table +
                                    QStringLiteral(" (rowid,") + names.join(QLatin1Char(',')) +
                                    QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                                    QLatin1Char(')'));
        insert.bind(1, id);
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i + 2, values[i]);
        insert.exec();
        ++m_result.incomplete;
        saved(id);
    }

    // Reports progress once for every 256 rows saved in this table.
    void saved(qint64 id)
    {
        ++m_result.saved;
        m_last = id;
        m_haveLast = true;
        if (m_result.saved % 256 == 0 && m_tick)
            m_tick();
    }

    Database &m_src;
    Database &m_dst;
    QString m_table;
    QList<Column> m_columns;
    QString m_columnList;
    StoreRepair::TableResult &m_result;
    // Held by reference: the function passed in must outlive the copier, as run's local tick does.
    const std::function<void()> &m_tick;
    // Prepared once in the constructor and rebound for every row that copyFrom copies.
    std::unique_ptr<Statement> m_insert;
    qint64 m_last = 0;
    bool m_haveLast = false;
};

// A table statement from the damaged file is run again only when it is one
// plain CREATE TABLE statement.
bool isCreateTable(const QString &sql)
{
    // Rejecting any ';' means exactly one statement runs, and it has to start with CREATE TABLE.
    const QString s = sql.trimmed();
    return s.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive) &&
           !s.contains(QLatin1Char(';'));
}

} // namespace

// For example, 291 saved with 2 incomplete, 9 lost and a lost tail after 400 reads "InMBX: 291
// rows saved (2 incomplete), 9 rows lost, and every row after 400".
QString StoreRepair::TableResult::line() const
{
    if (unreadable)
        return QStringLiteral("%1: nothing could be read").arg(table);
    const auto rows = [](qint64 n) {
        return QString::number(n) + (n == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
    };
    QString text = QStringLiteral("%1: %2 saved").arg(table, rows(saved));
    if (incomplete > 0)
        text += QStringLiteral(" (%1 incomplete)").arg(incomplete);
    text += QStringLiteral(", %1 lost").arg(rows(lost));
    if (tailLost)
        text += QStringLiteral(", and every row after %1").arg(lastSaved);
    return text;
}

// Sums over every table, including unreadable ones, which add nothing.
qint64 StoreRepair::Report::saved() const
{
    qint64 n = 0;
    for (const TableResult &t : tables)
        n += t.saved;
    return n;
}

qint64 StoreRepair::Report::lost() const
{
    qint64 n = 0;
    for (const TableResult &t : tables)
        n += t.lost;
    return n;
}

// The date used in the aside name is taken here; setDate can replace it before run.
StoreRepair::StoreRepair(const QString &programFolder)
    : m_folder(programFolder), m_date(QDate::currentDate())
{
}

QString StoreRepair::buildPath() const
{
    return QDir(m_folder).filePath(TDataForm::databaseFileName() + QStringLiteral(".repairing"));
}

StoreRepair::Report StoreRepair::run()
{
    const QString path = QDir(m_folder).filePath(TDataForm::databaseFileName());
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("There is no message store in \"%1\".").arg(m_folder));
    if (!Database::isWritable(path))
        throw Error(QStringLiteral("The message store cannot be repaired where it is, since it is "
                                   "read-only: %1. Copy the folder to a place that can be written "
                                   "and repair the copy.")
                        .arg(shown));

    // A live process on the same store would keep writing to the file being replaced, so the
    // repair refuses to start.
    if (const qint64 pid = RunMarker::otherRun(path))
        throw Error(
            QStringLiteral("The program is running on this message store (process %1). Close "
                           "it before the repair, or choose \"Repair message store..\" in "
                           "its File menu.")
                .arg(pid));

    const QString build = buildPath();
    auto removeBuild = [&build] {
        QFile::remove(build);
        StoreFiles::removeEngineFiles(build);
    };
    // Clears what an earlier interrupted repair left behind, so that CreateIfMissing starts from
    // an empty file.
    removeBuild();

    Report report;
    Database src;
    // An unreadable source does not abort: the new store is still built, and every table is
    // reported unreadable.
    bool readable = true;
    try {
        src.open(path, Database::OpenMode::MustExist, Database::Access::ReadOnly);
    } catch (const Error &) {
        readable = false;
    }

    // The tables to copy: the fixed ones and whatever else the file lists.
    const QStringList fixed = TDataForm::fixedTables();
    QStringList tables = fixed;
    QStringList extraSql;
    // Names are compared case-insensitively, so fixed tables are not listed twice; extraSql lines
    // up with tables from index fixed.size(). The ESCAPE makes '_' literal, so only sqlite_
    // internal tables are skipped.
    if (readable) {
        try {
            Statement st(
                src, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
            while (st.step()) {
                const QString name = st.text(0);
                bool known = false;
                for (const QString &t : std::as_const(tables))
                    known = known || t.compare(name, Qt::CaseInsensitive) == 0;
                if (known)
                    continue;
                tables.append(name);
                extraSql.append(st.text(1));
            }
        } catch (const Error &) {
            readable = false;
        }
    }

    try {
        Database dst;
        dst.open(build, Database::OpenMode::CreateIfMissing, Database::Access::ReadWrite);
        // The DELETE journal with FULL sync leaves the new store as a single durable file by the
        // time it is renamed.
        dst.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        dst.execute(QStringLiteral("PRAGMA synchronous=FULL"));
        TDataForm::createSchema(dst);
        // All the copying happens in one transaction; an error before commit leaves nothing
        // committed, and the build file is removed anyway.
        Transaction transaction(dst);
        for (int i = int(fixed.size()); i < tables.size(); ++i) {
            const QString &name = tables[i];
            const QString &sql = extraSql[i - fixed.size()];
            // Tables whose names end in "MBX" get the mailbox columns rather than their stored
            // statement; any other table whose statement fails isCreateTable is not created and is
            // later reported unreadable.
            if (name.endsWith(QLatin1String("MBX"), Qt::CaseInsensitive))
                dst.execute(QStringLiteral("CREATE TABLE ") + Database::quoteIdentifier(name) +
                            TDataForm::mailboxColumns());
            else if (isCreateTable(sql))
                dst.execute(sql);
        }
        for (int i = 0; i < tables.size(); ++i) {
            const QString &name = tables[i];
            TableResult result;
            result.table = name;
            // Captures i and name by reference, so each call reports the current table;
            // TableCopier calls it every 256 rows.
            const std::function<void()> tick = [&] {
                if (m_progress)
                    m_progress(i, int(tables.size()), name);
            };
            tick();
            QList<Column> srcColumns;
            try {
                // Throwing an empty Error sends a missing table, or a failing lookup on the
                // damaged file, to the unreadable branch.
                if (!readable || !dst.tableExists(name) || !src.tableExists(name))
                    throw Error(QString());
                srcColumns = columnsOf(src, name);
            } catch (const Error &) {
                result.unreadable = true;
                report.tables.append(result);
                continue;
            }
            // Copies only columns present in both stores, in the new table's order and with its
            // key flags; columns that exist only in the new table get their defaults.
            QList<Column> columns;
            for (const Column &c : columnsOf(dst, name)) {
                for (const Column &s : std::as_const(srcColumns))
                    if (s.name.compare(c.name, Qt::CaseInsensitive) == 0)
                        columns.append(c);
            }
            TableCopier(src, dst, name, columns, result, tick).run();
            report.tables.append(result);
        }
        transaction.commit();

        // The check runs on committed data, so a problem it reports aborts the repair before the
        // damaged file is touched.
        Statement check(dst, QStringLiteral("PRAGMA integrity_check"));
        QStringList problems;
        while (check.step())
            if (check.text(0) != QLatin1String("ok"))
                problems.append(check.text(0));
        if (!problems.isEmpty())
            throw Error(QStringLiteral("The repaired store did not pass its check: %1")
                            .arg(problems.join(QStringLiteral("; "))));
        dst.close();
    } catch (const Error &e) {
        // Any Error, including a failed insert, ends here: the build is removed and the damaged
        // store has not been touched.
        src.close();
        removeBuild();
        throw Error(
            QStringLiteral("The message store could not be repaired: %1 The damaged store %2 "
                           "is unchanged.")
                .arg(e.message(), shown));
    }
    src.close();
    // The read-only reader may have left its shared-memory file; it goes with
    // the old file below.
    if (!StoreFiles::syncFile(build)) {
        removeBuild();
        throw Error(QStringLiteral("%1: %2 (write failure)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)), build));
    }

    // Keep the damaged file under its new name (a second name for the same
    // file), with its log and journal, then put the new store in its place in
    // one rename: at every moment bfMail.mdb is either the old or the new
    // store.
    const QString kept = StoreFiles::asideName(path, QStringLiteral("damaged"), m_date);
    // A hard link gives the damaged file a second name without copying it; where linking fails, a
    // copy is made instead. If both fail, nothing has changed yet.
    const QByteArray pathName = QFile::encodeName(path);
    const QByteArray keptName = QFile::encodeName(kept);
    if (::link(pathName.constData(), keptName.constData()) != 0 && !QFile::copy(path, kept)) {
        removeBuild();
        throw Error(
            QStringLiteral("Cannot keep the damaged store as %1 (write failure); it is unchanged.")
                .arg(QDir::toNativeSeparators(kept)));
    }
    QStringList moved;
    // Empty logs are deleted; non-empty ones move beside the kept name, so the kept file stays
    // together with its log. moved records them so they can be put back.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        const QFileInfo info(path + suffix);
        if (info.exists() && info.size() == 0) {
            QFile::remove(info.filePath()); // holds nothing
        } else if (info.exists()) {
            if (::rename(QFile::encodeName(path + suffix).constData(),
                         QFile::encodeName(kept + suffix).constData()) == 0)
                moved.append(suffix);
        }
    }
    // The shared-memory file belonged to the old file's connections and must not be attached to
    // the new store.
    QFile::remove(path + QStringLiteral("-shm"));
    // rename replaces path in a single step. errno is read right away because the cleanup calls
    // below may change it, and the undo puts moved logs back and drops the kept name while path
    // still holds the original.
    if (::rename(QFile::encodeName(build).constData(), pathName.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        for (const QString &suffix : std::as_const(moved))
            ::rename(QFile::encodeName(kept + suffix).constData(),
                     QFile::encodeName(path + suffix).constData());
        QFile::remove(kept);
        removeBuild();
        throw Error(QStringLiteral("%1: %2 (write failure). The damaged store is unchanged.")
                        .arg(reason, shown));
    }
    Database::clearDamage(path);
    // Makes the renames durable; its result is not checked.
    StoreFiles::syncFolder(m_folder);
    report.damagedCopy = kept;
    return report;
}

} // namespace bf
