/*
 * Keeps a marker file holding this process's id beside the store: begin reports whether a marker
 * was already there and then rewrites it, end and the destructor remove it only if this object
 * wrote it, and otherRun reads a marker's id and tests whether that process still exists.
 */
#include "RunMarker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <signal.h>

namespace bf
{

RunMarker::RunMarker(const QString &storePath) : m_path(markerPath(storePath))
{
}

RunMarker::~RunMarker()
{
    end();
}

bool RunMarker::begin()
{
    const bool unclean = QFileInfo::exists(m_path);
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        m_made = file.flush();
    }
    return unclean;
}

void RunMarker::end()
{
    if (m_made)
        QFile::remove(m_path);
    m_made = false;
}

qint64 RunMarker::otherRun(const QString &storePath)
{
    QFile file(markerPath(storePath));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.readLine().trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
        return 0;
    // Signal 0 only tests the process; EPERM means it exists but belongs to another user, so it
    // still counts as running.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM ? pid : 0;
}

} // namespace bf
