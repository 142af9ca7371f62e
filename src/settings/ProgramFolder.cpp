/*
 * Picks and prepares the folder the program keeps its data in, and names the folders that shipped
 * files are read from. choose() depends only on its arguments and the writable check they carry.
 * current() gathers the real process state, and prepare() combines the two before creating the
 * folder.
 */
#include "settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace bf
{

QString ProgramFolder::choose(const QString &explicitFolder, const Environment &environment)
{
    // A relative explicit folder is resolved against the current directory, so "--dir data" run
    // from /tmp gives /tmp/data.
    if (!explicitFolder.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(explicitFolder));
    // An empty isWritable function counts as not writable, and the XDG fallback below is used.
    if (!environment.executableFolder.isEmpty() && environment.isWritable &&
        environment.isWritable(environment.executableFolder))
        return QDir::cleanPath(environment.executableFolder);
    QString base = environment.xdgDataHome;
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = environment.home + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QLatin1Char('/') + folderName());
}

ProgramFolder::Environment ProgramFolder::current()
{
    Environment e;
    if (QCoreApplication::instance())
        e.executableFolder = QCoreApplication::applicationDirPath();
    e.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // HOME falls back to QDir::homePath() only when the variable is unset; a HOME set to empty
    // stays empty.
    e.home = qEnvironmentVariable("HOME", QDir::homePath());
    return e;
}

bool ProgramFolder::prepare(const QString &explicitFolder, QString &folder, QString &error)
{
    folder = choose(explicitFolder, current());
    if (QFileInfo(folder).isDir())
        return true;
    if (QFileInfo::exists(folder)) {
        error = QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The folder \"%1\" could not be created.")
                    .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    return true;
}

bool ProgramFolder::isWritableFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The XXXXXX is replaced with random characters, so probes from two processes in the same
    // folder do not clash.
    QTemporaryFile probe(folder + QStringLiteral("/.bfmail-write-XXXXXX"));
    return probe.open(); // removed when probe goes
}

QStringList ProgramFolder::dataFolders(const QString &executableFolder)
{
    if (executableFolder.isEmpty())
        return {};
    // An executable in /opt/app/bin gives /opt/app/bin and /opt/app/share/brightfern-mail.
    return {QDir::cleanPath(executableFolder),
            QDir::cleanPath(executableFolder + QStringLiteral("/../share/") + folderName())};
}

QStringList ProgramFolder::dataFolders()
{
    if (!QCoreApplication::instance())
        return {};
    return dataFolders(QCoreApplication::applicationDirPath());
}

} // namespace bf
