// bfmail-tool reply|reply-all|forward|edit DIR MAILBOX ID [--yes|--no]:
// prints what the composer would be filled with, writing nothing.
#include "common/Error.h"
#include "compose/ReplyBuilder.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>

using namespace bf;

// Output, one field a block: "From-index: N", "Caption: ", "To: ", "Cc: ",
// "Bcc: ", "Subject: ", "Attachments:" with one entry a line, then "Body:"
// and the body lines. A refusal goes to standard error with exit code 1.
static int build(const QString &name, ReplyBuilder::Kind kind, const QStringList &args)
{
    // The caller's name labels the command line, so usage and errors name reply, reply-all,
    // forward or edit as typed.
    tool::CommandLine line(name, QStringLiteral("Prints what the composer would be filled with "
                                                "for message ID of MAILBOX in the program "
                                                "folder DIR, without changing anything."));
    line.addFlag(QStringLiteral("yes"), QStringLiteral("Answer the questions with Yes (default)."));
    line.addFlag(QStringLiteral("no"), QStringLiteral("Answer the questions with No."));
    if (const std::optional<int> rc = line.parse(args, 3, 3))
        return *rc;
    // Giving both flags is a usage error. Giving neither answers Yes.
    if (line.isSet(QStringLiteral("yes")) && line.isSet(QStringLiteral("no")))
        return line.usageError(QStringLiteral("--yes and --no exclude each other"));
    // Yes is the answer unless --no is given; --yes only states the default.
    const bool yes = !line.isSet(QStringLiteral("no"));
    const QString folder = line.positional().at(0);
    const QString mailbox = line.positional().at(1);
    const QString id = line.positional().at(2);

    // The refusal depends only on the kind and the mailbox name. A refused combination therefore
    // fails with exit 1 before the folder or store is even checked.
    if (const std::optional<QString> refused = ReplyBuilder::refusal(kind, mailbox)) {
        tool::writeErr(*refused);
        return 1;
    }
    // The existence check stops TDataForm from creating a store in a folder that has none.
    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no store in the folder %1.").arg(folder));
    TDataForm data(folder);
    // A blank mailbox name is rejected before any table lookup.
    if (trimmedName(mailbox).isEmpty() || !data.database().tableExists(mailboxTableName(mailbox)))
        throw Error(QStringLiteral("There is no mailbox \"%1\" in the store.").arg(mailbox));
    Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));

    // load gives nullopt when the ID names no message in the mailbox, and that becomes the error
    // below.
    const std::optional<ReplySource> source = ReplySource::load(data, settings, mailbox, id);
    if (!source)
        throw Error(QStringLiteral("There is no message %1 in the mailbox %2.").arg(id, mailbox));
    // Every question the builder asks is recorded and gets the same fixed answer. The questions
    // are printed only after build returns, in the order they were asked.
    QStringList asked;
    const std::optional<ReplyFields> fields =
        ReplyBuilder(settings).build(kind, *source, [&](const QString &question) {
            asked.append(question);
            return yes;
        });
    // The questions and their answers go to standard error, so that the
    // fields stay alone on standard output.
    for (const QString &q : asked)
        tool::writeErr(q + (yes ? QStringLiteral(" Yes") : QStringLiteral(" No")));
    // When build gives no fields, the questions are already on standard error, nothing goes to
    // standard output, and the exit status is 1.
    if (!fields)
        return 1;
    QString out;
    // A block is printed even when its field is empty, so the layout is fixed. "Attachments:" is
    // followed directly by "Body:" when there are none.
    out += QStringLiteral("From-index: %1\n").arg(fields->fromIndex);
    out += QStringLiteral("Caption: ") + fields->caption + QLatin1Char('\n');
    out += QStringLiteral("To: ") + fields->to + QLatin1Char('\n');
    out += QStringLiteral("Cc: ") + fields->cc + QLatin1Char('\n');
    out += QStringLiteral("Bcc: ") + fields->bcc + QLatin1Char('\n');
    out += QStringLiteral("Subject: ") + fields->subject + QLatin1Char('\n');
    out += QStringLiteral("Attachments:\n");
    for (const QString &entry : fields->attachments)
        out += entry + QLatin1Char('\n');
    out += QStringLiteral("Body:\n");
    for (const QString &l : fields->body)
        out += l + QLatin1Char('\n');
    tool::writeOut(out);
    return 0;
}

// These thin wrappers pair each command name with its ReplyBuilder kind, so all four commands
// share one flow.
static int reply(const QStringList &args)
{
    return build(QStringLiteral("reply"), ReplyBuilder::Kind::Reply, args);
}
static int replyAll(const QStringList &args)
{
    return build(QStringLiteral("reply-all"), ReplyBuilder::Kind::ReplyAll, args);
}
static int forward(const QStringList &args)
{
    return build(QStringLiteral("forward"), ReplyBuilder::Kind::Forward, args);
}
static int edit(const QStringList &args)
{
    return build(QStringLiteral("edit"), ReplyBuilder::Kind::Edit, args);
}

// All four registrations take the same arguments and differ only in the kind passed to build.
BF_TOOL_COMMAND("reply", "DIR MAILBOX ID [--yes|--no]", reply);
BF_TOOL_COMMAND("reply-all", "DIR MAILBOX ID [--yes|--no]", replyAll);
BF_TOOL_COMMAND("forward", "DIR MAILBOX ID [--yes|--no]", forward);
BF_TOOL_COMMAND("edit", "DIR MAILBOX ID [--yes|--no]", edit);
