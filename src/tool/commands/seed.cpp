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
    tool::CommandLine line(QStringLiteral("seed"),
                           QStringLiteral("Adds COUNT synthetic messages to MAILBOX of the program "
                                          "folder DIR; a missing folder or store is created."));
    if (const std::optional<int> rc = line.parse(args, 3, 3))
        return *rc;
    const QStringList positional = line.positional();
    bool ok = false;
    // The count must parse as an int and be at least 0. "0" is accepted, so the folder and store
    // are still created and nothing is added.
    const int count = positional[2].toInt(&ok);
    if (!ok || count < 0)
        return line.usageError(QStringLiteral("COUNT must be a whole number, 0 or more."));
    // mkpath also succeeds when the folder already exists, so only a failure to create it is an
    // error.
    if (!QDir().mkpath(positional[0]))
        throw Error(QStringLiteral("Cannot create the folder \"%1\".").arg(positional[0]));
    TDataForm data(positional[0]);
    MessageSeeder::seed(data, positional[1], count);
    // The count is printed as given, after seed returns without throwing.
    tool::writeOut(QStringLiteral("Added %1 messages to %2.\n").arg(count).arg(positional[1]));
    return 0;
}

BF_TOOL_COMMAND("seed", "DIR MAILBOX COUNT", seedCommand);
