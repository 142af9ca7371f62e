#pragma once

#include "reading/MessageListRow.h"

#include <QHash>
#include <QString>

#include <memory>
#include <string>

namespace bf
{

class Database;
class Statement;

// Reads the rows of a message list from a mailbox's table, one record at a
// time and in table order, on any connection to the store. The one-shot
// listing (MessageListLoader) and the background listing (MessageListFeed)
// both read through it, so both show the same rows with the same texts.
//
// The From, Subject and Sent at texts are taken from the stored header block
// by the list's rules (ListHeaders) and then shown decoded
// (TextDecoding::decodeHeaderValue); only texts that hold "=?" are decoded.
class MessageListScan
{
public:
    // Prepares the scan of tableName. Attachment lists are those whose MbxID
    // is attachmentMailbox. Throws the store's error when the table cannot be
    // read.
    MessageListScan(Database &db, const QString &tableName, const QString &attachmentMailbox);
    ~MessageListScan();
    MessageListScan(const MessageListScan &) = delete;
    MessageListScan &operator=(const MessageListScan &) = delete;

    // Reads the number of entries of the first attachment list of every
    // message of the mailbox; rows read afterwards carry their count. MSGID
    // is matched as the filter on the attachment table matches it: a stored
    // number equal to the ID. Throws the store's error.
    void readAttachmentCounts();

    // Moves to the next record; false after the last one. Throws the store's
    // error when the record cannot be read.
    bool step();
    // The key (rowid) of the current record.
    qint64 key() const;
    // Fills row from the current record; false when the record is left out
    // of the list (it has no ID). Before readAttachmentCounts() a row with
    // attachments gets the count UnknownCount, for countAttachments().
    bool read(MessageListRow &row);

    static constexpr int UnknownCount = -1;
    // Fills in the counts left unknown in rows, reading only the attachment
    // lists of their IDs (a listing that hands its rows over in batches).
    // Without the lists the rows show "no"; throws only when the store is
    // damaged.
    void countAttachments(QList<MessageListRow> &rows);

private:
    Database &m_db;
    QString m_attachmentMailbox;
    std::unique_ptr<Statement> m_scan;
    QHash<qint64, int> m_counts;
    bool m_countsRead = false;
    std::string m_from, m_subject, m_date, m_texts; // reused from row to row
};

} // namespace bf
