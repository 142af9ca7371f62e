/*
 * Finds spell-check dictionary files and lists the languages they offer. folders() builds the
 * search order, list() collects language names from those folders, and find() walks the same order
 * to pick one language's file. Because find() takes the first folder that has a match, a folder
 * earlier in the list shadows later ones for the same language.
 */
#include "DictionaryLanguages.h"
#include "settings/ProgramFolder.h"

#include <QDir>
#include <QRegularExpression>

namespace bf
{

bool DictionaryLanguages::isDictionaryFile(const QString &fileName)
{
    // Each unescaped "." in the version part matches any one character, so "english.1-1-4.dic"
    // matches but a version with two-digit parts does not.
    static const QRegularExpression pattern(QStringLiteral("^.*\\..-.-.\\.dic$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch() &&
           !fileName.contains(QLatin1String(".user."), Qt::CaseInsensitive);
}

QStringList DictionaryLanguages::folders(const QString &programFolder)
{
    return folders(programFolder, ProgramFolder::dataFolders());
}

QStringList DictionaryLanguages::folders(const QString &programFolder,
                                         const QStringList &dataFolders)
{
    QStringList result{folder(programFolder)};
    // Paths are compared absolute and cleaned, so "x/." and "x" count as one folder, and a data
    // folder equal to the program folder is not added a second time.
    QStringList seen{QDir::cleanPath(QDir(programFolder).absolutePath())};
    for (const QString &data : dataFolders) {
        const QString clean = QDir::cleanPath(QDir(data).absolutePath());
        if (seen.contains(clean))
            continue;
        seen += clean;
        result += folder(data);
    }
    return result;
}

QStringList DictionaryLanguages::list(const QString &dictionaryFolder)
{
    QStringList languages;
    const QStringList files = QDir(dictionaryFolder).entryList(QDir::Files);
    for (const QString &f : files) {
        if (!isDictionaryFile(f))
            continue;
        // A name beginning with "." gives an empty language and is skipped.
        QString language = f.left(f.indexOf(QLatin1Char('.')));
        if (language.isEmpty())
            continue;
        language[0] = language[0].toUpper();
        if (!languages.contains(language))
            languages.append(language);
    }
    languages.sort();
    return languages;
}

QStringList DictionaryLanguages::list(const QStringList &dictionaryFolders)
{
    QStringList languages;
    for (const QString &folder : dictionaryFolders)
        for (const QString &language : list(folder))
            if (!languages.contains(language))
                languages += language;
    languages.sort();
    return languages;
}

QString DictionaryLanguages::find(const QStringList &dictionaryFolders, const QString &language)
{
    const QString wanted = language.trimmed().toLower();
    if (wanted.isEmpty())
        return QString();
    // language ".?-?-?.dic" in lower case; the last name in sort order is the
    // highest version.
    const QRegularExpression pattern(
        QStringLiteral("^%1\\..-.-.\\.dic$").arg(QRegularExpression::escape(wanted)));
    for (const QString &folder : dictionaryFolders) {
        const QDir dir(folder);
        QString chosen;
        for (const QString &f : dir.entryList(QDir::Files)) {
            const QString lower = f.toLower();
            if (!isDictionaryFile(f) || !pattern.match(lower).hasMatch())
                continue;
            // Names are compared in lower case, so "English.1-1-5.dic" wins over
            // "english.1-1-4.dic" whatever the case of either.
            if (chosen.isEmpty() || lower > chosen.toLower())
                chosen = f;
        }
        if (!chosen.isEmpty())
            return dir.filePath(chosen);
    }
    return QString();
}

} // namespace bf
