// bfmail-tool: a command-line front end on the same core as the program, for
// scripting, trials and benchmarks.
#include "ToolCommand.h"
#include "common/Error.h"
#include "settings/ProgramFolder.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

using namespace bf::tool;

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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bfmail-tool"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || (args.first() == QLatin1String("help") && args.size() == 1)
        || args.first() == QLatin1String("--help")) {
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
