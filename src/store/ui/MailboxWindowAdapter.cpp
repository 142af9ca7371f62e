/*
 * Forwards each MessageWindow call to the wrapped TInBoxFrm, mostly unchanged. Three calls add
 * something: removeMessageRow also drops the selection and the current index, clearMessageView
 * always passes true, and setRowStatus goes to the window's list model instead of the window.
 */
#include "MailboxWindowAdapter.h"

#include "reading/ui/MessageListModel.h"
#include "reading/ui/TInBoxFrm.h"

#include <QItemSelectionModel>
#include <QTreeView>

namespace bf
{

QString MailboxWindowAdapter::currentMailbox() const
{
    return m_window.currentMailbox();
}

int MailboxWindowAdapter::selectedRow() const
{
    return m_window.selectedRow();
}

QString MailboxWindowAdapter::identifier(int row) const
{
    return m_window.identifier(row);
}

void MailboxWindowAdapter::removeMessageRow(int row)
{
    m_window.removeMessageRow(row);
    // The list would move the selection to a neighbour; after a delete or a
    // move nothing is selected.
    m_window.messageList()->selectionModel()->clearSelection();
    // An invalid current index set with NoUpdate drops the current item as well, without changing
    // the selection that was just cleared.
    m_window.messageList()->selectionModel()->setCurrentIndex(QModelIndex(),
                                                              QItemSelectionModel::NoUpdate);
}

void MailboxWindowAdapter::clearMessageView()
{
    m_window.clearMessageView(true);
}

void MailboxWindowAdapter::clearList()
{
    m_window.clearList();
}

void MailboxWindowAdapter::relist()
{
    m_window.listMailbox();
}

void MailboxWindowAdapter::setRowStatus(int row, int status)
{
    m_window.model()->setStatus(row, status);
}

} // namespace bf
