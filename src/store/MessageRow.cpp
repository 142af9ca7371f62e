#include "MessageRow.h"

#include "common/Error.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

namespace bf
{

static QString sharedTable(TDataForm &data)
{
    Table &table = data.MailboxTbl;
    if (!table.isOpen())
        throw Error(QStringLiteral("Operation is not allowed when the object is closed."));
    return Database::quoteIdentifier(table.tableName());
}

std::optional<MessageRow> MessageRow::read(TDataForm &data, const QString &id)
{
    Statement st(data.database(), QStringLiteral("SELECT ID, READ, Hdrs, Msg, HasAttc FROM ") +
                                      sharedTable(data) + QStringLiteral(" WHERE ID = ?1"));
    st.bind(1, id.trimmed());
    if (!st.step())
        return std::nullopt;
    MessageRow row;
    row.id = st.integer(0);
    row.status = int(st.integer(1));
    row.hdrs = st.text(2);
    row.msg = st.text(3);
    row.hasAttc = st.integer(4) != 0;
    return row;
}

void MessageRow::writeStatus(TDataForm &data, qint64 id, int status)
{
    // Through the shared table when its snapshot holds the row, so that the
    // values it keeps of its current row stay true. A table that has not read
    // its keys yet (a listing still reads them) keeps no values, and reading
    // them now would cost a scan of the whole mailbox.
    Table &table = data.MailboxTbl;
    if (table.isOpen() && !table.editing() && table.keysRead() && table.locateKey(id)) {
        table.setInteger(QStringLiteral("READ"), status);
        table.post();
        return;
    }
    Statement st(data.database(), QStringLiteral("UPDATE ") + sharedTable(data) +
                                      QStringLiteral(" SET READ = ?1 WHERE ID = ?2"));
    st.bind(1, qint64(status)).bind(2, id);
    st.exec();
}

void MessageRow::remove(TDataForm &data, qint64 id)
{
    Table &table = data.MailboxTbl;
    if (table.isOpen() && !table.editing() && table.locateKey(id)) {
        table.deleteRow();
        return;
    }
    Statement st(data.database(), QStringLiteral("DELETE FROM ") + sharedTable(data) +
                                      QStringLiteral(" WHERE ID = ?1"));
    st.bind(1, id);
    st.exec();
}

qint64 MessageRow::insert(TDataForm &data, const QString &mailbox, const MessageRow &row)
{
    Statement st(data.database(),
                 QStringLiteral("INSERT INTO ") +
                     Database::quoteIdentifier(mailboxTableName(mailbox)) +
                     QStringLiteral(" (READ, HasAttc, Hdrs, Msg) VALUES (?1, ?2, ?3, ?4)"));
    st.bind(1, qint64(row.status))
        .bind(2, qint64(row.hasAttc ? 1 : 0))
        .bind(3, row.hdrs)
        .bind(4, row.msg);
    st.exec();
    return data.database().lastInsertRowId();
}

} // namespace bf
