#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace bf::tool {

// One command of bfmail-tool. Every command lives in its own file under
// tool/commands/ and registers itself with BF_TOOL_COMMAND; main() only looks
// the command up. The program folder is the first argument after the command
// for every command that works on a store.
struct ToolCommand {
    QString name;
    QString usage; // argument synopsis shown by "bfmail-tool help"
    std::function<int(const QStringList &args)> run;
};

bool registerCommand(const ToolCommand &command);
const QList<ToolCommand> &commands();

// Output helpers: bytes go to the standard streams unchanged.
void writeOut(const QByteArray &bytes);
void writeOut(const QString &text); // as UTF-8
void writeErr(const QString &text); // as UTF-8, a line end is added
// Prints "usage: bfmail-tool NAME USAGE" to standard error and returns 2.
int usageError(const QString &name);

} // namespace bf::tool

#define BF_TOOL_CONCAT2(a, b) a##b
#define BF_TOOL_CONCAT(a, b) BF_TOOL_CONCAT2(a, b)
#define BF_TOOL_COMMAND(NAME, USAGE, FUNCTION)                                                     \
    static const bool BF_TOOL_CONCAT(bfToolRegistered_, __LINE__) =                               \
        bf::tool::registerCommand({QStringLiteral(NAME), QStringLiteral(USAGE), FUNCTION})
