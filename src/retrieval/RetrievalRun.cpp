#include "RetrievalRun.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "protocols/CertificateRefused.h"
#include "protocols/FetchedMessage.h"
#include "retrieval/MailSource.h"
#include "retrieval/MessageParseQueue.h"
#include "retrieval/MessageParser.h"
#include "retrieval/TransferRule.h"
#include "store/TDataForm.h"

#include <QDir>

#include <optional>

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
    // The messages of a run are committed in groups; the server is told to
    // delete them only once they are durable (close(), download()).
    m_storer.setGroupSize(ReceivedMessageStorer::DefaultGroupSize);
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
    // Each header is parsed on a thread of its own while the next one is
    // asked for; its row is added once it is parsed.
    MessageParseQueue parser;
    struct Listed {
        int number;
        qint64 size;
    };
    std::optional<Listed> listed;
    const auto addRow = [&] {
        if (!listed)
            return;
        const ReceivedMessage parsed = parser.take().message;
        HeaderRow row;
        row.number = listed->number;
        row.from = parsed.fromDisplay();
        row.subject = parsed.subject;
        row.date = parsed.date;
        m_rows.append(row);
        const int index = int(m_rows.size()) - 1;
        if (m_hooks.rowChanged)
            m_hooks.rowChanged(index);
        m_rows[index].size = listed->size;
        if (m_hooks.rowChanged)
            m_hooks.rowChanged(index);
        listed.reset();
    };
    for (int i = 1; i <= count; ++i) {
        QByteArray header;
        try {
            header = m_source.header(i);
        } catch (const Error &e) {
            if (m_source.isConnected())
                continue; // no row for this message; the others keep their numbers
            // Every header after this one would fail as well: stop rather
            // than pass the rest off as a shorter mailbox.
            addRow();
            status(QStringLiteral("Connection lost: ") + e.message().trimmed());
            throw;
        }
        parser.submitHeader(std::move(header));
        qint64 size = -1;
        try {
            size = m_source.size(i);
        } catch (const Error &) {
            // The row of the header read stays, as it did before its size
            // was asked; the failure ends the listing.
            addRow();
            listed = Listed{i, -1};
            addRow();
            throw;
        }
        addRow();
        listed = Listed{i, size};
    }
    addRow();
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

