/*
 * Stores a composed message in a mailbox table. SaveMsgToFiles checks the required fields, builds
 * the header block once from storedModel and HeaderBlockGenerator, and lets writeRows insert the
 * message row and, when there are attachments, its Attachm row in one transaction. m_failure
 * records why the last try failed, and saveWithRetry reads it to decide on a second try and on
 * which boxes to show. The shared mailbox table is switched afterwards to the shown mailbox, or
 * else to the one saved to.
 */
#include "OutgoingMessageSaver.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/TextLines.h"
#include "store/Database.h"
#include "store/HeaderBlockGenerator.h"
#include "store/MessageRecord.h"
#include "store/MessageRow.h"
#include "store/TDataForm.h"

namespace bf
{

OutgoingMessageSaver::OutgoingMessageSaver(TDataForm &data, Dialogs &dialogs)
    : m_data(data), m_dialogs(dialogs)
{
}

QString OutgoingMessageSaver::attachmentFailureText()
{
    return QStringLiteral(
        "Write failed when writing to attachment database! Try running the repair tool.");
}

QString OutgoingMessageSaver::draftFailureText()
{
    return QStringLiteral(
        "Write fail when trying to write to the draft mailbox! Try running the repair tool.");
}

QString OutgoingMessageSaver::queuedFailureText()
{
    return QStringLiteral(
        "Write fail when trying to write to the Queued mailbox! Try running the repair tool.");
}

QString OutgoingMessageSaver::sentFailureText()
{
    return QStringLiteral("Write fail when trying to write the message to the Sent database! "
                          "Try running the repair tool.");
}

std::optional<qint64> OutgoingMessageSaver::SaveMsgToFiles(const ComposedMessage &message,
                                                           const QString &mailbox)
{
    // Reset so that the reason from an earlier call does not carry over.
    m_failure = Failure::None;
    if (!message.hasRequiredFields()) {
        m_failure = Failure::Refused;
        m_dialogs.information(ComposedMessage::requiredFieldsText());
        return std::nullopt;
    }
    // Parsing the address lists may refuse the message; nothing is written then.
    const MailMessage model = message.storedModel();
    const QStringList lines =
        HeaderBlockGenerator::generate(model, m_clock ? m_clock() : QDateTime::currentDateTime());
    // The header is made once, so the retry writes the same Date as the first try.
    const QString hdrs = joinCrLf(lines);

    std::optional<qint64> id = writeRows(mailbox, hdrs, message);
    // A list the store refused is tried once more, with its message row,
    // since the two are written together.
    if (!id && m_failure == Failure::AttachmentList)
        id = writeRows(mailbox, hdrs, message);
    // The table is switched back whether or not the save worked.
    switchBack(mailbox);
    // A success on the retry clears the failure of the first try.
    if (id)
        m_failure = Failure::None;
    return id;
}

std::optional<qint64> OutgoingMessageSaver::writeRows(const QString &mailbox, const QString &hdrs,
                                                      const ComposedMessage &message)
{
    Database &db = m_data.database();
    try {
        Transaction transaction(db);
        MessageRow row;
        // New rows are stored as Unread.
        row.status = MessageRecord::Unread;
        row.hasAttc = !message.attachments.isEmpty();
        row.hdrs = hdrs;
        row.msg = message.storedBody();
        const qint64 id = MessageRow::insert(m_data, mailbox, row);
        // The Attachm row is written only when there are attachments; the mailbox name and the new
        // ID together identify it.
        if (row.hasAttc && !TryWritingAttachment(mailbox, id, message.attachmentListText())) {
            m_failure = Failure::AttachmentList;
            return std::nullopt; // the transaction rolls the message row back
        }
        transaction.commit();
        return id;
    } catch (const Error &) {
        // Any bf::Error from the insert or the commit counts as a message-row failure.
        m_failure = Failure::MessageRow;
        return std::nullopt;
    }
}

bool OutgoingMessageSaver::TryWritingAttachment(const QString &mailbox, qint64 id,
                                                const QString &list)
{
    try {
        Statement st(
            m_data.database(),
            QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, ?3)"));
        st.bind(1, id).bind(2, mailbox).bind(3, list);
        st.exec();
        return true;
    } catch (const Error &) {
        // The error is swallowed here; writeRows turns false into an attachment-list failure.
        return false;
    }
}

void OutgoingMessageSaver::switchBack(const QString &mailbox)
{
    // Re-opening the table also lets its snapshot see the new row.
    m_data.selectMailbox(m_shown ? *m_shown : mailbox);
}

std::optional<qint64> OutgoingMessageSaver::saveWithRetry(const ComposedMessage &message,
                                                          const QString &mailbox,
                                                          const QString &failureText)
{
    std::optional<qint64> id = SaveMsgToFiles(message, mailbox);
    // A refusal is not retried: nothing would change, and its box has already been shown.
    if (!id && m_failure != Failure::Refused)
        id = SaveMsgToFiles(message, mailbox);
    if (id || m_failure == Failure::Refused)
        return id;
    // For a list failure the user sees two boxes: the attachment text with caption "Information"
    // and no icon, then the given text.
    if (m_failure == Failure::AttachmentList)
        m_dialogs.message(attachmentFailureText(), QStringLiteral("Information"),
                          Dialogs::Icon::None, Dialogs::Ok);
    m_dialogs.message(failureText, QStringLiteral("Write failed"), Dialogs::Icon::Information,
                      Dialogs::Ok);
    return std::nullopt;
}

} // namespace bf
