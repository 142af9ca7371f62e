#include "MessageListLoader.h"

#include "common/Error.h"
#include "reading/MessageListScan.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

#include <memory>

#include <cstring>

namespace bf
{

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

    std::unique_ptr<MessageListScan> scan;
    try {
        if (blank)
            table.first(); // the store's error when that table is closed
        scan = std::make_unique<MessageListScan>(data.database(), tableName, trimmedName(mailbox));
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
        try {
            scan->readAttachmentCounts();
        } catch (const Error &) {
            // Without the attachment lists every row shows "no"; damage is
            // reported below, by the scan or after it.
            if (data.database().damaged())
                throw;
        }
        while (scan->step()) {
            keys.append(scan->key());
            MessageListRow row;
            if (scan->read(row))
                rows.append(std::move(row));
        }
        complete = true;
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
