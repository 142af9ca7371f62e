/*
 * Rewrites a message already stored in a mailbox with the contents of a composed message. It
 * checks the required fields, telling the user and returning nothing when some are missing, then
 * builds the header block and body. Inside one transaction it confirms the row exists, updates it
 * and brings its attachment row in line, then commits and refreshes the shared mailbox table when
 * that table shows this mailbox. The result is the length of headers plus body in UTF-16 units.
 */
#include "StoredMessageRewriter.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/TextLines.h"
#include "store/Database.h"
#include "store/HeaderBlockGenerator.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"
#include "store/Table.h"

namespace bf
{

std::optional<qint64> StoredMessageRewriter::rewrite(const ComposedMessage &message,
                                                     const QString &mailbox, const QString &id)
{
    if (!message.hasRequiredFields()) {
        m_dialogs.information(ComposedMessage::requiredFieldsText());
        return std::nullopt;
    }
    bool ok = false;
    // A non-numeric id cannot match any row, so it gets the same error as a missing message.
    const qint64 key = id.trimmed().toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("There is no message %1 in the mailbox %2.").arg(id, mailbox));
    // Parsing the address lists may refuse the message; nothing is written then.
    const MailMessage model = message.storedModel();
    // m_clock, when set, supplies the time for the generated headers instead of the current time.
    const QString hdrs = joinCrLf(
        HeaderBlockGenerator::generate(model, m_clock ? m_clock() : QDateTime::currentDateTime()));
    const QString msg = message.storedBody();
    const bool hasAttc = !message.attachments.isEmpty();
    const QString owner = trimmedName(mailbox);

    Database &db = m_data.database();
    {
        Transaction transaction(db);
        Statement present(db, QStringLiteral("SELECT 1 FROM ") +
                                  Database::quoteIdentifier(mailboxTableName(mailbox)) +
                                  QStringLiteral(" WHERE ID = ?1"));
        present.bind(1, key);
        // Checked inside the transaction, so the update below never runs for a missing row.
        if (!present.step())
            throw Error(
                QStringLiteral("There is no message %1 in the mailbox %2.").arg(id, mailbox));
        Statement update(db, QStringLiteral("UPDATE ") +
                                 Database::quoteIdentifier(mailboxTableName(mailbox)) +
                                 QStringLiteral(" SET READ = 1, HasAttc = ?1, Hdrs = ?2, Msg = ?3 "
                                                "WHERE ID = ?4"));
        update.bind(1, qint64(hasAttc ? 1 : 0)).bind(2, hdrs).bind(3, msg).bind(4, key);
        update.exec();

        Statement find(db, QStringLiteral("SELECT rowid FROM Attachm WHERE MSGID = ?1 AND "
                                          "MbxID = ?2"));
        find.bind(1, key).bind(2, owner);
        const bool exists = find.step();
        // The attachment row is matched to the message: deleted when there are no attachments,
        // inserted when there are and none exists, otherwise its list replaced.
        if (!hasAttc) {
            if (exists) {
                Statement del(db, QStringLiteral("DELETE FROM Attachm WHERE MSGID = ?1 AND "
                                                 "MbxID = ?2"));
                del.bind(1, key).bind(2, owner);
                del.exec();
            }
        } else if (!exists) {
            Statement insert(db, QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) "
                                                "VALUES (?1, ?2, ?3)"));
            insert.bind(1, key).bind(2, mailbox).bind(3, message.attachmentListText());
            insert.exec();
        } else {
            Statement replace(db, QStringLiteral("UPDATE Attachm SET ATTCS = ?1 WHERE MSGID = ?2 "
                                                 "AND MbxID = ?3"));
            replace.bind(1, message.attachmentListText()).bind(2, key).bind(3, owner);
            replace.exec();
        }
        transaction.commit();
    }
    // The shared table re-reads the rewritten row when it is on this mailbox.
    Table &table = m_data.MailboxTbl;
    if (table.isOpen() && table.tableName() == mailboxTableName(mailbox))
        m_data.selectMailbox(mailbox);
    return qint64(hdrs.size()) + qint64(msg.size());
}

} // namespace bf
