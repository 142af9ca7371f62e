// bfmail-tool save DIR MAILBOX ACCOUNT ...: stores a message in Draft or
// Queued as the composer's "Draft" and "Queue" buttons do.
#include "common/Error.h"
#include "compose/OutgoingMessageSaver.h"
#include "protocols/OutgoingMessageEncoder.h"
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

// Prints the new message's ID alone on a line. A refused message (blank To
// or Subject, an address the parser refuses, an unknown account, a file that
// cannot be read) writes nothing and exits with 1, as does a store that
// refuses the write twice.
int save(const QStringList &args)
{
    tool::CommandLine line(
        QStringLiteral("save"),
        QStringLiteral("Stores a message from account number ACCOUNT in MAILBOX (Draft or "
                       "Queued) of the program folder DIR, as the composer's \"Draft\" and "
                       "\"Queue\" buttons do. The body is read from standard input."));
    tool::addMessageOptions(line);
    if (const std::optional<int> rc = line.parse(args, 3, 3))
        return *rc;
    if (const std::optional<int> rc = tool::checkMessageOptions(line))
        return *rc;
    const QString dir = line.positional().at(0);
    const QString mailbox = line.positional().at(1);
    if (mailbox != QLatin1String("Draft") && mailbox != QLatin1String("Queued"))
        return line.usageError(QStringLiteral("MAILBOX must be Draft or Queued."));
    bool isNumber = false;
    const int account = line.positional().at(2).toInt(&isNumber);
    if (!isNumber)
        return line.usageError(QStringLiteral("ACCOUNT must be a number."));

    if (!QFileInfo::exists(QDir(dir).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no message store in \"%1\".").arg(dir));
    Settings settings(QDir(dir).filePath(QStringLiteral("MailClient.ini")));
    AccountList accounts(settings);
    if (account < 1 || account > accounts.count())
        throw Error(QStringLiteral("There is no account %1.").arg(account));

    const ComposedMessage message = tool::messageFromOptions(line, accounts.label(account));
    if (!message.hasRequiredFields())
        throw Error(ComposedMessage::requiredFieldsText());
    TDataForm data(dir);
    message.storedModel(); // "@ Outside address"
    OutgoingMessageEncoder::checkAttachments(message.sendingModel(data.attachmentsFolder()));

    tool::StderrDialogs dialogs;
    OutgoingMessageSaver saver(data, dialogs);
    const QString failure = mailbox == QLatin1String("Draft")
                                ? OutgoingMessageSaver::draftFailureText()
                                : OutgoingMessageSaver::queuedFailureText();
    const std::optional<qint64> id = saver.saveWithRetry(message, mailbox, failure);
    if (!id)
        return 1;
    data.sync();
    tool::writeOut(QString::number(*id) + QLatin1Char('\n'));
    return 0;
}

} // namespace

BF_TOOL_COMMAND("save",
                "DIR MAILBOX ACCOUNT --to LIST --subject TEXT [--cc LIST] [--bcc LIST] "
                "[--attach FILE]... (body on standard input)",
                save);