RetrievalRun::StoreResult RetrievalRun::storeTwice(const ReceivedMessage &message,
                                                   const QByteArray &headers,
                                                   const QString &mailbox)
{
    if (m_storer.store(message, mailbox, headers) == ReceivedMessageStorer::Result::Stored ||
        m_storer.store(message, mailbox, headers) == ReceivedMessageStorer::Result::Stored)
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
    // What was stored is committed however the run ends (a refused DELE
    // ends it with an error), so that the mailbox windows, which may read
    // through connections of their own, list it.
    struct CommitAtEnd {
        ReceivedMessageStorer &storer;
        ~CommitAtEnd()
        {
            try {
                storer.commit();
            } catch (...) {
            }
        }
    } commitAtEnd{m_storer};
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
    // Deletes a message on the server, once it is stored, when its rule says
    // so: POP3 at once (the server carries it out at QUIT, which waits for
    // the store to be durable), IMAP4 all together at the end. False when
    // the connection was lost.
    const auto remove = [&](int number, const TransferRule &rule, bool stored) {
        if (!rule.deleteFromServer || !stored)
            return true;
        if (pop) {
            try {
                m_source.deleteMessage(number);
            } catch (const Error &e) {
                if (m_source.isConnected())
                    throw;
                status(QStringLiteral("Connection lost: ") + e.message().trimmed());
                outcome.connectionLost = true;
                return false;
            }
        } else {
            toMark.append(number);
        }
        ++outcome.deleted;
        return true;
    };

    // A message is parsed on a thread of its own while the next one is
    // retrieved and the one before is stored: the message received last
    // waits here until the next one is on its way.
    struct Received {
        int number;
        TransferRule rule;
    };
    std::optional<Received> received;
    MessageParseQueue parser(m_storer.clock());
    // Stores the message received last and deletes it when its rule says so.
    // False when the run has to end (a full disk, a lost connection).
    const auto finish = [&]() {
        if (!received)
            return true;
        const Received r = *received;
        received.reset();
        bool stored = false;
        try {
            const MessageParseQueue::Parsed parsed = parser.take();
            switch (storeTwice(parsed.message, parsed.headerBytes, r.rule.mailbox)) {
            case StoreResult::Stored:
                stored = true;
                break;
            case StoreResult::NotStored:
                break;
            case StoreResult::DiskFull:
                outcome.diskFull = true;
                break;
            }
        } catch (const Error &e) {
            status(QStringLiteral("Message %1 was not stored: %2")
                       .arg(r.number)
                       .arg(e.message().trimmed()));
        }
        if (stored)
            ++outcome.stored;
        else
            ++outcome.failed;
        if (outcome.diskFull) {
            // Stop at once: every later message would fail the same way.
            // What was stored stays; nothing more is deleted.
            m_diskFullNumber = r.number;
            m_diskFullText = diskFullText(outcome.stored - m_storer.lostMessages());
            status(m_diskFullText);
            return false;
        }
        return remove(r.number, r.rule, stored);
    };

    bool ended = false; // the loop was left early; what was received is dealt with
    for (const HeaderRow &row : std::as_const(m_rows)) {
        if (m_stopRequested) {
            // The message being received is still stored.
            if (finish()) {
                outcome.stopped = true;
                status(QStringLiteral("Stopped: %1 message(s) stored; the messages not yet "
                                      "downloaded stay on the server.")
                           .arg(outcome.stored));
            }
            ended = true;
            break;
        }
        const TransferRule rule = row.ticked ? TransferRule::checkedItems(m_settings)
                                             : TransferRule::uncheckedItems(m_settings);
        if (!rule.transfer) {
            // A message not to be downloaded may be deleted as it is, after
            // the one before.
            if (!finish() || !remove(row.number, rule, true)) {
                ended = true;
                break;
            }
            continue;
        }
        std::optional<QByteArray> raw;
        bool lost = false;
        try {
            raw = m_source.retrieve(row.number);
        } catch (const MessageTooLarge &e) {
            status(QStringLiteral("Message %1 was skipped and stays on the server: %2")
                       .arg(QString::number(row.number), e.message()));
        } catch (const MessageGone &) {
            status(QStringLiteral("Message %1 is no longer on the server (another program "
                                  "deleted it): nothing was stored.")
                       .arg(row.number));
        } catch (const Error &e) {
            if (!m_source.isConnected()) {
                status(QStringLiteral("Connection lost: ") + e.message().trimmed());
                lost = true;
            } else {
                status(QStringLiteral("Message %1 was not stored: %2")
                           .arg(row.number)
                           .arg(e.message().trimmed()));
            }
        }
        if (raw)
            parser.submit(std::move(*raw));
        // The message before is stored while this one is parsed.
        if (!finish()) {
            ended = true;
            break;
        }
        if (lost) {
            outcome.connectionLost = true;
            ++outcome.failed;
            ended = true;
            break;
        }
        if (!raw) {
            ++outcome.failed; // refused, too large or gone: it stays on the server
            continue;
        }
        received = Received{row.number, rule};
        // POP3 deletes a message as soon as it is stored, before the next
        // one is asked for.
        if (pop && rule.deleteFromServer && !finish()) {
            ended = true;
            break;
        }
    }
    if (!ended)
        finish();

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
        // Messages whose commit failed with it were taken back.
        outcome.stored -= m_storer.lostMessages();
        m_diskFullText = diskFullText(outcome.stored);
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

QString RetrievalRun::diskFullText(int stored) const
{
    return QStringLiteral("The disk is full: message %1 could not be stored in the folder %2. "
                          "Checking mail stopped there: the %3 message(s) stored before are "
                          "kept, and the messages not yet downloaded stay on the server. Please "
                          "free some disk space and check mail again.")
        .arg(QString::number(m_diskFullNumber), QDir::toNativeSeparators(m_data.programFolder()),
             QString::number(stored));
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
