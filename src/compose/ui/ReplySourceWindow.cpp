/*
 * Adapts the two kinds of child window that a reply or an edit can start from to the
 * ReplySourceWindow interface. There is one wrapper over a mailbox window and one over a search
 * results window. active() checks the main window's active mailbox window first, then the active
 * child, and returns the matching wrapper or nullptr. Each wrapper holds its window through a
 * QPointer, so calls that reach the window check it first and fall back to an empty string, -1 or
 * doing nothing once it has closed.
 */
#include "ReplySourceWindow.h"

#include "reading/ui/MessageListModel.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "search/ui/TSearchResFrmBx.h"

#include <QPointer>
#include <QTreeWidget>

namespace bf
{

namespace
{

// Keeps the main window as well as the mailbox window, because showEdited() refreshes through the
// main window rather than through the row.
class MailboxSource : public ReplySourceWindow
{
public:
    MailboxSource(TMainForm &main, TInBoxFrm *window) : m_main(main), m_window(window) {}

    bool isOpen() const override { return m_window; }
    bool isResultsWindow() const override { return false; }
    QString mailbox() const override { return m_window ? m_window->currentMailbox() : QString(); }
    int selectedRow() const override { return m_window ? m_window->selectedRow() : -1; }
    QString identifier(int row) const override
    {
        return m_window ? m_window->identifier(row) : QString();
    }
    QString text(int row, Field field) const override
    {
        // The row is checked against the model's row count, so any row outside 0..rowCount-1 gives
        // an empty string instead of an invalid index.
        if (!m_window || row < 0 || row >= m_window->model()->rowCount())
            return QString();
        // Any field other than From or Subject maps to the sent-at column.
        const int column = field == Field::From      ? MessageListModel::FromColumn
                           : field == Field::Subject ? MessageListModel::SubjectColumn
                                                     : MessageListModel::SentAtColumn;
        return m_window->model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    void markAnswered(int status) override
    {
        if (m_window)
            m_window->markSelectedRow(status);
    }
    void selectRow(int row) override
    {
        // The row is selected only once waitForRow() reports it; otherwise the selection is left
        // as it is.
        if (m_window && m_window->waitForRow(row))
            m_window->selectRow(row);
    }
    void showEdited(const EditedRow &) override
    {
        // The list is read again (the row shows what is stored now), the
        // row selected again and the message shown.
        if (m_window && m_main.activeMailboxWindow() == m_window)
            m_main.UpdateMailboxIndex();
    }

private:
    TMainForm &m_main;
    QPointer<TInBoxFrm> m_window;
};

class ResultsSource : public ReplySourceWindow
{
public:
    explicit ResultsSource(TSearchResFrmBx *window) : m_window(window) {}

    bool isOpen() const override { return m_window; }
    bool isResultsWindow() const override { return true; }
    QString mailbox() const override
    {
        const int row = selectedRow();
        // A results list can mix mailboxes, so the mailbox is read from the selected row's mailbox
        // column; with no selection (-1) it is empty.
        return row < 0 ? QString() : m_window->cell(row, TSearchResFrmBx::MailboxColumn);
    }
    int selectedRow() const override { return m_window ? m_window->selectedRow() : -1; }
    QString identifier(int row) const override
    {
        return m_window ? m_window->identifier(row) : QString();
    }
    QString text(int row, Field field) const override
    {
        if (!m_window || row < 0)
            return QString();
        const int column = field == Field::From      ? TSearchResFrmBx::FromColumn
                           : field == Field::Subject ? TSearchResFrmBx::SubjectColumn
                                                     : TSearchResFrmBx::SentAtColumn;
        return m_window->cell(row, column);
    }
    void markAnswered(int status) override
    {
        if (m_window)
            m_window->markAnswered(status == 3);
    }
    void selectRow(int row) override
    {
        // Rows outside 0..rowCount-1 are ignored, leaving the current selection.
        if (m_window && row >= 0 && row < m_window->rowCount())
            m_window->selectRow(row);
    }
    void showEdited(const EditedRow &edited) override
    {
        if (!m_window)
            return;
        // selectedRow() is read after this first listClick(), so the item edited is the one
        // selected at that point. With no selection (-1), topLevelItem gives null and the method
        // ends after only this click.
        m_window->listClick();
        QTreeWidgetItem *item = m_window->messageList()->topLevelItem(selectedRow());
        if (!item)
            return;
        item->setText(TSearchResFrmBx::FromColumn, edited.from);
        item->setText(TSearchResFrmBx::ToColumn, edited.to);
        item->setText(TSearchResFrmBx::SubjectColumn, edited.subject);
        item->setText(TSearchResFrmBx::SentAtColumn, edited.sentAt);
        item->setText(TSearchResFrmBx::AttachColumn, edited.attachments);
        item->setText(TSearchResFrmBx::SizeColumn, edited.size);
        m_window->listClick();
    }

private:
    QPointer<TSearchResFrmBx> m_window;
};

} // namespace

std::unique_ptr<ReplySourceWindow> ReplySourceWindow::active(TMainForm &main)
{
    // A mailbox window wins: the active child is tried as a results window only when no mailbox
    // window is active.
    if (TInBoxFrm *window = main.activeMailboxWindow())
        return std::make_unique<MailboxSource>(main, window);
    if (auto *results = qobject_cast<TSearchResFrmBx *>(main.activeChild()))
        return std::make_unique<ResultsSource>(results);
    return nullptr;
}

} // namespace bf
