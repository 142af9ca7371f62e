/*
 * Runs SQLite's quick or full check on a separate read-only connection and collects every result
 * line other than "ok" as a problem; a cancel flag, polled through a progress handler, can
 * interrupt it.
 */
#include "StoreCheck.h"

#include "common/Error.h"
#include "store/Database.h"

#include <sqlite3.h>

namespace bf
{

// Progress handler: a nonzero return makes SQLite abort the running statement, which then surfaces
// as an Error from step.
static int cancelled(void *flag)
{
    return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0;
}

StoreCheck::Result StoreCheck::run(const QString &path, Depth depth, const std::atomic_bool *cancel)
{
    Result result;
    Database db;
    try {
        db.open(path, Database::OpenMode::MustExist, Database::Access::ReadOnly);
    } catch (const Error &e) {
        // Only an open refused because the file is damaged becomes a finding; any other open
        // failure propagates to the caller.
        if (!db.damaged())
            throw;
        result.completed = true;
        result.problems.append(e.message());
        return result;
    }
    if (cancel)
        sqlite3_progress_handler(db.handle(), 1000, cancelled,
                                 const_cast<std::atomic_bool *>(cancel));
    try {
        Statement st(db, depth == Depth::Quick ? QStringLiteral("PRAGMA quick_check")
                                               : QStringLiteral("PRAGMA integrity_check"));
        while (st.step()) {
            const QString line = st.text(0);
            if (line != QLatin1String("ok"))
                result.problems.append(line);
        }
        result.completed = true;
    } catch (const Error &e) {
        // An interrupt caused by cancel returns with completed still false; any other failure
        // during the check is recorded as a problem.
        if (cancel && cancel->load())
            return result;
        result.completed = true;
        result.problems.append(e.message());
    }
    return result;
}

} // namespace bf
