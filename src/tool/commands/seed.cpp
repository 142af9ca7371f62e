// bfmail-tool seed DIR MAILBOX COUNT: adds COUNT synthetic messages to a
// mailbox, for benchmarks and trials. A missing folder or store is created.
#include "common/Error.h"
#include "store/MessageSeeder.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QDir>

using namespace bf;

static int seedCommand(const QStringList &args)
{
    if (args.size() != 3)
        return tool::usageError(QStringLiteral("seed"));
    bool ok = false;
    const int count = args[2].toInt(&ok);
    if (!ok || count < 0) {
        tool::writeErr(
            QStringLiteral("bfmail-tool seed: COUNT must be a whole number, 0 or more."));
        return 2;
    }
    if (!QDir().mkpath(args[0]))
        throw Error(QStringLiteral("Cannot create the folder \"%1\".").arg(args[0]));
    TDataForm data(args[0]);
    MessageSeeder::seed(data, args[1], count);
    tool::writeOut(QStringLiteral("Added %1 messages to %2.\n").arg(count).arg(args[1]));
    return 0;
}

BF_TOOL_COMMAND("seed", "DIR MAILBOX COUNT", seedCommand);
