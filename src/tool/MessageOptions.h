#pragma once

#include "common/Dialogs.h"
#include "compose/ComposedMessage.h"
#include "tool/ToolCommand.h"

namespace bf::tool
{

// The options that describe a message for "save" and "send": --to, --subject,
// --cc, --bcc and --attach (any number of times); the body is read from
// standard input.
void addMessageOptions(CommandLine &line);

// The usage error for a missing --to or --subject, or std::nullopt.
std::optional<int> checkMessageOptions(const CommandLine &line);

// The message of the options, sent from `from`, with the body from standard
// input (UTF-8, lines split at LF, CR LF or CR). Attached files are named by
// their absolute paths. Throws bf::Error when standard input cannot be read.
ComposedMessage messageFromOptions(const CommandLine &line, const QString &from);

// Dialogs for the composer's steps run from the command line: every box's
// text goes to standard error (a line break for each CR), and is answered
// with OK or No; prompts are cancelled.
class StderrDialogs : public Dialogs
{
public:
    Button message(const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    std::optional<QString> prompt(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    bool acceptCertificate(const ServerCertificate &) override
    {
        return false;
    }
};

} // namespace bf::tool
