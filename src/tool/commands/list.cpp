// bfmail-tool list DIR MAILBOX: the message list of a mailbox, one line per
// message in list order, its six cells separated by tabs; with --ids the
// message's ID comes first, to be given to show and the other commands.
#include "common/Error.h"
#include "reading/MessageListLoader.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>

using namespace bf;

static int listCommand(const QStringList &args)
{
    tool::CommandLine line(QStringLiteral("list"),
                           QStringLiteral("Prints the message list of MAILBOX in the program "
                                          "folder DIR: one line per message, the status, From, "
                                          "Subject, date, attachment and size cells separated "
                                          "by tabs."));
    line.addFlag(QStringLiteral("ids"),
                 QStringLiteral("Puts each message's ID first, followed by a tab."));
    if (const std::optional<int> rc = line.parse(args, 2, 2))
        return *rc;
    const QString folder = line.positional().at(0);
    const QString mailbox = line.positional().at(1);
    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no message store in \"%1\".").arg(folder));
    TDataForm data(folder);
    if (!data.database().tableExists(mailboxTableName(mailbox)))
        throw Error(QStringLiteral("The mailbox \"%1\" does not exist.").arg(mailbox));

    const QList<MessageListRow> rows = MessageListLoader::load(data, mailbox);
    const QChar tab = QLatin1Char('\t');
    QString out;
    const bool ids = line.isSet(QStringLiteral("ids"));
    for (const MessageListRow &r : rows) {
        if (ids)
            out += r.idText() + tab;
        out += r.statusText() + tab + r.from() + tab + r.subject() + tab + r.date() + tab +
               r.attachmentText() + tab + r.sizeText() + QLatin1Char('\n');
        if (out.size() > 1 << 20) {
            tool::writeOut(out);
            out.clear();
        }
    }
    tool::writeOut(out);
    return 0;
}

BF_TOOL_COMMAND("list", "DIR MAILBOX [--ids]", listCommand);
