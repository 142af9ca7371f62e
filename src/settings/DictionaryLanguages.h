#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

// The spell-check dictionaries: those in the folder `dictionaries` of the
// program folder (the user's own) and those shipped with the program (the
// `dictionaries` folder beside the executable or in the installed data
// folder). A dictionary file is named language "." version ".dic", the version
// being three characters separated by "-" (as in "english.1-1-4.dic"); files
// whose names hold ".user." are the user's own word lists, not dictionaries.
class DictionaryLanguages
{
public:
    static QString folder(const QString &programFolder)
    {
        return programFolder + QStringLiteral("/dictionaries/");
    }

    // The folders dictionaries are read from, in the order they are
    // searched: folder(programFolder) first, then the "dictionaries" folder
    // of each data folder (ProgramFolder::dataFolders(), or the ones given),
    // each once. The user's own dictionaries add languages to the shipped
    // ones, and a language the user has a dictionary for is read from there.
    static QStringList folders(const QString &programFolder);
    static QStringList folders(const QString &programFolder, const QStringList &dataFolders);

    // True when the file name has the form of a dictionary file.
    static bool isDictionaryFile(const QString &fileName);

    // The languages offered: for every dictionary file the part of its name
    // before the first ".", first letter in upper case, each once, sorted.
    // A missing folder gives an empty list.
    static QStringList list(const QString &dictionaryFolder);
    // The languages of all the folders together, each once, sorted.
    static QStringList list(const QStringList &dictionaryFolders);

    // The dictionary file of a language (compared without case): the
    // last-sorting dictionary file of the language in the first folder that
    // has one. Empty when no folder has one.
    static QString find(const QStringList &dictionaryFolders, const QString &language);
};

} // namespace bf
