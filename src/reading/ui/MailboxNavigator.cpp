/*
 * Wires the mailbox list, the five standard View actions and CloseMailbox to handlers that list a
 * mailbox into a TInBoxFrm through showIn, reusing the active mailbox window or closing other
 * children first. addCustomMailboxes adds a list item, a View action and a Transfer action for
 * each custom mailbox row, and remembers the actions so that removeCustomMailboxes can delete them
 * again.
 */
#include "MailboxNavigator.h"

#include "common/Dialogs.h"
#include "reading/ui/ListImages.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTreeWidget>

namespace bf
{

MailboxNavigator::MailboxNavigator(TMainForm &main) : MainController(main)
{
    // The clicked item itself is ignored; the handler reads the list's selection instead.
    connect(main.mailboxList(), &QTreeWidget::itemClicked, this, [this] { mailboxListClicked(); });
    const struct {
        MainAction action;
        const char *name;
    } views[] = {{MainAction::ViewIn, "In"},
                 {MainAction::ViewDraft, "Draft"},
                 {MainAction::ViewTrash, "Trash"},
                 {MainAction::ViewSent, "Sent"},
                 {MainAction::ViewQueued, "Queued"}};
    for (const auto &v : views) {
        const QString name = QString::fromLatin1(v.name);
        // name is captured by value, so each action still lists its own mailbox after the loop
        // ends.
        connect(main.action(v.action), &QAction::triggered, this,
                [this, name] { viewStandardMailbox(name); });
    }
    main.onTriggered({MainAction::CloseMailbox}, [this] { closeMailbox(); });
}

TInBoxFrm *MailboxNavigator::newWindow()
{
    return m_main.createMailboxWindow();
}

void MailboxNavigator::showIn(TInBoxFrm *w, const QString &name)
{
    // The caption is set before the listing, so that a mailbox whose listing
    // fails is still named by its window.
    w->setCurrentMailbox(name);
    w->setCaption(name);
    w->listMailbox();
}

void MailboxNavigator::mailboxListClicked()
{
    QTreeWidget *list = m_main.mailboxList();
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    // The last top-level item is "Create new..", which triggers the custom mailbox action rather
    // than listing anything.
    if (list->indexOfTopLevelItem(item) == list->topLevelItemCount() - 1) {
        // "Create new.."
        m_main.action(MainAction::CustomMailboxes)->trigger();
        return;
    }
    listReplacingOtherWindows(item->text(0), true);
}

void MailboxNavigator::viewStandardMailbox(const QString &name)
{
    m_main.run([&] {
        TInBoxFrm *w = m_main.activeMailboxWindow();
        // An active mailbox window is reused with its rows cleared; otherwise only the current
        // sub-window is closed before a new one is made.
        if (!w) {
            // A search results window is active: only that one is closed.
            if (QMdiSubWindow *active = m_main.mdiArea()->currentSubWindow())
                active->close();
            w = newWindow();
        } else {
            w->clearList();
        }
        showIn(w, name);
    });
}

void MailboxNavigator::viewCustomMailbox(const QString &name)
{
    listReplacingOtherWindows(name, false);
}

void MailboxNavigator::listReplacingOtherWindows(const QString &name, bool attachmentsToo)
{
    m_main.run([&] {
        TInBoxFrm *w = m_main.activeMailboxWindow();
        if (!w) {
            // No window, or another kind of window is active: a fresh
            // mailbox window takes the place of every child window.
            m_main.closeAllChildren();
            w = newWindow();
        }
        // Listing into a window that shows rows: one repaint at the end.
        w->setUpdatesEnabled(false);
        w->clearList();
        try {
            showIn(w, name);
        } catch (...) {
            // Updates come back on before the error travels on, so a failed listing does not leave
            // the window without repaints.
            w->setUpdatesEnabled(true);
            throw;
        }
        w->setUpdatesEnabled(true);
    });
    // After listing, this clears the message view of whatever mailbox window is active;
    // attachmentsToo is true from a list click and false from a custom View item.
    if (TInBoxFrm *w = m_main.activeMailboxWindow())
        w->clearMessageView(attachmentsToo);
}

void MailboxNavigator::closeMailbox()
{
    if (m_main.childCount() == 0) {
        m_main.dialogs().information(QStringLiteral("There are no mailboxes open!"));
        return;
    }
    if (QMdiSubWindow *sub = m_main.mdiArea()->currentSubWindow())
        sub->close();
}

void MailboxNavigator::listStartMailbox()
{
    const QString start = m_main.settings().readString(
        QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"), QStringLiteral("In"));
    // Nothing is listed when no mailbox window is active; the start mailbox defaults to "In".
    TInBoxFrm *w = m_main.activeMailboxWindow();
    if (!w)
        return;
    m_main.run([&] { showIn(w, start); });
}

void MailboxNavigator::addCustomMailboxes()
{
    Table &table = m_main.data().CustMailListTbl;
    // The filter is cleared and the cursor moved to the first row, so every custom mailbox is
    // added, in table order.
    table.clearFilter();
    table.first();
    QTreeWidget *list = m_main.mailboxList();
    QMenu *view = m_main.viewMailboxMenu();
    QMenu *transfer = m_main.transferMenu();
    // Custom entry i goes before menu action 5 + i, which is after the five standard entries and
    // the earlier custom ones; the second custom mailbox, for example, lands at index 6. Past the
    // end, value() gives nullptr and insertAction appends.
    const int standard = 5;
    for (int i = 0; !table.eof(); ++i, table.next()) {
        const QString name = table.asString(QStringLiteral("MailBoxName"));
        // A menu would take "&" for a mnemonic; the caption shows the name.
        QString caption = name;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));

        auto *item = new QTreeWidgetItem(QStringList{name});
        item->setIcon(0, ListImages::mailbox());
        // Inserting before the last item keeps "Create new.." at the end.
        list->insertTopLevelItem(list->topLevelItemCount() - 1, item);

        auto *viewItem = new QAction(caption, view);
        connect(viewItem, &QAction::triggered, this, [this, name] { viewCustomMailbox(name); });
        view->insertAction(view->actions().value(standard + i), viewItem);
        m_customViewItems.append(viewItem);

        auto *transferItem = new QAction(caption, transfer);
        connect(transferItem, &QAction::triggered, &m_main,
                [this, name] { emit m_main.transferRequested(name); });
        transfer->insertAction(transfer->actions().value(standard + i), transferItem);
        m_customTransferItems.append(transferItem);
    }
}

void MailboxNavigator::removeCustomMailboxes()
{
    QTreeWidget *list = m_main.mailboxList();
    // Keeps the first five items and the last one. For example, with two custom mailboxes the
    // count drops from 8 to 6 as index 5 is taken twice.
    while (list->topLevelItemCount() > 6)
        delete list->takeTopLevelItem(5);
    // Deleting the actions also removes them from their menus.
    qDeleteAll(m_customViewItems);
    m_customViewItems.clear();
    qDeleteAll(m_customTransferItems);
    m_customTransferItems.clear();
}

} // namespace bf
