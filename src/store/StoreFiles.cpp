/*
 * Small file helpers around the store path: naming a kept-aside copy, listing and removing the
 * engine's side files, testing for a non-empty log, and fsyncing a file or folder through POSIX
 * calls.
 */
#include "StoreFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace bf::StoreFiles
{

QString asideName(const QString &path, const QString &tag, const QDate &date)
{
    const QString base = path + QLatin1Char('.') + tag + QLatin1Char('-') +
                         date.toString(QStringLiteral("yyyy-MM-dd"));
    QString name = base;
    // A name counts as taken when it or its "-wal" companion exists, since the repair moves a kept
    // file's log beside it; the first retry appends "-2".
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal"));
         ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

QStringList engineFiles(const QString &path)
{
    return {path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
            path + QStringLiteral("-journal")};
}

void removeEngineFiles(const QString &path)
{
    for (const QString &f : engineFiles(path))
        QFile::remove(f);
}

bool hasLog(const QString &path)
{
    const QFileInfo log(path + QStringLiteral("-wal"));
    return log.exists() && log.size() > 0;
}

static bool syncPath(const QString &path, int flags)
{
    // O_CLOEXEC keeps the descriptor out of child processes; a failed open or fsync returns false.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolder(const QString &folder)
{
    // fsync on a directory descriptor makes its entries, such as a rename, durable.
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

bool syncFile(const QString &path)
{
    return syncPath(path, O_RDONLY);
}

} // namespace bf::StoreFiles
