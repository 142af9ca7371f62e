/*
 * Keeps the process-wide list of tool commands, filled by the registration macro's static
 * initialisers, and the output and usage helpers the commands share. CommandLine wraps
 * QCommandLineParser: each option is added to the parser and mirrored into m_options so helpText
 * can align them. parse is called once with the arguments after the command name, and its result
 * decides whether the command goes on.
 */
#include "ToolCommand.h"

#include <algorithm>
#include <cstdio>

namespace bf::tool
{

static QList<ToolCommand> &registry()
{
    // A function-local static is built on first use, so registrations made from other files'
    // static initialisers never reach an unbuilt list.
    static QList<ToolCommand> list;
    return list;
}

bool registerCommand(const ToolCommand &command)
{
    // Duplicates are not checked, and the lookups below take the first match. The bool return lets
    // the macro run this call as a static initialiser.
    registry().append(command);
    return true;
}

const QList<ToolCommand> &commands()
{
    return registry();
}

void writeOut(const QByteArray &bytes)
{
    // The bytes are written as they are, with no line end added, unlike writeErr.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeOut(const QString &text)
{
    writeOut(text.toUtf8());
}

void writeErr(const QString &text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

int usageError(const QString &name)
{
    // The first command with the name gives the usage; an unknown name gets the generic line. Both
    // cases return exit code 2.
    for (const ToolCommand &c : commands()) {
        if (c.name == name) {
            writeErr(QStringLiteral("usage: bfmail-tool %1 %2").arg(c.name, c.usage));
            return 2;
        }
    }
    writeErr(QStringLiteral("usage: bfmail-tool COMMAND ARGS..."));
    return 2;
}

static QString usageLine(const QString &name)
{
    for (const ToolCommand &c : commands()) {
        if (c.name == name)
            return QStringLiteral("usage: bfmail-tool %1 %2").arg(c.name, c.usage);
    }
    // A command that is not registered still gets a usage line with its name alone.
    return QStringLiteral("usage: bfmail-tool %1").arg(name);
}

CommandLine::CommandLine(const QString &command, const QString &description)
    : m_command(command), m_description(description)
{
    // Single-dash words parse as long options, so -help is the same as --help. Options may also
    // follow positional arguments.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    m_parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    // Help is mirrored by hand so it is listed first in the help text.
    m_options.append({QStringLiteral("-h, --help"), QStringLiteral("Shows this text.")});
}

void CommandLine::addOption(const QString &name, const QString &valueName,
                            const QString &description)
{
    m_parser.addOption(QCommandLineOption(name, description, valueName));
    m_options.append({QStringLiteral("--%1 %2").arg(name, valueName), description});
}

void CommandLine::addFlag(const QString &name, const QString &description)
{
    m_parser.addOption(QCommandLineOption(name, description));
    m_options.append({QStringLiteral("--") + name, description});
}

QString CommandLine::helpText() const
{
    QString text = usageLine(m_command) + QStringLiteral("\n\n") + m_description +
                   QStringLiteral("\n\noptions:\n");
    // Names are padded to the longest plus two. With "-h, --help" (10 characters) and "--to LIST"
    // (9), every description starts at column 2 + 12 = 14.
    qsizetype width = 0;
    for (const OptionText &o : m_options)
        width = std::max(width, o.names.size());
    for (const OptionText &o : m_options)
        text += QStringLiteral("  ") + o.names.leftJustified(width + 2) + o.description +
                QLatin1Char('\n');
    return text;
}

int CommandLine::usageError(const QString &message) const
{
    writeErr(usageLine(m_command));
    writeErr(QStringLiteral("bfmail-tool %1: %2").arg(m_command, message));
    writeErr(QStringLiteral("Run \"bfmail-tool %1 --help\" for the options.").arg(m_command));
    return 2;
}

std::optional<int> CommandLine::parse(const QStringList &args, int minPositional, int maxPositional)
{
    // The parser takes the program's name first.
    if (!m_parser.parse(QStringList{QStringLiteral("bfmail-tool")} + args))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        writeOut(helpText());
        return 0;
    }
    const qsizetype n = m_parser.positionalArguments().size();
    if (n < minPositional)
        return usageError(QStringLiteral("too few arguments."));
    // A negative maxPositional means no upper limit. parse(args, 2, 3) accepts two or three
    // positional arguments.
    if (maxPositional >= 0 && n > maxPositional)
        return usageError(QStringLiteral("too many arguments."));
    return std::nullopt;
}

} // namespace bf::tool
