#include "DictionaryLanguages.h"
#include "settings/ProgramFolder.h"

#include <QDir>
#include <QRegularExpression>

namespace bf
{

bool DictionaryLanguages::isDictionaryFile(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^.*\\..-.-.\\.dic$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch() &&
           !fileName.contains(QLatin1String(".user."), Qt::CaseInsensitive);
}

QString DictionaryLanguages::shippedFolder(const QString &programFolder)
{
    const QString own = folder(programFolder);
    QStringList candidates{own};
    for (const QString &data : ProgramFolder::dataFolders())
        candidates += folder(data);
    for (const QString &candidate : candidates) {
        const QStringList files = QDir(candidate).entryList(QDir::Files);
        for (const QString &f : files)
            if (isDictionaryFile(f))
                return candidate;
    }
    return own;
}

QStringList DictionaryLanguages::list(const QString &dictionaryFolder)
{
    QStringList languages;
    const QStringList files = QDir(dictionaryFolder).entryList(QDir::Files);
    for (const QString &f : files) {
        if (!isDictionaryFile(f))
            continue;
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

} // namespace bf
