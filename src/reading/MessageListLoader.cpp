#include "MessageListLoader.h"

#include "common/Error.h"
#include "reading/ListHeaders.h"
#include "retrieval/TextDecoding.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include <QHash>

#include <memory>

#include <cstring>

#include <sqlite3.h>

namespace bf
{

namespace
{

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

// The From, Subject and Sent at texts of a row as the user reads them, with
// their encoded words decoded.
void decodeTexts(MessageListRow &row)
{
    const QStringView stored(row.texts);
    const QStringView from = stored.left(row.fromLength);
    const QStringView subject = stored.mid(row.fromLength, row.subjectLength);
    const QStringView date = stored.mid(row.fromLength + row.subjectLength);
    QString shown;
    shown.reserve(stored.size());
    // The From text is taken over as the To of a reply: it stays an address list.
    TextDecoding::appendHeaderValue(from, &shown, TextDecoding::Value::AddressList);
    const qsizetype fromLength = shown.size();
    TextDecoding::appendHeaderValue(subject, &shown);
    const qsizetype subjectLength = shown.size() - fromLength;
    TextDecoding::appendHeaderValue(date, &shown);
    row.texts = shown;
    row.fromLength = fromLength;
    row.subjectLength = subjectLength;
}

} // namespace

qint64 MessageListLoader::utf16Length(std::string_view utf8)
{
    // Every byte that does not continue a sequence (10xxxxxx) starts one
    // character, and the four-byte sequences (11110xxx) need two UTF-16
    // units. Bodies run to many megabytes per listing, so the bytes are
    // counted eight at a time: in each byte of a word, bit 7 of
    // w & ~(w << 1) says "continuation" and bit 7 of w & w<<1 & w<<2 & w<<3
    // says "four-byte lead".
    constexpr quint64 High = 0x8080808080808080ULL;
    constexpr quint64 Ones = 0x0101010101010101ULL;
    auto countHigh = [](quint64 bits) { return qint64((((bits >> 7) & (Ones)) * Ones) >> 56); };
    const char *p = utf8.data();
    const size_t n = utf8.size();
    qint64 units = qint64(n);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if ((w & High) == 0)
            continue; // plain ASCII
        const quint64 w2 = w & (w << 1);
        units -= countHigh(w & ~(w << 1) & High);
        units += countHigh(w2 & (w2 << 2) & High);
    }
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        units -= (c & 0xC0) == 0x80;
        units += c >= 0xF0;
    }
    return units;
}

QList<MessageListRow> MessageListLoader::load(TDataForm &data, const QString &mailbox)
{
    Table &table = data.MailboxTbl;
    const bool blank = trimmedName(mailbox).isEmpty();
    // A blank name selects nothing: the shared table stays on its table.
    const QString tableName = blank ? table.tableName() : mailboxTableName(mailbox);

    std::unique_ptr<Statement> scan;
    try {
        if (blank)
            table.first(); // the store's error when that table is closed
        scan = std::make_unique<Statement>(
            data.database(), QStringLiteral("SELECT rowid, ID, READ, Hdrs, Msg, HasAttc FROM ") +
                                 Database::quoteIdentifier(tableName) +
                                 QStringLiteral(" ORDER BY rowid"));
    } catch (const Error &) {
        // Selecting the mailbox leaves the shared table closed; reading from
        // it then gives the store's own error, as every reader of it gets.
        data.selectMailbox(mailbox);
        table.clearFilter();
        table.first();
        throw;
    }

    QList<MessageListRow> rows;
    QList<qint64> keys;
    bool complete = false;
    try {
        QList<qsizetype> withAttachments;
        std::string from, subject, date, texts; // reused from row to row
        while (scan->step()) {
            keys.append(scan->integer(0));
            if (scan->type(1) == SQLITE_NULL)
                continue;
            MessageListRow row;
            if (scan->type(1) == SQLITE_INTEGER) {
                row.id = scan->integer(1);
            } else {
                bool ok = false;
                row.id = scan->text(1).trimmed().toLongLong(&ok);
                if (!ok)
                    continue;
            }
            row.status = int(scan->integer(2));
            const std::string_view hdrs =
                scan->type(3) == SQLITE_NULL ? std::string_view() : scan->utf8(3);
            ListHeaders::collectUtf8(hdrs, from, subject, date);
            texts.assign(from).append(subject).append(date);
            row.texts = QString::fromUtf8(texts.data(), qsizetype(texts.size()));
            row.fromLength = utf16Length(from);
            row.subjectLength = utf16Length(subject);
            // Most rows hold no encoded word: their texts are the bytes.
            if (TextDecoding::mayHoldEncodedWords(std::string_view(texts)))
                decodeTexts(row);
            const std::string_view msg =
                scan->type(4) == SQLITE_NULL ? std::string_view() : scan->utf8(4);
            row.characters = utf16Length(hdrs) + utf16Length(msg);
            if (scan->boolean(5))
                withAttachments.append(rows.size());
            rows.append(std::move(row));
        }
        complete = true;
        if (!withAttachments.isEmpty()) {
            const QHash<qint64, int> counts =
                attachmentCounts(data.database(), trimmedName(mailbox));
            for (qsizetype i : withAttachments)
                rows[i].attachments = counts.value(rows[i].id, 0);
        }
    } catch (const Error &) {
        // A failure while reading ends the listing with what was read; but
        // damage is not hidden behind a shorter list.
        if (data.database().damaged()) {
            scan.reset();
            data.selectMailbox(mailbox);
            throw;
        }
    }
    scan.reset();

    // The scan has just read every key of the table: it is the shared
    // table's snapshot, so selecting the mailbox need not read them again.
    if (blank)
        table.clearFilter();
    else if (complete)
        data.selectMailbox(mailbox, keys);
    else
        data.selectMailbox(mailbox);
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
