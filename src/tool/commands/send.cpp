// bfmail-tool send DIR ACCOUNT ...: sends one message through an account's
// SMTP server as the composer's "Send now" does, and files its copy in Sent.
#include "common/Error.h"
#include "compose/MessageSender.h"
#include "protocols/OutgoingMessageEncoder.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"
#include "tool/MessageOptions.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>

namespace
{

using namespace bf;

// The account's stored password is used: an account that keeps none is
// refused, since nobody is there to type one. A certificate that cannot be
// verified is refused unless the program accepted it before. Exit status 0
// when the message was sent and its copy filed (or --no-copy), 1 otherwise.
int send(const QStringList &args)
{
    tool::CommandLine line(
        QStringLiteral("send"),
        QStringLiteral("Sends a message through the SMTP server of account number ACCOUNT of "
                       "the program folder DIR, as the composer's \"Send now\" does, and files "
                       "its copy in the Sent mailbox. The body is read from standard input."));
    tool::addMessageOptions(line);
    line.addFlag(QStringLiteral("no-copy"), QStringLiteral("Files no copy in Sent."));
    if (const std::optional<int> rc = line.parse(args, 2, 2))
        return *rc;
    if (const std::optional<int> rc = tool::checkMessageOptions(line))
        return *rc;
    const QString dir = line.positional().at(0);
    bool isNumber = false;
    const int account = line.positional().at(1).toInt(&isNumber);
    if (!isNumber)
        return line.usageError(QStringLiteral("ACCOUNT must be a number."));

    const QString iniPath = QDir(dir).filePath(QStringLiteral("MailClient.ini"));
    if (!QFileInfo::exists(iniPath))
        throw Error(QStringLiteral("There is no settings file \"%1\".").arg(iniPath));
    Settings settings(iniPath);
    AccountList accounts(settings);
    if (account < 1 || account > accounts.count())
        throw Error(QStringLiteral("There is no account %1.").arg(account));

    const ComposedMessage message = tool::messageFromOptions(line, accounts.label(account));
    if (!message.hasRequiredFields())
        throw Error(ComposedMessage::requiredFieldsText());
    if (accounts.read(account).password.trimmed().isEmpty())
        throw Error(QStringLiteral("Account %1 keeps no password, and bfmail-tool cannot ask "
                                   "for one.")
                        .arg(account));
    const bool fileCopy = !line.isSet(QStringLiteral("no-copy"));
    // A folder without a store gets a new one, as at the program's first start.
    TDataForm data(dir);
    // Refused addresses and unreadable attachments stop it before any connection.
    OutgoingMessageEncoder::checkAttachments(message.sendingModel(data.attachmentsFolder()));
    message.storedModel();

    tool::StderrDialogs dialogs;
    SettingsCertificateMemory certificates(settings);
    SocketConnection connection(&dialogs, &certificates);
    MessageSender sender(data, settings, dialogs, connection);
    sender.setFileSentCopy(fileCopy);
    const MessageSender::Result result = sender.SendMessageToServer(message, account);
    sender.close();
    if (result == MessageSender::Result::NotSent)
        return 1;
    tool::writeOut(QStringLiteral("Message sent.\n"));
    if (!fileCopy)
        return 0;
    if (const std::optional<qint64> id = sender.sentCopyId()) {
        tool::writeOut(QStringLiteral("Copy filed in Sent as message %1.\n").arg(*id));
        return 0;
    }
    return 1;
}

} // namespace

BF_TOOL_COMMAND("send",
                "DIR ACCOUNT --to LIST --subject TEXT [--cc LIST] [--bcc LIST] [--attach FILE]... "
                "[--no-copy] (body on standard input)",
                send);
