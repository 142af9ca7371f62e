#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

// The spell-check dictionaries in the folder `dictionaries` beside the
// program. A dictionary file is named language "." version ".dic", the version
// being three characters separated by "-" (as in "english.1-1-4.dic"); files
// whose names hold ".user." are the user's own word lists, not dictionaries.
class DictionaryLanguages
{
public:
    static QString folder(const QString &programFolder)
    {
        return programFolder + QStringLiteral("/dictionaries/");
    }

    // The folder the dictionaries are read from: folder(programFolder) when
    // it holds a dictionary file, otherwise the first "dictionaries" folder
    // of ProgramFolder::dataFolders() (beside the executable, or installed)
    // that holds one, otherwise folder(programFolder).
    static QString shippedFolder(const QString &programFolder);

    // True when the file name has the form of a dictionary file.
    static bool isDictionaryFile(const QString &fileName);

    // The languages offered: for every dictionary file the part of its name
    // before the first ".", first letter in upper case, each once, sorted.
    // A missing folder gives an empty list.
    static QStringList list(const QString &dictionaryFolder);
};

} // namespace bf
