#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace bf
{

// Where the program keeps its store, settings file and attachments.
//
// An explicit folder (bfmail --dir DIR) is used as given. Otherwise the
// folder of the executable is used when it is writable, as a copied
// ("portable") program has always done; an installed program (under /usr or
// /opt) uses $XDG_DATA_HOME/brightfern-mail, by default
// ~/.local/share/brightfern-mail.
class ProgramFolder
{
public:
    using WritableCheck = std::function<bool(const QString &folder)>;

    struct Environment {
        QString executableFolder;
        QString xdgDataHome; // the value of XDG_DATA_HOME, possibly empty
        QString home;        // the user's home folder
        WritableCheck isWritable = &ProgramFolder::isWritableFolder;
    };

    // The folder to use by the rule above. Does not create it. An
    // XDG_DATA_HOME that is empty or not absolute is ignored, as the base
    // directory specification says.
    static QString choose(const QString &explicitFolder, const Environment &environment);

    // The environment of this process: the executable's folder, XDG_DATA_HOME
    // and HOME. Needs a QCoreApplication.
    static Environment current();

    // choose() on current(), then makes the folder when it is missing. On
    // failure returns false and says why in `error`.
    static bool prepare(const QString &explicitFolder, QString &folder, QString &error);

    // Whether a file can be made in `folder` (tried with a temporary file,
    // which is removed again); false for a folder that does not exist.
    static bool isWritableFolder(const QString &folder);

    // The folders that hold the read-only files shipped with the program
    // (help, tips, dictionaries): the executable's folder, then the installed
    // data folder ../share/brightfern-mail beside its bin folder.
    static QStringList dataFolders(const QString &executableFolder);
    // dataFolders() of this executable (empty without a QCoreApplication).
    static QStringList dataFolders();

    static QString folderName() { return QStringLiteral("brightfern-mail"); }

    // The lock file a running program holds in its program folder (a
    // QLockFile); bfmail-tool's commands that write take it too.
    static QString lockFileName() { return QStringLiteral(".bfmail.lock"); }
};

} // namespace bf
