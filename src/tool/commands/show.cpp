// bfmail-tool show DIR MAILBOX ID: prints what the viewer shows for a stored
// message, without marking it read.
#include "common/Error.h"
#include "reading/MessageViewer.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

using namespace bf;

// Output: the lines of the text pane, then, when the attachment strip has
// entries, a line "Attachments:" and one entry per line.
static int show(const QStringList &args)
{
    tool::CommandLine line(QStringLiteral("show"),
                           QStringLiteral("Prints what the viewer shows for message ID of MAILBOX "
                                          "in the program folder DIR, without marking it read."));
    if (const std::optional<int> rc = line.parse(args, 3, 3))
        return *rc;
    const QString folder = line.positional().at(0);
    const QString mailbox = line.positional().at(1);
    const QString id = line.positional().at(2);

    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no store in the folder %1.").arg(folder));
    TDataForm data(folder);
    if (trimmedName(mailbox).isEmpty() || !data.database().tableExists(mailboxTableName(mailbox)))
        throw Error(QStringLiteral("There is no mailbox \"%1\" in the store.").arg(mailbox));
    const Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));

    MessageViewer viewer(data, settings);
    const ShownMessage shown = viewer.show(mailbox, id, 0, MessageViewer::StatusUpdate::Leave);
    if (!shown.found)
        throw Error(QStringLiteral("There is no message %1 in the mailbox %2.").arg(id, mailbox));

    // Written a batch of lines at a time: a large message is not held a
    // second time as one text, nor a third time as its UTF-8. A line longer
    // than a batch (the To line of a quarter of a million recipients) goes
    // out a slice at a time.
    constexpr qsizetype Batch = 1 << 16;
    QString out;
    QStringEncoder encoder(QStringEncoder::Utf8);
    const auto write = [&encoder](QStringView text) {
        tool::writeOut(QByteArray(encoder.encode(text)));
    };
    const auto flush = [&out, &write] {
        write(out);
        out.resize(0);
    };
    const auto put = [&](const QString &line) {
        if (line.size() < Batch) {
            out += line;
        } else {
            flush();
            for (qsizetype at = 0; at < line.size(); at += Batch)
                write(QStringView(line).mid(at, Batch));
        }
        out += QLatin1Char('\n');
        if (out.size() >= Batch)
            flush();
    };
    for (const QString &line : shown.paneLines)
        put(line);
    if (!shown.error.isEmpty()) {
        flush();
        throw Error(shown.error);
    }
    if (!shown.attachments.isEmpty()) {
        put(QStringLiteral("Attachments:"));
        for (const QString &entry : shown.attachments)
            put(entry);
    }
    flush();
    return 0;
}

BF_TOOL_COMMAND("show", "DIR MAILBOX ID", show);
