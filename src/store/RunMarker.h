#pragma once

#include <QString>

namespace bf
{

// The marker file beside the store ("bfMail.mdb.running") that says the
// program is running. It is made at start and removed when the program ends
// cleanly, so a marker found at start means the last run ended without
// closing (a crash, a power cut, a kill), and the store deserves a check.
class RunMarker
{
public:
    explicit RunMarker(const QString &storePath);
    ~RunMarker();
    RunMarker(const RunMarker &) = delete;
    RunMarker &operator=(const RunMarker &) = delete;

    static QString markerPath(const QString &storePath)
    {
        return storePath + QStringLiteral(".running");
    }

    // Makes the marker. Returns true when it was there already: the last run
    // did not end cleanly. A marker that cannot be made (a read-only folder)
    // is no error; it is then simply not there the next time.
    bool begin();
    // Removes the marker (a clean end). Also done by the destructor.
    void end();

    // The process id of another program running on the store, from its
    // marker; 0 when there is none (no marker, this process's own, or one
    // left by a process that is gone).
    static qint64 otherRun(const QString &storePath);

private:
    QString m_path;
    bool m_made = false;
};

} // namespace bf
