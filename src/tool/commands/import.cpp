// bfmail-tool import DIR MAILBOX FILE...: brings old mail into a mailbox.
#include "common/Error.h"
#include "retrieval/MboxReader.h"
#include "retrieval/MessageParser.h"
#include "retrieval/ReceivedMessageStorer.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"
#include "tool/ConsoleDialogs.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace
{

using namespace bf;

// Stores every message of every FILE (an .eml file holds one message, an mbox
// file many) into MAILBOX of the program folder DIR, through the same code
// that stores retrieved mail: the same header block, body and HTML rules,
// attachments and skip list. A message that cannot be parsed or stored for
// its own sake is reported and the others go on; when the store refuses a
// write (a full disk, a read-only or damaged store), the reason is printed
// and the import stops there. The last line is always "Imported N of M
// message(s) into MAILBOX.". The exit status is 1 when any message or file
// failed.
int import(const QStringList &args)
{
    tool::CommandLine line(QStringLiteral("import"),
                           QStringLiteral("Stores every message of every FILE (.eml or mbox) in "
                                          "MAILBOX of the program folder DIR, as retrieved mail "
                                          "is stored."));
    if (const std::optional<int> rc = line.parse(args, 3, -1))
        return *rc;
    const QString folder = line.positional().at(0);
    const QString mailbox = line.positional().at(1);
    TDataForm data(folder);
    if (!data.database().tableExists(mailboxTableName(mailbox)))
        throw Error(QStringLiteral("There is no mailbox named \"%1\".").arg(mailbox));
    Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));
    tool::ConsoleDialogs dialogs;
    ReceivedMessageStorer storer(data, settings, dialogs, [](const QString &line) {
        tool::writeOut(line + QLatin1Char('\n'));
    });
    // Messages are committed in groups; what an import that stops half-way
    // leaves uncommitted is still in its files.
    storer.setGroupSize(ReceivedMessageStorer::DefaultGroupSize);

    // The files are read twice: once to count their messages, so that an
    // import that stops early can say how far it came.
    const QStringList paths = line.positional().mid(2);
    qsizetype total = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (!QByteArrayView(bytes).trimmed().isEmpty())
                total += MboxReader::split(bytes).size();
        }
    }

    if (data.readOnly()) {
        tool::writeErr(Database::readOnlyMessage(data.databasePath()));
        tool::writeOut(
            QStringLiteral("Imported 0 of %1 message(s) into %2.\n").arg(total).arg(mailbox));
        return 1;
    }

    int stored = 0;
    int failed = 0;
    bool stopped = false;
    QString reason; // why the store refused, when it did
    for (const QString &path : paths) {
        if (stopped)
            break;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            tool::writeErr(QStringLiteral("Cannot read \"%1\": %2.").arg(path, file.errorString()));
            ++failed;
            continue;
        }
        QByteArray bytes = file.readAll();
        // Looked at through a view: trimmed() would copy a large message.
        if (QByteArrayView(bytes).trimmed().isEmpty()) {
            // Nothing to store: an empty row would only look like lost mail.
            tool::writeErr(QStringLiteral("\"%1\" holds no message.").arg(path));
            ++failed;
            continue;
        }
        // Each message's text is let go once it is parsed, so that a large
        // one is not held while it is stored.
        QList<QByteArray> messages = MboxReader::split(std::exchange(bytes, QByteArray()));
        for (qsizetype i = 0; i < messages.size(); ++i) {
            ReceivedMessage message =
                MessageParser::parse(std::exchange(messages[i], QByteArray()));
            // The header block is made once for both tries, and the received
            // lines it was made from are let go before storing.
            const QByteArray headers =
                ReceivedMessageStorer::headerBytes(message, storer.clock()());
            message.rawHeader = QString();
            const QString where = messages.size() > 1
                                      ? QStringLiteral("message %1 of \"%2\"").arg(i + 1).arg(path)
                                      : QStringLiteral("\"%1\"").arg(path);
            try {
                if (storer.store(message, mailbox, headers) ==
                        ReceivedMessageStorer::Result::Stored ||
                    storer.store(message, mailbox, headers) ==
                        ReceivedMessageStorer::Result::Stored) {
                    ++stored;
                    if (storer.lostMessages() == 0)
                        continue;
                    // The commit of a group failed: the store refuses writes.
                    reason = storer.lastFailure();
                    tool::writeErr(reason);
                    stopped = true;
                    break;
                }
                // The store refused the write twice: the next message would
                // fare no better.
                reason = storer.lastFailure();
                tool::writeErr(QStringLiteral("Could not store %1: %2").arg(where, reason));
                stopped = true;
            } catch (const Error &e) {
                tool::writeErr(QStringLiteral("Could not store %1: %2").arg(where, e.message()));
            }
            ++failed;
            if (stopped)
                break;
        }
    }
    const int lostBefore = storer.lostMessages();
    try {
        storer.makeDurable();
    } catch (const Error &e) {
        if (!stopped) // the same full disk need not be told twice
            tool::writeErr(e.message());
        ++failed;
        stopped = stopped || storer.lostMessages() > lostBefore;
    }
    // Messages of a group whose commit failed were taken back.
    stored -= storer.lostMessages();
    failed += storer.lostMessages();
    tool::writeOut(QStringLiteral("Imported %1 of %2 message(s) into %3.\n")
                       .arg(stored)
                       .arg(total)
                       .arg(mailbox));
    if (stopped)
        tool::writeErr(QStringLiteral("The import stopped early."));
    else if (failed > 0)
        tool::writeErr(
            QStringLiteral("%1 message(s) or file(s) could not be imported.").arg(failed));
    return failed > 0 ? 1 : 0;
}

} // namespace

BF_TOOL_COMMAND("import", "DIR MAILBOX FILE...", import);
