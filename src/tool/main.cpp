// bfmail-tool: a command-line front end on the same core as the program, for
// scripting, trials and benchmarks.
#include "ToolCommand.h"
#include "common/Error.h"
#include "common/MemoryArenas.h"
#include "settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>

#include <memory>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace bf::tool;

// The commands that change the store or the settings file: they do not run
// while the program (or another such command) works on the same folder.
static bool writesProgramFolder(const QString &name, const QStringList &args)
{
    static const QStringList writing = {QStringLiteral("account"), QStringLiteral("fetch"),
                                        QStringLiteral("import"),  QStringLiteral("mailbox"),
                                        QStringLiteral("repair"),  QStringLiteral("save"),
                                        QStringLiteral("seed"),    QStringLiteral("send"),
                                        QStringLiteral("restore"), QStringLiteral("contacts")};
    if (!writing.contains(name))
        return false;
    // "DIR list" and "DIR export FILE" of account, mailbox and contacts read.
    QStringList positional;
    for (const QString &a : args)
        if (!a.startsWith(QLatin1Char('-')))
            positional += a;
    const QString verb = positional.value(1);
    if (verb == QLatin1String("list") || verb == QLatin1String("export"))
        return false;
    return !args.contains(QLatin1String("--help")) && !args.contains(QLatin1String("-h"));
}

// The program folder: the first argument that is not an option.
static QString folderArgument(const QStringList &args)
{
    for (const QString &a : args)
        if (!a.startsWith(QLatin1Char('-')))
            return a;
    return QString();
}

static int help()
{
    QList<ToolCommand> list = commands();
    std::sort(list.begin(), list.end(),
              [](const ToolCommand &a, const ToolCommand &b) { return a.name < b.name; });
    QString text = QStringLiteral("usage: bfmail-tool COMMAND ARGS...\n\ncommands:\n");
    for (const ToolCommand &c : list)
        text += QStringLiteral("  %1 %2\n").arg(c.name, c.usage);
    // Every command names its folder; this is the one the program itself
    // would use when started from beside this tool without --dir.
    text += QStringLiteral("\nprogram folder: %1\n")
                .arg(bf::ProgramFolder::choose(QString(), bf::ProgramFolder::current()));
    writeOut(text);
    return 0;
}

int main(int argc, char **argv)
{
    bf::shareOneMemoryArena();
    bf::giveLargeBlocksBack();
    // Laying out pages needs fonts, so "print" runs as a GUI application,
    // without a window system unless one is asked for.
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1 && qstrcmp(argv[1], "print") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("bfmail-tool"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || (args.first() == QLatin1String("help") && args.size() == 1) ||
        args.first() == QLatin1String("--help")) {
        return args.isEmpty() ? (help(), 2) : help();
    }
    // "help COMMAND" is "COMMAND --help".
    if (args.size() == 2 && args.first() == QLatin1String("help"))
        args = QStringList{args.at(1), QStringLiteral("--help")};
    const QString name = args.takeFirst();
    for (const ToolCommand &c : commands()) {
        if (c.name != name)
            continue;
        try {
            std::optional<QLockFile> lock;
            if (writesProgramFolder(name, args)) {
                const QString folder = folderArgument(args);
                if (QFileInfo(folder).isDir()) {
                    lock.emplace(QDir(folder).filePath(bf::ProgramFolder::lockFileName()));
                    lock->setStaleLockTime(0);
                    // Another command of this tool may be about to finish;
                    // the program itself holds the lock as long as it runs.
                    if (!lock->tryLock(3000) && lock->error() == QLockFile::LockFailedError)
                        throw bf::Error(
                            QStringLiteral("Brightfern mail is busy with the folder \"%1\" "
                                           "(the program is running on it); the command was not "
                                           "run. Close the program and try again.")
                                .arg(folder));
                }
            }
            const int rc = c.run(args);
            std::fflush(stdout);
            return rc;
        } catch (const bf::Error &e) {
            std::fflush(stdout);
            writeErr(e.message());
            return 1;
        }
    }
    writeErr(QStringLiteral("bfmail-tool: unknown command \"%1\"").arg(name));
    return 2;
}
