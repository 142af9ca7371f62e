#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace bf
{

// SQLite's own check of a store file, run on a read-only connection of its
// own, so it may run on another thread while the program works on the store.
class StoreCheck
{
public:
    enum class Depth {
        Quick, // the structure of every page (quick_check)
        Full,  // and every index against its table (integrity_check)
    };

    struct Result {
        bool completed = false; // false when cancelled
        QStringList problems;   // what the engine found; empty when the file is sound
        bool sound() const { return completed && problems.isEmpty(); }
    };

    // Checks the file at path. A file that cannot be read as a store at all
    // (not a database, a damaged first page) is reported as a problem. Setting
    // *cancel stops the check soon after, with completed false. Throws
    // bf::Error when the file cannot be opened (missing, no permission).
    static Result run(const QString &path, Depth depth, const std::atomic_bool *cancel = nullptr);
};

} // namespace bf
