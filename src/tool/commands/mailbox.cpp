// bfmail-tool mailbox DIR list|add NAME|rename OLD NEW|delete NAME: the custom
// mailboxes of a store, with the rules of the custom-mailbox dialog. list
// prints the names one a line in their order; a refusal goes to standard
// error with exit code 1. delete asks nothing; when the settings named the
// deleted mailbox, the notice about them is printed.
#include "common/Error.h"
#include "mailboxes/CustomMailboxes.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

using namespace bf;

// Unlike the other commands, this one parses with QCommandLineParser directly, so any wrong
// argument count or unknown action gives the same generic usage error for "mailbox".
static int mailboxCommand(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("program folder"));
    parser.addPositionalArgument(QStringLiteral("ACTION"),
                                 QStringLiteral("list, add, rename or delete"));
    // QCommandLineParser::parse takes the first element as the program name, so "mailbox" is put
    // in front; without it DIR would be swallowed as the program name.
    if (!parser.parse(QStringList{QStringLiteral("mailbox")} + args))
        return tool::usageError(QStringLiteral("mailbox"));
    const QStringList pos = parser.positionalArguments();
    if (pos.size() < 2)
        return tool::usageError(QStringLiteral("mailbox"));
    const QString &folder = pos.at(0);
    const QString &action = pos.at(1);
    const QStringList names = pos.mid(2);
    // The number of names each action needs after ACTION: "rename A B" needs 2, "list" none. An
    // unknown action maps to -1, and "list extra" fails because 1 differs from 0. Both give the
    // usage error.
    const qsizetype wanted = action == QLatin1String("list")     ? 0
                             : action == QLatin1String("add")    ? 1
                             : action == QLatin1String("rename") ? 2
                             : action == QLatin1String("delete") ? 1
                                                                 : -1;
    if (wanted < 0 || names.size() != wanted)
        return tool::usageError(QStringLiteral("mailbox"));

    // Checked before TDataForm is built, since TDataForm creates a new store in a folder that has
    // none. A mistyped folder therefore gives an error instead of an empty store.
    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no store in the folder %1.").arg(folder));
    TDataForm data(folder);
    Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));
    CustomMailboxes mailboxes(data, settings);

    // The names are printed in the order names() returns them. With no custom mailboxes an empty
    // string is written and the exit status is still 0.
    if (action == QLatin1String("list")) {
        QString out;
        for (const QString &name : mailboxes.names())
            out += name + QLatin1Char('\n');
        tool::writeOut(out);
        return 0;
    }

    // The "delete" action reaches remove(); the earlier count check has already rejected every
    // other action word.
    CustomMailboxes::Result result;
    if (action == QLatin1String("add"))
        result = mailboxes.add(names.at(0));
    else if (action == QLatin1String("rename"))
        result = mailboxes.rename(names.at(0), names.at(1));
    else
        result = mailboxes.remove(names.at(0));

    // A refusal carries its own text from CustomMailboxes. A duplicate gets its text built here
    // from result.name. Both exit with 1 and never reach the sync below.
    switch (result.outcome) {
    case CustomMailboxes::Outcome::Refused:
        tool::writeErr(result.message);
        return 1;
    case CustomMailboxes::Outcome::Duplicate:
        tool::writeErr(QStringLiteral("The mailbox \"%1\" already exists.").arg(result.name));
        return 1;
    case CustomMailboxes::Outcome::Done:
        break;
    }
    // This notice goes to standard output, because it reports a change that was made, not an
    // error.
    if (result.settingsFixed)
        tool::writeOut(CustomMailboxes::settingsFixedMessage() + QLatin1Char('\n'));
    // Sync runs only after a change was done; list returns before it and refusals return 1 before
    // it.
    data.sync();
    return 0;
}

BF_TOOL_COMMAND("mailbox", "DIR list | add NAME | rename OLD NEW | delete NAME", mailboxCommand);
