/*
 * Keeps a mailbox window's message rows in a flat table model and answers Qt's view queries from
 * them. A whole new listing goes through one model reset, appended rows through an insert notice,
 * and status changes and single removals through dataChanged and remove notices, so the attached
 * views stay in step without a full reload.
 */
#include "MessageListModel.h"

#include "reading/ui/ListImages.h"

namespace bf
{

MessageListModel::MessageListModel(QObject *parent) : QAbstractTableModel(parent)
{
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invisible root has children, so any valid parent reports zero
    // rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MessageListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    // An index past the last row yields an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const MessageListRow &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case StatusColumn:
            return r.statusText();
        case FromColumn:
            return r.from();
        case SubjectColumn:
            return r.subject();
        case SentAtColumn:
            return r.date();
        case AttachmentColumn:
            return r.attachmentText();
        case SizeColumn:
            return r.sizeText();
        default:
            return QVariant();
        }
    }
    // Only the status column has an image, and it is looked up from the row's numeric status.
    if (role == Qt::DecorationRole && index.column() == StatusColumn)
        return ListImages::status(r.status);
    return QVariant();
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal captions have text; row headers and other roles are empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case StatusColumn:
        return QStringLiteral("Status");
    case FromColumn:
        return QStringLiteral("From");
    case SubjectColumn:
        return QStringLiteral("Subject");
    case SentAtColumn:
        return QStringLiteral("Sent at");
    case AttachmentColumn:
        return QStringLiteral("Has attachment(s)");
    case SizeColumn:
        return QStringLiteral("Message size");
    default:
        return QVariant();
    }
}

void MessageListModel::setRows(QList<MessageListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void MessageListModel::appendRows(QList<MessageListRow> rows)
{
    // An empty list sends no insert notice, since its range would read first to first-1.
    if (rows.isEmpty())
        return;
    // New rows take the indices after the current last one: with 4 rows and 3 added, the insert
    // notice covers rows 4 to 6.
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    // An empty model takes over the whole list instead of appending to it.
    if (m_rows.isEmpty())
        m_rows = std::move(rows);
    else
        m_rows.append(std::move(rows));
    endInsertRows();
}

void MessageListModel::clear()
{
    setRows({});
}

void MessageListModel::setStatus(int row, int status)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].status = status;
    // Only the status cell changed, so only its caption and image roles are announced.
    const QModelIndex i = index(row, StatusColumn);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::DecorationRole});
}

void MessageListModel::removeMessageRow(int row)
{
    // Out-of-range rows, negative ones included, are ignored without a notice.
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

} // namespace bf
