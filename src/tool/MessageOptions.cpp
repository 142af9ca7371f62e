/*
 * Builds the message for save and send from the parsed options and standard input, once
 * checkMessageOptions has confirmed --to and --subject. It also holds StderrDialogs::message,
 * which prints box text to standard error. messageFromOptions reads standard input to its end, so
 * it blocks until that input is closed.
 */
#include "MessageOptions.h"

#include "common/Error.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace bf::tool
{

void addMessageOptions(CommandLine &line)
{
    line.addOption(QStringLiteral("to"), QStringLiteral("LIST"),
                   QStringLiteral("Recipients, separated by commas (required)."));
    line.addOption(QStringLiteral("subject"), QStringLiteral("TEXT"),
                   QStringLiteral("The subject (required)."));
    line.addOption(QStringLiteral("cc"), QStringLiteral("LIST"),
                   QStringLiteral("Copy recipients."));
    line.addOption(QStringLiteral("bcc"), QStringLiteral("LIST"),
                   QStringLiteral("Blind copy recipients."));
    line.addOption(QStringLiteral("attach"), QStringLiteral("FILE"),
                   QStringLiteral("A file to attach; may be given many times."));
}

std::optional<int> checkMessageOptions(const CommandLine &line)
{
    // Checked in order, so when both are missing only --to is reported. The exit code of the usage
    // error is returned.
    for (const char *name : {"to", "subject"}) {
        if (!line.isSet(QString::fromLatin1(name)))
            return line.usageError(
                QStringLiteral("the option --%1 is missing.").arg(QString::fromLatin1(name)));
    }
    return std::nullopt;
}

static QByteArray readStandardInput()
{
    QFile in;
    // QFile wraps the already open C stream. A failed open becomes an Error instead of an empty
    // body.
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the message text from standard input."));
    return in.readAll();
}

ComposedMessage messageFromOptions(const CommandLine &line, const QString &from)
{
    ComposedMessage message;
    message.from = from;
    message.to = line.value(QStringLiteral("to"));
    message.subject = line.value(QStringLiteral("subject"));
    message.cc = line.value(QStringLiteral("cc"));
    message.bcc = line.value(QStringLiteral("bcc"));
    for (const QString &file : line.values(QStringLiteral("attach")))
        message.attachments.append(QFileInfo(file).absoluteFilePath());
    message.body = ComposedMessage::linesOf(QString::fromUtf8(readStandardInput()));
    return message;
}

Dialogs::Button StderrDialogs::message(const QString &text, const QString &, Icon, Buttons buttons)
{
    QString shown = text;
    // CR LF is folded first, so it does not turn into two breaks in the next step. For example
    // "a\r\nb\rc" ends as "a\nb\nc", and trimming drops blank lines at both ends.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    writeErr(shown.trimmed());
    if (buttons & Ok)
        return Ok;
    // The same choice as in ConsoleDialogs: Ok first, then No, otherwise Cancel.
    return (buttons & No) ? No : Cancel;
}

} // namespace bf::tool
