/*
 * Finds a help or tips file by trying candidate paths in order (program folder, each data folder,
 * the built-in resource) and returning the first one that exists as a file.
 */
#include "HelpFile.h"
#include "settings/ProgramFolder.h"

#include <QFileInfo>

namespace bf
{

QString HelpFile::locate(const QString &programFolder, const QString &name)
{
    const QString beside = programFolder + QLatin1Char('/') + name;
    if (QFileInfo(beside).isFile())
        return beside;
    for (const QString &folder : ProgramFolder::dataFolders()) {
        const QString shipped = folder + QLatin1Char('/') + name;
        if (QFileInfo(shipped).isFile())
            return shipped;
    }
    const QString inside = builtIn(name);
    if (QFileInfo(inside).isFile())
        return inside;
    // When no candidate is found, the program-folder path is returned even though no file is
    // there.
    return beside;
}

QString HelpFile::path(const QString &programFolder)
{
    return locate(programFolder, fileName());
}

QString HelpFile::tipsPath(const QString &programFolder)
{
    return locate(programFolder, tipsFileName());
}

} // namespace bf
