#pragma once

#include "store/Database.h"

#include <QString>

#include <sqlite3.h>

// Ways to make the store's writes fail, for tests of what a failed store
// leaves behind.
namespace StoreFaults
{

inline int &pendingFailures()
{
    static int n = 0;
    return n;
}

// Makes the next `count` inserts into `table` fail, as a write the disk
// refused would. The count lives outside the database, so a rolled-back
// transaction does not undo it.
inline void failNextInserts(bf::Database &db, const QString &table, int count)
{
    pendingFailures() = count;
    sqlite3_create_function(
        db.handle(), "bf_fault", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context *context, int, sqlite3_value **) {
            if (pendingFailures() > 0) {
                --pendingFailures();
                sqlite3_result_error(context, "simulated I/O error", -1);
                return;
            }
            sqlite3_result_int(context, 0);
        },
        nullptr, nullptr);
    db.execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS fault_%1 BEFORE INSERT ON main.%2 "
                              "BEGIN SELECT bf_fault(); END")
                   .arg(table, bf::Database::quoteIdentifier(table)));
}

// A disk that is full: the store may not grow by a single page more.
inline void fillDisk(bf::Database &db)
{
    // Inside a transaction (messages committed in groups) the log cannot be
    // checkpointed; the clamp holds all the same.
    if (!db.engineInTransaction())
        db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.execute(QStringLiteral("PRAGMA max_page_count = 1")); // clamps to the pages in use
}

inline void freeDisk(bf::Database &db)
{
    db.execute(QStringLiteral("PRAGMA max_page_count = 1073741823"));
}

} // namespace StoreFaults
