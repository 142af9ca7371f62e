#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCommandLineParser>

#include <functional>
#include <optional>

namespace bf::tool
{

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

// A command's command line, read with QCommandLineParser: the positional
// arguments the usage names, options with a value (given once or, where
// allowed, many times) and flags. "--help" (or "-h") prints the command's
// usage and options; an unknown option, an option without its value, too few
// or too many arguments print what is wrong and the usage to standard error.
//
//     tool::CommandLine line(QStringLiteral("save"), QStringLiteral("Stores ..."));
//     line.addOption(QStringLiteral("to"), QStringLiteral("LIST"), QStringLiteral("..."));
//     if (const std::optional<int> rc = line.parse(args, 3, 3))
//         return *rc;
class CommandLine
{
public:
    CommandLine(const QString &command, const QString &description);

    void addOption(const QString &name, const QString &valueName, const QString &description);
    void addFlag(const QString &name, const QString &description);

    // Parses the arguments given after the command name. Returns std::nullopt
    // when the command is to run, otherwise the exit code to end with at once:
    // 0 after --help, 2 after a usage error (already printed).
    std::optional<int> parse(const QStringList &args, int minPositional, int maxPositional);

    QStringList positional() const { return m_parser.positionalArguments(); }
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList values(const QString &name) const { return m_parser.values(name); }

    // Prints the usage and "bfmail-tool COMMAND: message" to standard error
    // and returns 2.
    int usageError(const QString &message) const;
    // The usage line and the options, as --help prints them.
    QString helpText() const;

private:
    struct OptionText {
        QString names;
        QString description;
    };

    QString m_command;
    QString m_description;
    QCommandLineParser m_parser;
    QList<OptionText> m_options;
};

} // namespace bf::tool

#define BF_TOOL_CONCAT2(a, b) a##b
#define BF_TOOL_CONCAT(a, b) BF_TOOL_CONCAT2(a, b)
#define BF_TOOL_COMMAND(NAME, USAGE, FUNCTION)                                                     \
    static const bool BF_TOOL_CONCAT(bfToolRegistered_, __LINE__) =                                \
        bf::tool::registerCommand({QStringLiteral(NAME), QStringLiteral(USAGE), FUNCTION})
