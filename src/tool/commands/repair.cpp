// bfmail-tool repair DIR and check DIR: the health of a program folder's store.
#include "common/Error.h"
#include "store/Database.h"
#include "store/StoreCheck.h"
#include "store/StoreRepair.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>

using namespace bf;

namespace
{

QString storePath(const QString &folder)
{
    const QString path = QDir(folder).filePath(TDataForm::databaseFileName());
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("There is no message store in \"%1\".").arg(folder));
    return path;
}

// Runs the full check of the store and prints "ok", or each problem found on
// a line of its own. Exit status 0 when the store is sound, 1 otherwise.
int check(const QStringList &args)
{
    if (args.size() != 1)
        return tool::usageError(QStringLiteral("check"));
    const QString path = storePath(args.at(0));
    const StoreCheck::Result result = StoreCheck::run(path, StoreCheck::Depth::Full);
    if (result.sound()) {
        // Sound after all: writing may go on.
        Database::clearDamage(path);
        tool::writeOut(QStringLiteral("ok\n"));
        return 0;
    }
    QString out;
    for (const QString &problem : result.problems)
        out += problem + QLatin1Char('\n');
    Database::recordDamage(path, result.problems.first());
    tool::writeOut(out);
    tool::writeErr(QStringLiteral("The message store is damaged: %1. To repair it, run: %2")
                       .arg(QDir::toNativeSeparators(path), Database::repairCommand(args.at(0))));
    return 1;
}

// Copies every readable row into a new store that replaces the damaged one,
// and prints per table the rows saved and lost, then where the damaged file
// was kept. Exit status 0 when the store was repaired (whatever was lost is
// in the lines printed), 1 with the reason when the repair could not be done
// (the store is then unchanged).
int repair(const QStringList &args)
{
    if (args.size() != 1)
        return tool::usageError(QStringLiteral("repair"));
    storePath(args.at(0));
    StoreRepair repair(args.at(0));
    const StoreRepair::Report report = repair.run();
    QString out;
    for (const StoreRepair::TableResult &t : report.tables)
        out += t.line() + QLatin1Char('\n');
    out += QStringLiteral("The damaged store was kept as %1.\n")
               .arg(QDir::toNativeSeparators(report.damagedCopy));
    tool::writeOut(out);
    return 0;
}

} // namespace

BF_TOOL_COMMAND("check", "DIR", check);
BF_TOOL_COMMAND("repair", "DIR", repair);
