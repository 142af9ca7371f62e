#pragma once

#include <QString>

namespace bf
{

// The program's help and tips files. The help is one HTML file with one
// anchor per topic identifier (<a name="HID_ACCOUNTOPT">); a topic is opened
// by showing the file at its anchor.
//
// Both files are built into the program, so that an executable copied on its
// own still has them; a file of the same name in the program folder, beside
// the executable or in the installed data folder (in that order) takes
// precedence, so that they can be changed without building again.
class HelpFile
{
public:
    static QString fileName() { return QStringLiteral("bfmail-help.html"); }
    static QString tipsFileName() { return QStringLiteral("tips.txt"); }

    // Where the help file is read from: the program folder or a data folder
    // (ProgramFolder::dataFolders()) when it is there, otherwise the built-in copy (a ":/" resource path). Without
    // either, the path beside the executable, so that the missing file is
    // named where it is looked for.
    static QString path(const QString &programFolder);
    // The same for the tips file.
    static QString tipsPath(const QString &programFolder);

    // A file beside the executable, or the built-in file of that name, by the
    // rule above.
    static QString locate(const QString &programFolder, const QString &name);
    // The resource path of a built-in file.
    static QString builtIn(const QString &name)
    {
        return QStringLiteral(":/assistance/") + name;
    }
};

} // namespace bf
