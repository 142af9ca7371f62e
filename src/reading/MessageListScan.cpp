/*
 * Reads a mailbox's table through one query over rowid, ID, READ, Hdrs, Msg and HasAttc, ordered
 * by rowid, so rows come in table order. step() moves the query, key() gives the current rowid,
 * and read() turns the current record into a row. Attachment counts come one of two ways. If
 * readAttachmentCounts() runs before the rows are read, every row takes its count from one map of
 * the whole mailbox. Otherwise rows are marked UnknownCount, and countAttachments() later fills a
 * batch of them from a query limited to that batch's ID range.
 */
#include "MessageListScan.h"

#include "common/Error.h"
#include "reading/ListHeaders.h"
#include "reading/MessageListLoader.h"
#include "retrieval/TextDecoding.h"
#include "store/Database.h"
#include "store/MessageRecord.h"

#include <sqlite3.h>

namespace bf
{

namespace
{

// The From, Subject and Sent at texts of a row as the user reads them, with
// their encoded words decoded.
void decodeTexts(MessageListRow &row)
{
    // The texts still hold the stored, undecoded pieces, cut at the lengths read() measured.
    // Decoding changes those lengths, so the lengths are measured again on the new string: for
    // example a 14-unit subject "=?utf-8?q?Hi?=" becomes 2 units.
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

MessageListScan::MessageListScan(Database &db, const QString &tableName,
                                 const QString &attachmentMailbox)
    : m_db(db), m_attachmentMailbox(attachmentMailbox)
{
    m_scan = std::make_unique<Statement>(
        db, QStringLiteral("SELECT rowid, ID, READ, Hdrs, Msg, HasAttc FROM ") +
                Database::quoteIdentifier(tableName) + QStringLiteral(" ORDER BY rowid"));
}

MessageListScan::~MessageListScan() = default;

namespace
{

// The entry count of the first list of each message that st gives, by ID.
QHash<qint64, int> readCounts(Statement &st)
{
    QHash<qint64, int> counts;
    while (st.step()) {
        qint64 id = 0;
        if (st.type(0) == SQLITE_INTEGER) {
            id = st.integer(0);
        } else if (st.type(0) == SQLITE_FLOAT) {
            const double d = st.value(0).toDouble();
            // A float MSGID matches only when it is a whole number: 12.0 counts for ID 12, while
            // 12.5 is skipped.
            if (d != double(qint64(d)))
                continue;
            id = qint64(d);
        } else {
            continue; // a text MSGID never equals the decimal text of an ID
        }
        // The lists arrive in rowid order, so the first list stored for an ID gives its count and
        // later duplicates are ignored.
        if (!counts.contains(id))
            counts.insert(id, int(MessageRecord::attachmentEntries(st.text(1)).size()));
    }
    return counts;
}

} // namespace

void MessageListScan::readAttachmentCounts()
{
    Statement st(
        m_db, QStringLiteral("SELECT MSGID, ATTCS FROM Attachm WHERE MbxID = ?1 ORDER BY rowid"));
    st.bind(1, m_attachmentMailbox);
    m_counts = readCounts(st);
    m_countsRead = true;
}

void MessageListScan::countAttachments(QList<MessageListRow> &rows)
{
    // high < low marks an empty range. For example, unknown IDs 7, 3 and 9 give the range 3..9.
    // Lists of IDs in that range that are not in the batch are read too, but no row looks them up.
    qint64 low = 0, high = -1;
    for (const MessageListRow &r : rows) {
        if (r.attachments != UnknownCount)
            continue;
        if (high < low) {
            low = high = r.id;
        } else {
            low = std::min(low, r.id);
            high = std::max(high, r.id);
        }
    }
    if (high < low)
        return;
    QHash<qint64, int> counts;
    try {
        Statement st(m_db, QStringLiteral("SELECT MSGID, ATTCS FROM Attachm WHERE MbxID = ?1 AND "
                                          "MSGID BETWEEN ?2 AND ?3 ORDER BY rowid"));
        st.bind(1, m_attachmentMailbox).bind(2, low).bind(3, high);
        counts = readCounts(st);
    } catch (const Error &) {
        if (m_db.damaged())
            throw;
    }
    for (MessageListRow &r : rows) {
        if (r.attachments == UnknownCount)
            r.attachments = counts.value(r.id, 0);
    }
}

bool MessageListScan::step()
{
    return m_scan->step();
}

qint64 MessageListScan::key() const
{
    return m_scan->integer(0);
}

bool MessageListScan::read(MessageListRow &row)
{
    Statement &scan = *m_scan;
    // A NULL ID leaves the record out. An ID stored as text is trimmed and parsed, so " 42 " gives
    // 42, and text that does not parse leaves the record out too.
    if (scan.type(1) == SQLITE_NULL)
        return false;
    if (scan.type(1) == SQLITE_INTEGER) {
        row.id = scan.integer(1);
    } else {
        bool ok = false;
        row.id = scan.text(1).trimmed().toLongLong(&ok);
        if (!ok)
            return false;
    }
    row.status = int(scan.integer(2));
    const std::string_view hdrs = scan.type(3) == SQLITE_NULL ? std::string_view() : scan.utf8(3);
    ListHeaders::collectUtf8(hdrs, m_from, m_subject, m_date);
    m_texts.assign(m_from).append(m_subject).append(m_date);
    row.texts = QString::fromUtf8(m_texts.data(), qsizetype(m_texts.size()));
    // The lengths are in UTF-16 units so that they cut the QString made from the joined bytes at
    // the same places as the From and Subject bytes end, as MessageListRow::from() and subject()
    // rely on.
    row.fromLength = MessageListLoader::utf16Length(m_from);
    row.subjectLength = MessageListLoader::utf16Length(m_subject);
    // Most rows hold no encoded word: their texts are the bytes.
    if (TextDecoding::mayHoldEncodedWords(std::string_view(m_texts)))
        decodeTexts(row);
    const std::string_view msg = scan.type(4) == SQLITE_NULL ? std::string_view() : scan.utf8(4);
    // A NULL Hdrs or Msg counts as empty, adding 0 characters.
    row.characters = MessageListLoader::utf16Length(hdrs) + MessageListLoader::utf16Length(msg);
    // Without the HasAttc flag the count is 0 and no list is looked up. When the counts were read,
    // an ID with no list also gets 0.
    if (!scan.boolean(5))
        row.attachments = 0;
    else
        row.attachments = m_countsRead ? m_counts.value(row.id, 0) : UnknownCount;
    return true;
}

} // namespace bf
