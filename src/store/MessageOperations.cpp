#include "MessageOperations.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/TextLines.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/MessageRow.h"
#include "store/TDataForm.h"

namespace bf
{

static const QString Trash = QStringLiteral("Trash");

MessageRow MessageOperations::findSelected(const MessageSelection &selection)
{
    Table &table = m_data.MailboxTbl;
    if (!table.isOpen() || table.tableName() != mailboxTableName(selection.mailbox))
        m_data.selectMailbox(selection.mailbox);
    if (table.isOpen() && table.filtered())
        table.clearFilter();
    const std::optional<MessageRow> row = MessageRow::read(m_data, selection.id);
    if (!row)
        throw Error(QStringLiteral("The message %1 is no longer in the mailbox %2.")
                        .arg(selection.id, selection.mailbox));
    return *row;
}

void MessageOperations::resetSharedTable(const QString &mailbox)
{
    // The snapshot may have dropped a row that the rollback brought back.
    m_data.MailboxTbl.close();
    m_data.selectMailbox(mailbox);
}

// The first attachment list of a message, as the rowid of its Attachm row.
static std::optional<qint64> attachmentRow(Database &db, const QString &id, const QString &mailbox)
{
    Statement st(db, QStringLiteral("SELECT rowid FROM Attachm WHERE MSGID = ?1 AND MbxID = ?2 "
                                    "ORDER BY rowid LIMIT 1"));
    st.bind(1, id.trimmed()).bind(2, mailbox);
    if (!st.step())
        return std::nullopt;
    return st.integer(0);
}

qint64 MessageOperations::MoveMessage(const MessageSelection &selection, const QString &target)
{
    MessageRow row = findSelected(selection);
    const QString oldId = QString::number(row.id);
    // Stored texts end every line with CR LF, whatever the row held before.
    row.hdrs = joinCrLf(splitLines(row.hdrs));
    row.msg = joinCrLf(splitLines(row.msg));

    // The copy is written and the attachment list re-keyed before the source
    // row goes, all in one transaction: a failure at any step leaves the
    // message where it was, with its attachment list.
    Database &db = m_data.database();
    qint64 newId = 0;
    try {
        Transaction transaction(db);
        newId = MessageRow::insert(m_data, target, row);
        if (const std::optional<qint64> list = attachmentRow(db, oldId, selection.mailbox)) {
            Statement rekey(
                db, QStringLiteral("UPDATE Attachm SET MSGID = ?1, MbxID = ?2 WHERE rowid = ?3"));
            rekey.bind(1, QString::number(newId)).bind(2, target).bind(3, *list);
            rekey.exec();
        }
        MessageRow::remove(m_data, row.id);
        transaction.commit();
    } catch (const Error &) {
        resetSharedTable(selection.mailbox);
        throw;
    }
    return newId;
}

void MessageOperations::deleteForGood(const MessageSelection &selection)
{
    const MessageRow row = findSelected(selection);
    Database &db = m_data.database();
    try {
        Transaction transaction(db);
        MessageRow::remove(m_data, row.id);
        if (const std::optional<qint64> list =
                attachmentRow(db, QString::number(row.id), trimmedName(selection.mailbox))) {
            Statement remove(db, QStringLiteral("DELETE FROM Attachm WHERE rowid = ?1"));
            remove.bind(1, *list);
            remove.exec();
        }
        transaction.commit();
    } catch (const Error &) {
        resetSharedTable(selection.mailbox);
        throw;
    }
}

WindowUpdate MessageOperations::deleteMessage(const MessageSelection &selection)
{
    WindowUpdate update;
    if (!selection.messageButtonsEnabled) {
        m_dialogs.information(QStringLiteral("Please select message to delete first."));
        return update;
    }
    if (!selection.hasWindow())
        return update;
    // A store that takes no writes says so before the question, not after.
    m_data.database().requireWritable();
    const QString options = QStringLiteral("ApplicationOpt");
    if (m_settings.readBool(options, QStringLiteral("WarnOnDel"), true) &&
        m_dialogs.message(QStringLiteral("Are you sure you want to delete this message?"),
                          QStringLiteral("Question"), Dialogs::Icon::Information,
                          Dialogs::Buttons(Dialogs::Yes) | Dialogs::No) != Dialogs::Yes)
        return update;
    if (!selection.hasSelectedRow())
        return update;

    // The buttons go off before the store is touched, so that a delete that
    // fails leaves them off rather than offering commands on a message that
    // may no longer be there.
    if (m_disableMessageButtons)
        m_disableMessageButtons();
    if (m_settings.readBool(options, QStringLiteral("MoveToTrashOnDel"), true) &&
        trimmedName(selection.mailbox) != Trash)
        MoveMessage(selection, Trash);
    else
        deleteForGood(selection);
    update.disableMessageButtons = true;
    update.removeSelectedMessage = true;
    return update;
}

WindowUpdate MessageOperations::transferMessage(const MessageSelection &selection,
                                                const QString &target)
{
    WindowUpdate update;
    if (!selection.hasWindow())
        return update;
    if (!selection.hasSelectedRow()) {
        m_dialogs.information(
            QStringLiteral("Please select the message you would like to move first."));
        return update;
    }
    MoveMessage(selection, target);
    update.removeSelectedMessage = true;
    update.disableMessageButtons = true;
    return update;
}

WindowUpdate MessageOperations::emptyTrash(const MessageSelection &selection)
{
    WindowUpdate update;
    // Emptying the trash swallows its errors; a store that takes no writes
    // is told before the question instead.
    m_data.database().requireWritable();
    if (!m_dialogs.question(QStringLiteral(
            "Are you sure you want to delete all the messages in the trash folder?")))
        return update;
    const bool mailboxWindow = selection.window == MessageSelection::Window::Mailbox;
    bool emptied = false;
    try {
        {
            Transaction transaction(m_data.database());
            Statement(m_data.database(), QStringLiteral("DELETE FROM ") +
                                             Database::quoteIdentifier(mailboxTableName(Trash)))
                .exec();
            Statement attachments(m_data.database(),
                                  QStringLiteral("DELETE FROM Attachm WHERE MbxID = ?1"));
            attachments.bind(1, Trash);
            attachments.exec();
            transaction.commit();
        }
        // The shared table may hold the rows just deleted; read it again.
        if (m_data.MailboxTbl.tableName() == mailboxTableName(Trash))
            m_data.selectMailbox(Trash);
        emptied = true;
    } catch (const Error &) {
        // Emptying the trash reports nothing; the store is as it was.
    }
    if (mailboxWindow) {
        Table &table = m_data.MailboxTbl;
        if (!table.isOpen() || table.tableName() != mailboxTableName(selection.mailbox))
            m_data.selectMailbox(selection.mailbox);
        if (emptied && selection.mailbox == Trash) {
            update.relist = true;
            update.clearWindow = true;
            update.disableMessageButtons = true;
        }
    }
    return update;
}

WindowUpdate MessageOperations::changeStatus(const MessageSelection &selection, int status)
{
    WindowUpdate update;
    if (!selection.hasWindow())
        return update;
    if (selection.window == MessageSelection::Window::SearchResults) {
        m_dialogs.information(QStringLiteral(
            "Changing status is currently not available from the search result window."));
        return update;
    }
    if (!selection.hasSelectedRow())
        return update;
    const MessageRow row = findSelected(selection);
    MessageRow::writeStatus(m_data, row.id, status);
    update.rowStatus = status;
    return update;
}

} // namespace bf
