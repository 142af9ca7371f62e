#include "MessageOperations.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/TextLines.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

namespace bf
{

static const QString Trash = QStringLiteral("Trash");

void MessageOperations::findSelected(const MessageSelection &selection)
{
    Table &table = m_data.MailboxTbl;
    if (!table.isOpen() || table.tableName() != mailboxTableName(selection.mailbox))
        m_data.selectMailbox(selection.mailbox);
    table.setFilter(Filter(QStringLiteral("ID"), selection.id));
    table.setFiltered(true);
    if (table.recordCount() == 0)
        throw Error(QStringLiteral("The message %1 is no longer in the mailbox %2.")
                        .arg(selection.id, selection.mailbox));
}

void MessageOperations::resetTables(const QString &mailbox)
{
    // Selecting closes the shared table, which drops a pending insert or edit.
    m_data.AttachmTbl.cancel();
    try {
        m_data.AttachmTbl.clearFilter();
    } catch (const Error &) {
    }
    m_data.MailboxTbl.close();
    m_data.selectMailbox(mailbox);
}

qint64 MessageOperations::MoveMessage(const MessageSelection &selection, const QString &target)
{
    Table &mbx = m_data.MailboxTbl;
    Table &att = m_data.AttachmTbl;
    findSelected(selection);

    const QString sourceTable = mbx.tableName();
    const qint64 sourceKey = mbx.currentKey();
    const QString oldId = mbx.asString(QStringLiteral("ID"));
    const qint64 status = mbx.asInteger(QStringLiteral("READ"));
    const bool hasAttc = mbx.asBool(QStringLiteral("HasAttc"));
    // Stored texts end every line with CR LF, whatever the row held before.
    const QString hdrs = joinCrLf(splitLines(mbx.asString(QStringLiteral("Hdrs"))));
    const QString body = joinCrLf(splitLines(mbx.asString(QStringLiteral("Msg"))));

    // The copy is written and the attachment list re-keyed before the source
    // row goes, all in one transaction: a failure at any step leaves the
    // message where it was, with its attachment list.
    qint64 newId = 0;
    try {
        Transaction transaction(m_data.database());
        m_data.selectMailbox(target);
        mbx.insert();
        mbx.setInteger(QStringLiteral("READ"), status);
        mbx.setBool(QStringLiteral("HasAttc"), hasAttc);
        mbx.setString(QStringLiteral("Hdrs"), hdrs);
        mbx.setString(QStringLiteral("Msg"), body);
        mbx.refresh();
        newId = mbx.asInteger(QStringLiteral("ID"));

        att.setFilter(Filter(QStringLiteral("MSGID"), oldId)
                          .andWhere(QStringLiteral("MbxID"), selection.mailbox));
        att.setFiltered(true);
        if (att.recordCount() > 0) {
            att.first();
            att.setString(QStringLiteral("MSGID"), QString::number(newId));
            att.setString(QStringLiteral("MbxID"), target);
            att.refresh();
        }
        att.clearFilter();

        Statement remove(m_data.database(), QStringLiteral("DELETE FROM ") +
                                                Database::quoteIdentifier(sourceTable) +
                                                QStringLiteral(" WHERE rowid = ?1"));
        remove.bind(1, sourceKey);
        remove.exec();
        transaction.commit();
    } catch (const Error &) {
        resetTables(selection.mailbox);
        throw;
    }
    m_data.selectMailbox(selection.mailbox);
    return newId;
}

void MessageOperations::deleteForGood(const MessageSelection &selection)
{
    Table &mbx = m_data.MailboxTbl;
    Table &att = m_data.AttachmTbl;
    findSelected(selection);
    try {
        Transaction transaction(m_data.database());
        mbx.deleteRow();
        att.setFilter(Filter(QStringLiteral("MSGID"), selection.id)
                          .andWhere(QStringLiteral("MbxID"), trimmedName(selection.mailbox)));
        att.setFiltered(true);
        if (att.recordCount() > 0) {
            att.first();
            att.deleteRow();
        }
        att.clearFilter();
        transaction.commit();
    } catch (const Error &) {
        resetTables(selection.mailbox);
        throw;
    }
    mbx.clearFilter();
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
    const QString options = QStringLiteral("ApplicationOpt");
    if (m_settings.readBool(options, QStringLiteral("WarnOnDel"), true) &&
        m_dialogs.message(QStringLiteral("Are you sure you want to delete this message?"),
                          QStringLiteral("Question"), Dialogs::Icon::Information,
                          Dialogs::Buttons(Dialogs::Yes) | Dialogs::No) != Dialogs::Yes)
        return update;
    if (!selection.hasSelectedRow())
        return update;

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
    if (!m_dialogs.question(QStringLiteral(
            "Are you sure you want to delete all the messages in the trash folder?")))
        return update;
    const bool mailboxWindow = selection.window == MessageSelection::Window::Mailbox;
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
        if (m_data.AttachmTbl.isOpen())
            m_data.AttachmTbl.refresh();
    } catch (const Error &) {
        // Emptying the trash reports nothing; the store is as it was.
        if (mailboxWindow)
            m_data.selectMailbox(selection.mailbox);
        return update;
    }
    if (mailboxWindow) {
        m_data.selectMailbox(selection.mailbox);
        if (selection.mailbox == Trash) {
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
    findSelected(selection);
    Table &mbx = m_data.MailboxTbl;
    try {
        mbx.setInteger(QStringLiteral("READ"), status);
        mbx.refresh();
    } catch (const Error &) {
        mbx.cancel();
        mbx.clearFilter();
        throw;
    }
    mbx.clearFilter();
    update.rowStatus = status;
    return update;
}

} // namespace bf
