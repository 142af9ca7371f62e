/*
 * Sends every message in the Queued mailbox. run() collects the IDs in ID order; for each one
 * sendOne reads the row, rebuilds a ComposedMessage from the decoded header fields, the body and
 * the attachment list, sets the SMTP client up from the accounts whose e-mail matches the From
 * address, keeps the open connection while From stays the same, and sends; moveToSent then moves
 * the row and its Attachm row to Sent in one transaction. m_previousFrom, m_configured and the
 * client's connection carry over from one message to the next. The hooks report progress, and
 * failures are counted and shown in one box at the end.
 */
#include "QueuedSender.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/TextLines.h"
#include "compose/ComposedMessage.h"
#include "compose/MessageSender.h"
#include "compose/SmtpAccount.h"
#include "retrieval/TextDecoding.h"
#include "settings/AccountList.h"
#include "settings/ConnectionPassword.h"
#include "store/Database.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

namespace bf
{

namespace
{

// These names are also the MbxID values of Attachm rows.
const QString Queued = QStringLiteral("Queued");
const QString Sent = QStringLiteral("Sent");

QString table(const QString &mailbox)
{
    return Database::quoteIdentifier(mailboxTableName(mailbox));
}

} // namespace

QueuedSender::QueuedSender(TDataForm &data, Settings &settings, Dialogs &dialogs,
                           LineConnection &connection)
    : m_data(data), m_settings(settings), m_dialogs(dialogs), m_client(connection)
{
}

QueuedSender::~QueuedSender()
{
    close();
}

void QueuedSender::close()
{
    m_client.disconnectFromServer();
}

QString QueuedSender::emptyQueueText()
{
    return QStringLiteral("There are no messages in the Queued mailbox!");
}

QString QueuedSender::counterText(int i, int n)
{
    // For example (3, 10) gives "( 3 / 10)".
    return QStringLiteral("( ") + QString::number(i) + QStringLiteral(" / ") +
           QString::number(n) + QLatin1Char(')');
}

QString QueuedSender::summaryText(int failures)
{
    return QStringLiteral("There were errors trying to send your email(s)! ") +
           QString::number(failures) + QStringLiteral(" email(s) not sent.");
}

QString QueuedSender::doneText(bool errors)
{
    return errors ? QStringLiteral("Done (with errors)!") : QStringLiteral("Done!");
}

QString QueuedSender::noPasswordText(int account)
{
    return QStringLiteral("Account %1 keeps no password, and no one is here to type it.")
        .arg(account);
}

QueuedSender::StoredHeader QueuedSender::parseStoredHeader(const QString &hdrs)
{
    StoredHeader h;
    static const QString tags[] = {QStringLiteral("From: "), QStringLiteral("Subject: "),
                                   QStringLiteral("To: "), QStringLiteral("Cc: "),
                                   QStringLiteral("Bcc: ")};
    // Listed in the same order as tags, so one index picks both.
    QString *fields[] = {&h.from, &h.subject, &h.to, &h.cc, &h.bcc};
    QString *fed = nullptr; // the field the line before fed
    for (const QString &line : splitLines(hdrs)) {
        // The tag that comes first in the line decides, so that "Bcc: "
        // is not taken for the "Cc: " inside it.
        QString *field = nullptr;
        qsizetype first = -1;
        int tag = 0;
        // For "Bcc: x" the tag "Cc: " is found at index 1 but "Bcc: " at 0, so Bcc is chosen.
        for (int t = 0; t < 5; ++t) {
            const qsizetype at = line.indexOf(tags[t]);
            if (at >= 0 && (first < 0 || at < first)) {
                first = at;
                tag = t;
            }
        }
        if (first >= 0) {
            field = fields[tag];
            // The field is appended to, so a tag that comes twice has its values joined without a
            // separator.
            field->append(line.mid(first + tags[tag].size()));
        }
        // A line with no tag and no ":" continues the field fed before it, appended as it is. A
        // line with a ":" but no known tag sets fed to null, so its continuation lines are
        // dropped.
        if (!field && !line.contains(QLatin1Char(':'))) {
            // A folded header line continues the field before it.
            if (fed)
                fed->append(line);
            continue;
        }
        fed = field;
    }
    return h;
}

QString QueuedSender::fromAddress(const QString &fromText)
{
    // For example "Ann <a@x>": the text after "<" is "a@x>", and chop(1) leaves "a@x". A text with
    // neither "<" nor "@" gives an empty address, which matches no account.
    const int lt = fromText.indexOf(QLatin1Char('<'));
    if (lt >= 0) {
        QString rest = fromText.mid(lt + 1);
        rest.chop(1);
        return rest;
    }
    if (fromText.contains(QLatin1Char('@')))
        return fromText;
    return QString();
}

QList<int> QueuedSender::matchingAccounts(Settings &settings, const QString &address)
{
    QList<int> found;
    const QString wanted = address.trimmed();
    if (wanted.isEmpty())
        return found;
    AccountList accounts(settings);
    const int count = accounts.count();
    for (int n = 1; n <= count; ++n) {
        // An account matches when its e-mail text contains the address, so several accounts can
        // match.
        if (accounts.read(n).email.trimmed().contains(wanted))
            found.append(n);
    }
    return found;
}

QString QueuedSender::crLfLines(const QString &text)
{
    // Rewrites any mix of line ends as CR LF.
    return joinCrLf(splitLines(text));
}

int QueuedSender::queuedCount()
{
    Statement st(m_data.database(), QStringLiteral("SELECT COUNT(*) FROM ") + table(Queued));
    // Zero when the count gives no row.
    return st.step() ? int(st.integer(0)) : 0;
}

void QueuedSender::hookMessage(int percent)
{
    if (m_hooks.messageProgress)
        m_hooks.messageProgress(percent);
}

QueuedSender::Summary QueuedSender::run()
{
    Summary summary;
    QList<qint64> ids;
    {
        // The statement ends with its block, so it is finished before any row is moved or deleted.
        Statement st(m_data.database(),
                     QStringLiteral("SELECT ID FROM ") + table(Queued) +
                         QStringLiteral(" ORDER BY ID"));
        while (st.step())
            ids.append(st.integer(0));
    }
    const int n = int(ids.size());
    summary.total = n;
    // Integer division: with n = 3 the step is 33 and the total reaches 99 before the final 100;
    // with more than 100 messages it stays at 0.
    const int step = n > 0 ? 100 / n : 0;
    if (m_hooks.counter)
        m_hooks.counter(QStringLiteral("(0 / ") + QString::number(n) + QLatin1Char(')'));
    for (int i = 1; i <= n; ++i) {
        if (m_hooks.counter)
            m_hooks.counter(counterText(i, n));
        hookMessage(10);
        if (m_hooks.idle)
            m_hooks.idle();
        bool sent = false;
        // After a cancel the loop still runs to the end, sending nothing; each remaining message
        // counts as a failure.
        if (m_cancelled) {
            summary.cancelled = true;
        } else if (sendOne(ids.at(i - 1))) {
            ++summary.sent;
            // A message that was sent but could not be moved counts both as sent and as a failure,
            // so sent + failures can exceed total.
            sent = moveToSent(ids.at(i - 1));
        }
        if (!sent)
            ++summary.failures;
        hookMessage(100);
        if (m_hooks.totalProgress)
            m_hooks.totalProgress(i * step);
        if (m_hooks.idle)
            m_hooks.idle();
    }
    // The shared table is switched to the shown mailbox, or else left on Queued.
    m_data.selectMailbox(m_shown ? *m_shown : Queued);
    if (summary.failures > 0)
        m_dialogs.information(summaryText(summary.failures));
    if (m_hooks.totalProgress)
        m_hooks.totalProgress(100);
    return summary;
}

bool QueuedSender::configure(int account, bool reusing)
{
    const SmtpAccount smtp = SmtpAccount::read(m_settings, account);
    const AccountRecord record = AccountList(m_settings).read(account);
    std::optional<QString> password;
    if (!record.password.trimmed().isEmpty()) {
        password = AccountList(m_settings).storedPassword(account);
    } else if (!m_askPasswords) {
        // When prompting is turned off, an account without a password throws; sendOne catches this
        // and shows it as a send error.
        throw Error(noPasswordText(account));
    } else if (record.isPop && reusing) {
        // The open connection goes on for this sender and has logged in
        // already. One that is about to be replaced logs in anew, so its
        // password is asked for.
        password = QString();
    } else {
        // A cancelled prompt returns before any client setting changes.
        password = m_dialogs.enterPassword(connectionPasswordPromptText());
        if (!password)
            return false;
    }
    m_client.setHost(smtp.host);
    m_client.setPort(smtp.port);
    m_client.setUseTls(smtp.useTls);
    m_client.setUserName(smtp.userName);
    // An empty password from the reuse branch is not set, so the client keeps the password it
    // already has.
    if (!password->isEmpty() || !record.password.trimmed().isEmpty())
        m_client.setPassword(*password);
    // sendOne checks this flag before connecting; no account matching so far leaves it false.
    m_configured = true;
    return true;
}

bool QueuedSender::sendOne(qint64 id)
{
    ComposedMessage message;
    QString address;
    try {
        Statement row(m_data.database(), QStringLiteral("SELECT Hdrs, Msg FROM ") +
                                             table(Queued) + QStringLiteral(" WHERE ID = ?1"));
        row.bind(1, id);
        // A row missing at this point is not counted as sent.
        if (!row.step())
            return false; // gone since the run started
        // The stored header holds encoded words; the message is rebuilt
        // from the texts they stand for, so that nothing is encoded twice.
        const StoredHeader h = parseStoredHeader(row.text(0));
        // The address fields are decoded as address lists; the subject as plain text.
        message.from = TextDecoding::decodeHeaderValue(h.from, TextDecoding::Value::AddressList);
        message.subject = TextDecoding::decodeHeaderValue(h.subject);
        message.to = TextDecoding::decodeHeaderValue(h.to, TextDecoding::Value::AddressList);
        message.cc = TextDecoding::decodeHeaderValue(h.cc, TextDecoding::Value::AddressList);
        message.bcc = TextDecoding::decodeHeaderValue(h.bcc, TextDecoding::Value::AddressList);
        message.body = ComposedMessage::linesOf(row.text(1));
        Statement attcs(m_data.database(),
                        QStringLiteral("SELECT ATTCS FROM Attachm WHERE MSGID = ?1 AND MbxID = ?2"));
        attcs.bind(1, id).bind(2, Queued);
        if (attcs.step()) {
            for (const QString &entry : splitLines(attcs.text(0))) {
                // Blank entries, such as the one left by the list's final CR LF, are skipped.
                if (!entry.trimmed().isEmpty())
                    message.attachments.append(entry);
            }
        }
        hookMessage(25);
        if (m_hooks.current)
            m_hooks.current(message.subject);

        address = fromAddress(message.from).trimmed();
        // Reuse is decided before any configure call, from the previous From and the live
        // connection.
        const bool reusing = address == m_previousFrom && m_client.isConnected();
        // Each matching account configures the client in turn, so the settings of the last one
        // apply; with no match the earlier settings are left unchanged.
        for (int account : matchingAccounts(m_settings, address)) {
            if (!configure(account, reusing))
                return false; // the prompt was cancelled: no further box
        }

        // Built before connecting, so an address the parser refuses throws without opening a
        // connection.
        const MailMessage outgoing = message.sendingModel(m_data.attachmentsFolder());
        // The connection is replaced when the sender changes or the connection has dropped; the
        // same From keeps the open one.
        if (address != m_previousFrom || !m_client.isConnected()) {
            m_client.disconnectFromServer();
            if (!m_configured)
                throw Error(QStringLiteral("No account sends for \"%1\".").arg(message.from));
            m_client.connectToServer();
        }
        m_previousFrom = address;
        hookMessage(65);
        m_client.send(outgoing);
        return true;
    } catch (const Error &e) {
        // Recorded even on failure, so the next message from the same sender reuses the connection
        // if it is still open.
        m_previousFrom = address;
        m_dialogs.error(MessageSender::errorText(e.message()));
        return false;
    }
}

bool QueuedSender::moveToSent(qint64 id)
{
    Database &db = m_data.database();
    try {
        Transaction transaction(db);
        Statement row(db, QStringLiteral("SELECT READ, HasAttc, Hdrs, Msg FROM ") +
                              table(Queued) + QStringLiteral(" WHERE ID = ?1"));
        row.bind(1, id);
        // Thrown inside the try block, so a vanished row also ends in the recovered box and
        // returns false.
        if (!row.step())
            throw Error(QStringLiteral("The message is no longer in the Queued mailbox."));
        Statement insert(db, QStringLiteral("INSERT INTO ") + table(Sent) +
                                 QStringLiteral(" (READ, HasAttc, Hdrs, Msg) "
                                                "VALUES (?1, ?2, ?3, ?4)"));
        insert.bind(1, row.integer(0))
            .bind(2, row.integer(1))
            .bind(3, crLfLines(row.text(2)))
            .bind(4, crLfLines(row.text(3)));
        insert.exec();
        // The new Sent ID is what the Attachm row is moved to.
        const qint64 sentId = db.lastInsertRowId();
        Statement attachm(db, QStringLiteral("UPDATE Attachm SET MSGID = ?1, MbxID = ?2 "
                                             "WHERE MSGID = ?3 AND MbxID = ?4"));
        // A message without an Attachm row leaves this update with nothing to change.
        attachm.bind(1, sentId).bind(2, Sent).bind(3, id).bind(4, Queued);
        attachm.exec();
        Statement remove(db, QStringLiteral("DELETE FROM ") + table(Queued) +
                                 QStringLiteral(" WHERE ID = ?1"));
        remove.bind(1, id);
        remove.exec();
        // Insert, move and delete commit together; on any bf::Error none of them is kept and the
        // message stays in Queued.
        transaction.commit();
        return true;
    } catch (const Error &) {
        m_dialogs.message(MessageSender::recoveredText(), QStringLiteral("Write failed recover!"),
                          Dialogs::Icon::Information, Dialogs::Ok);
        return false;
    }
}

} // namespace bf
