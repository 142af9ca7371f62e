#pragma once

#include "reading/MessageListRow.h"

#include <QAbstractTableModel>
#include <QList>

namespace bf
{

// The rows of a mailbox window's message list: six read-only columns (status
// with its image, From, Subject, Sent at, attachments, size). The rows' IDs
// in row order are the window's identifier list.
class MessageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        StatusColumn,
        FromColumn,
        SubjectColumn,
        SentAtColumn,
        AttachmentColumn,
        SizeColumn,
        ColumnCount
    };

    explicit MessageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces every row in one reset.
    void setRows(QList<MessageListRow> rows);
    // Adds rows after the last one (a listing that goes on in the background).
    void appendRows(QList<MessageListRow> rows);
    void clear();
    const MessageListRow &row(int row) const { return m_rows.at(row); }
    // The identifier list entry of a row: its ID as decimal text.
    QString identifier(int row) const { return m_rows.at(row).idText(); }
    // Sets the status of a row (its caption and image follow).
    void setStatus(int row, int status);
    // Removes one row with its identifier list entry.
    void removeMessageRow(int row);

private:
    QList<MessageListRow> m_rows;
};

} // namespace bf
