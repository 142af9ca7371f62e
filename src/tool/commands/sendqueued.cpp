// bfmail-tool send-queued DIR: sends every message of the Queued mailbox as
// the main window's "Send queued" does, moving each sent one to Sent.
#include "common/Error.h"
#include "compose/QueuedSender.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"
#include "tool/ConsoleDialogs.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>

namespace
{

using namespace bf;

// Each account's stored password is used: a message of an account that
// keeps none fails with an error, since nobody is there to type one. Exit
// status 0 when every message was sent and moved, 1 otherwise.
int sendQueued(const QStringList &args)
{
    tool::CommandLine line(
        QStringLiteral("send-queued"),
        QStringLiteral("Sends every message of the Queued mailbox of the program folder DIR "
                       "through the SMTP server of the account its From address names, and "
                       "moves each message sent to the Sent mailbox."));
    if (const std::optional<int> rc = line.parse(args, 1, 1))
        return *rc;
    const QString dir = line.positional().at(0);
    const QString iniPath = QDir(dir).filePath(QStringLiteral("MailClient.ini"));
    if (!QFileInfo::exists(iniPath))
        throw Error(QStringLiteral("There is no settings file \"%1\".").arg(iniPath));
    Settings settings(iniPath);
    TDataForm data(dir);

    tool::ConsoleDialogs dialogs;
    SettingsCertificateMemory certificates(settings);
    SocketConnection connection(&dialogs, &certificates);
    QueuedSender sender(data, settings, dialogs, connection);
    sender.setAskPasswords(false);
    if (sender.queuedCount() == 0) {
        tool::writeOut(QueuedSender::emptyQueueText() + QLatin1Char('\n'));
        return 0;
    }
    QString counter;
    QueuedSender::Hooks hooks;
    hooks.counter = [&](const QString &text) { counter = text; };
    hooks.current = [&](const QString &subject) {
        tool::writeOut(counter + QLatin1Char(' ') + subject + QLatin1Char('\n'));
    };
    sender.setHooks(hooks);
    const QueuedSender::Summary summary = sender.run();
    sender.close();
    tool::writeOut(QueuedSender::doneText(summary.failures > 0) + QLatin1Char('\n'));
    return summary.failures > 0 ? 1 : 0;
}

} // namespace

BF_TOOL_COMMAND("send-queued", "DIR", sendQueued);
