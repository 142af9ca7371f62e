#include "RetrievalRun.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "protocols/CertificateRefused.h"
#include "protocols/FetchedMessage.h"
#include "retrieval/MailSource.h"
#include "retrieval/MessageParser.h"
#include "retrieval/TransferRule.h"
#include "store/TDataForm.h"

#include <QDir>

#include <utility>

namespace bf
{

// True when a store failed for want of space: SQLite's SQLITE_FULL, or a
// file write refused with ENOSPC, EDQUOT or EFBIG.
static bool isDiskFull(const QString &error)
{
    for (const char *sign :
         {"disk is full", "No space left on device", "Disk quota exceeded", "File too large"})
        if (error.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

QString HeaderRow::sizeText(qint64 size)
{
    const qint64 q = size / 1024;
    return q == 0 ? QString::number(size) + QStringLiteral(" bytes")
                  : QString::number(q) + QStringLiteral(" kb");
}

RetrievalRun::RetrievalRun(MailSource &source, TDataForm &data, Settings &settings,
                           Dialogs &dialogs, Hooks hooks)
    : m_source(source), m_data(data), m_settings(settings), m_dialogs(dialogs),
      m_hooks(std::move(hooks)),
      m_storer(data, settings, dialogs, [this](const QString &line) { status(line); })
{
    m_source.setConnectedHandler([this] {
        if (m_hooks.beep)
            m_hooks.beep();
        status(QStringLiteral("Authenticating, please wait."));
        m_stageMark = true;
    });
}

void RetrievalRun::status(const QString &line)
{
    if (line.contains(QLatin1String("Skip attachment:")))
        m_skipped = true;
    if (m_hooks.status)
        m_hooks.status(line);
}

RetrievalRun::Listing RetrievalRun::listHeaders()
{
    if (!m_source.isConnected()) {
        try {
            m_source.connectAndLogin();
        } catch (const CertificateRefused &e) {
            connectFailed(e, true);
            return Listing::ConnectFailed;
        } catch (const Error &e) {
            connectFailed(e, false);
            return Listing::ConnectFailed;
        }
    }

    int count = 0;
    try {
        count = m_source.messageCount();
    } catch (const SelectRefused &) {
        m_dialogs.message(QStringLiteral("Error selecting INBOX"), applicationTitle(),
                          Dialogs::Icon::None, Dialogs::Ok);
        return Listing::SelectRefused;
    }
    m_listedCount = count;
    if (count == 0) {
        m_dialogs.information(QStringLiteral("No new messages"));
        status(QStringLiteral("No new messages."));
        return Listing::NoMessages;
    }

    status(QStringLiteral("Downloading headers for messages, please wait."));
    m_rows.clear();
    QList<int> numbers;
    for (int i = 1; i <= count; ++i)
        numbers.append(i);
    m_source.expectHeaders(numbers);
    for (int i = 1; i <= count; ++i) {
        QByteArray header;
        try {
            header = m_source.header(i);
        } catch (const Error &e) {
            if (m_source.isConnected())
                continue; // no row for this message; the others keep their numbers
            // Every header after this one would fail as well: stop rather
            // than pass the rest off as a shorter mailbox.
            status(QStringLiteral("Connection lost: ") + e.message().trimmed());
            throw;
        }
        // The header is handed over, as only the parsed fields are kept.
        const ReceivedMessage parsed =
            MessageParser::parseHeader(std::exchange(header, QByteArray()));
        HeaderRow row;
        row.number = i;
        row.from = parsed.fromDisplay();
        row.subject = parsed.subject;
        row.date = parsed.date;
        m_rows.append(row);
        const int index = int(m_rows.size()) - 1;
        if (m_hooks.rowChanged)
            m_hooks.rowChanged(index);
        m_rows[index].size = m_source.size(i);
        if (m_hooks.rowChanged)
            m_hooks.rowChanged(index);
    }
    status(QStringLiteral("New messages count: ") + QString::number(m_rows.size()));
    return Listing::Listed;
}

void RetrievalRun::connectFailed(const Error &e, bool certificate)
{
    QString message;
    if (m_stageMark) {
        message = QStringLiteral("An error occured: ") + e.message().trimmed();
    } else if (certificate) {
        // The network worked but the server was not trusted: that is the
        // reason to show, not a connection to check.
        message = e.message().trimmed();
    } else {
        // What went wrong, for the status box; the box says what to do.
        status(e.message().trimmed());
        message = QStringLiteral("Can't connect to server, please check your connection.");
    }
    m_dialogs.information(message);
    status(message);
    m_stageMark = false;
    close();
}

RetrievalRun::StoreResult RetrievalRun::storeTwice(QByteArray raw, const QString &mailbox)
{
    // The text is let go once parsed: a large message is not held while it
    // is stored.
    const ReceivedMessage message = MessageParser::parse(std::exchange(raw, QByteArray()));
    if (m_storer.store(message, mailbox) == ReceivedMessageStorer::Result::Stored ||
        m_storer.store(message, mailbox) == ReceivedMessageStorer::Result::Stored)
        return StoreResult::Stored;
    // A full disk fails every message after this one as well: one message
    // for the run instead of one box per message.
    if (isDiskFull(m_storer.lastFailure()))
        return StoreResult::DiskFull;
    m_dialogs.message(QStringLiteral("Write fail when trying to store the mail in the mailbox! "
                                     "If this problem persist, you have to switch to a different "
                                     "mailbox, for checking mail!"),
                      QStringLiteral("Write failed"), Dialogs::Icon::Information, Dialogs::Ok);
    return StoreResult::NotStored;
}

void RetrievalRun::removeMarked(const QList<int> &numbers)
{
    // The messages flagged deleted would otherwise stay on the server, to be
    // listed and downloaded again at every check.
    try {
        m_source.expunge(numbers);
    } catch (const Error &e) {
        if (m_source.isConnected())
            status(QStringLiteral("The server did not remove the messages marked as deleted "
                                  "(%1); they stay on the server, marked as deleted.")
                       .arg(e.message().trimmed()));
        else
            status(QStringLiteral("Connection lost: ") + e.message().trimmed());
    }
}

RetrievalRun::Outcome RetrievalRun::download()
{
    Outcome outcome;
    const bool pop = m_source.isPop();
    if (!m_source.isConnected()) {
        m_source.connectAndLogin();
        // The rows name messages by their numbers in the session that listed
        // them. When another client removed messages meanwhile, the numbers
        // name others now, and deleting by them would lose mail never seen.
        if (m_source.messageCount() != m_listedCount) {
            close();
            throw Error(QStringLiteral(
                "The messages on the server changed since they were listed, so nothing was "
                "downloaded or deleted. Please check mail again."));
        }
    }

    // The rules as they stand now tell which messages will be fetched; a rule
    // changed while the run goes on still applies to the rows after it.
    QList<int> retrieved;
    QList<int> deleted;
    const TransferRule checked = TransferRule::checkedItems(m_settings);
    const TransferRule unchecked = TransferRule::uncheckedItems(m_settings);
    for (const HeaderRow &row : std::as_const(m_rows)) {
        const TransferRule &rule = row.ticked ? checked : unchecked;
        if (rule.transfer)
            retrieved.append(row.number);
        if (rule.deleteFromServer)
            deleted.append(row.number);
    }
    m_source.expectMessages(retrieved, deleted);

    QList<int> toMark;
    for (const HeaderRow &row : std::as_const(m_rows)) {
        if (m_stopRequested) {
            outcome.stopped = true;
            status(QStringLiteral("Stopped: %1 message(s) stored; the messages not yet "
                                  "downloaded stay on the server.")
                       .arg(outcome.stored));
            break;
        }
        const TransferRule rule = row.ticked ? TransferRule::checkedItems(m_settings)
                                             : TransferRule::uncheckedItems(m_settings);
        bool stored = true; // a message not to be downloaded may be deleted as it is
        if (rule.transfer) {
            try {
                std::optional<QByteArray> raw = m_source.retrieve(row.number);
                stored = false;
                if (raw) {
                    switch (storeTwice(std::move(*raw), rule.mailbox)) {
                    case StoreResult::Stored:
                        stored = true;
                        break;
                    case StoreResult::NotStored:
                        break;
                    case StoreResult::DiskFull:
                        outcome.diskFull = true;
                        break;
                    }
                }
            } catch (const MessageTooLarge &e) {
                stored = false;
                status(QStringLiteral("Message %1 was skipped and stays on the server: %2")
                           .arg(QString::number(row.number), e.message()));
            } catch (const MessageGone &) {
                stored = false;
                status(QStringLiteral("Message %1 is no longer on the server (another program "
                                      "deleted it): nothing was stored.")
                           .arg(row.number));
            } catch (const Error &e) {
                stored = false;
                if (!m_source.isConnected()) {
                    status(QStringLiteral("Connection lost: ") + e.message().trimmed());
                    outcome.connectionLost = true;
                    ++outcome.failed;
                    break;
                }
                status(QStringLiteral("Message %1 was not stored: %2")
                           .arg(row.number)
                           .arg(e.message().trimmed()));
            }
            if (stored)
                ++outcome.stored;
            else
                ++outcome.failed;
            if (outcome.diskFull) {
                // Stop at once: every later message would fail the same way.
                // What was stored stays; nothing more is deleted.
                m_diskFullText =
                    QStringLiteral("The disk is full: message %1 could not be stored in the "
                                   "folder %2. Checking mail stopped there: the %3 message(s) "
                                   "stored before are kept, and the messages not yet downloaded "
                                   "stay on the server. Please free some disk space and check "
                                   "mail again.")
                        .arg(QString::number(row.number),
                             QDir::toNativeSeparators(m_data.programFolder()),
                             QString::number(outcome.stored));
                status(m_diskFullText);
                break;
            }
        }
        if (!rule.deleteFromServer || !stored)
            continue;
        if (pop) {
            try {
                m_source.deleteMessage(row.number);
            } catch (const Error &e) {
                if (m_source.isConnected())
                    throw;
                status(QStringLiteral("Connection lost: ") + e.message().trimmed());
                outcome.connectionLost = true;
                break;
            }
        } else {
            toMark.append(row.number);
        }
        ++outcome.deleted;
    }

    if (outcome.connectionLost) {
        // Nothing was deleted: POP3 forgets its DELEs without QUIT, and the
        // IMAP4 STORE was never sent. What was stored is kept.
        outcome.deleted = 0;
        m_storer.makeDurable();
        close();
        outcome.attachmentsSkipped = m_skipped;
        return outcome;
    }

    // The deletions take effect at QUIT (POP3) or with the STORE (IMAP4):
    // everything they rely on must be on disk first.
    try {
        m_storer.makeDurable();
    } catch (const Error &) {
        m_source.abandon();
        if (!outcome.diskFull)
            throw;
        // The full disk is the news; without QUIT nothing at all is deleted.
        outcome.deleted = 0;
        outcome.attachmentsSkipped = m_skipped;
        return outcome;
    }
    if (!pop && !toMark.isEmpty()) {
        m_source.markDeleted(toMark);
        removeMarked(toMark);
    }
    if (m_source.isConnected())
        m_source.disconnect();
    outcome.attachmentsSkipped = m_skipped;
    return outcome;
}

RetrievalRun::Outcome RetrievalRun::getAndDelete()
{
    const Outcome outcome = download();
    if (outcome.diskFull) {
        m_dialogs.message(m_diskFullText, QStringLiteral("Write failed"),
                          Dialogs::Icon::Information, Dialogs::Ok);
    } else if (outcome.stopped) {
        // The user asked for it; the status box tells what was done.
    } else if (outcome.connectionLost) {
        const QString text =
            QStringLiteral("The connection to the server was lost. The %1 message(s) stored "
                           "before that are kept; nothing was deleted on the server, so they "
                           "will be listed again next time.")
                .arg(outcome.stored);
        status(text);
        m_dialogs.information(text);
    } else if (outcome.attachmentsSkipped) {
        m_dialogs.information(QStringLiteral(
            "Operation complete! Please note that some attachments were skipped based on rules "
            "in Edit->Options dialogbox. See status part of check mail window for more "
            "information."));
    } else {
        m_dialogs.information(QStringLiteral("Operation complete"));
    }
    return outcome;
}

void RetrievalRun::close()
{
    if (!m_source.isConnected())
        return;
    // A POP3 server carries out the DELEs it was given at QUIT: what they
    // rely on must be on disk first. When it cannot be, leave without QUIT.
    try {
        m_storer.makeDurable();
    } catch (const Error &) {
        m_source.abandon();
        return;
    }
    try {
        m_source.disconnect();
    } catch (const Error &) {
    }
}

} // namespace bf
