#include "MessageListLoader.h"

#include "common/Error.h"
#include "reading/ListHeaders.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include <QHash>

#include <sqlite3.h>

namespace bf
{

namespace
{

// HasAttc as the table object reads a boolean: a number is true when it is
// not zero, a text when it says "true" or holds a non-zero number.
bool booleanValue(const Statement &st, int column)
{
    switch (st.type(column)) {
    case SQLITE_INTEGER:
        return st.integer(column) != 0;
    case SQLITE_FLOAT:
        return st.value(column).toDouble() != 0;
    case SQLITE_NULL:
        return false;
    default: {
        const QString s = st.text(column).trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
    }
    }
}

// The number of entries of the first attachment list of each message of the
// mailbox, by message ID. MSGID is matched as the filter on the attachment
// table matches it: a stored number equal to the ID.
QHash<qint64, int> attachmentCounts(Database &db, const QString &mailbox)
{
    QHash<qint64, int> counts;
    Statement st(
        db, QStringLiteral("SELECT MSGID, ATTCS FROM Attachm WHERE MbxID = ?1 ORDER BY rowid"));
    st.bind(1, mailbox);
    while (st.step()) {
        qint64 id = 0;
        if (st.type(0) == SQLITE_INTEGER) {
            id = st.integer(0);
        } else if (st.type(0) == SQLITE_FLOAT) {
            const double d = st.value(0).toDouble();
            if (d != double(qint64(d)))
                continue;
            id = qint64(d);
        } else {
            continue; // a text MSGID never equals the decimal text of an ID
        }
        if (!counts.contains(id))
            counts.insert(id, int(MessageRecord::attachmentEntries(st.text(1)).size()));
    }
    return counts;
}

} // namespace

qint64 MessageListLoader::utf16Length(std::string_view utf8)
{
    // Every byte that does not continue a sequence starts one character; the
    // four-byte sequences need two UTF-16 units.
    qint64 n = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        n += (c & 0xC0) != 0x80;
        n += c >= 0xF0;
    }
    return n;
}

QList<MessageListRow> MessageListLoader::load(TDataForm &data, const QString &mailbox)
{
    data.selectMailbox(mailbox);
    Table &table = data.MailboxTbl;
    table.clearFilter();
    table.first(); // the store's error when the table could not be opened

    QList<MessageListRow> rows;
    rows.reserve(table.recordCount());
    try {
        Statement st(data.database(), QStringLiteral("SELECT ID, READ, Hdrs, Msg, HasAttc FROM ") +
                                          Database::quoteIdentifier(table.tableName()) +
                                          QStringLiteral(" ORDER BY rowid"));
        QList<qsizetype> withAttachments;
        while (st.step()) {
            if (st.type(0) == SQLITE_NULL)
                continue;
            MessageListRow row;
            if (st.type(0) == SQLITE_INTEGER) {
                row.id = st.integer(0);
            } else {
                bool ok = false;
                row.id = st.text(0).trimmed().toLongLong(&ok);
                if (!ok)
                    continue;
            }
            row.status = int(st.integer(1));
            const std::string_view hdrs =
                st.type(2) == SQLITE_NULL ? std::string_view() : st.utf8(2);
            const ListHeaders h = ListHeaders::parseUtf8(hdrs);
            row.from = h.from;
            row.subject = h.subject;
            row.date = h.date;
            const std::string_view msg =
                st.type(3) == SQLITE_NULL ? std::string_view() : st.utf8(3);
            row.characters = utf16Length(hdrs) + utf16Length(msg);
            if (booleanValue(st, 4))
                withAttachments.append(rows.size());
            rows.append(std::move(row));
        }
        if (!withAttachments.isEmpty()) {
            const QHash<qint64, int> counts =
                attachmentCounts(data.database(), trimmedName(mailbox));
            for (qsizetype i : withAttachments)
                rows[i].attachments = counts.value(rows[i].id, 0);
        }
    } catch (const Error &) {
        // A failure while reading ends the listing with what was read.
    }
    return rows;
}

int MessageListLoader::storedStatus(TDataForm &data, const QString &idText)
{
    Table &table = data.MailboxTbl;
    table.setFilter(Filter(QStringLiteral("ID"), idText));
    table.setFiltered(true);
    try {
        const int status = int(table.asInteger(QStringLiteral("READ")));
        table.clearFilter();
        return status;
    } catch (...) {
        table.clearFilter();
        throw;
    }
}

} // namespace bf
