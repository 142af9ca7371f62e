#pragma once

#include "reading/ui/MainController.h"

#include <QList>
#include <QString>

class QAction;

namespace bf
{

class TInBoxFrm;

// Opening mailboxes: the mailbox list, the "View mailbox" menu, "Close", the
// start mailbox and the custom mailbox entries of the list and the menus.
class MailboxNavigator : public MainController
{
    Q_OBJECT
public:
    explicit MailboxNavigator(TMainForm &main);

    // What a click on the mailbox list does: lists the selected mailbox in
    // the active mailbox window (creating one when none is open, replacing a
    // search results window), or opens the custom mailbox dialog for
    // "Create new..". A listing error is shown in the general error box.
    void mailboxListClicked();
    // "View mailbox": a standard item, or a custom one.
    void viewStandardMailbox(const QString &name);
    void viewCustomMailbox(const QString &name);
    // "Close" of the "Mailbox" menu.
    void closeMailbox();

    // At first show: the start mailbox (StartIn, default "In") in the active
    // mailbox window.
    void listStartMailbox();

    // Adds one entry per row of the custom-mailbox table to the mailbox list
    // (before "Create new.."), "View mailbox" and "Transfer to mailbox".
    void addCustomMailboxes();
    // Removes the entries addCustomMailboxes() made.
    void removeCustomMailboxes();

private:
    // Lists name in window w: current mailbox, caption, listing.
    void showIn(TInBoxFrm *w, const QString &name);
    TInBoxFrm *newWindow();
    // The mailbox list and the custom items of "View mailbox": lists name in
    // the active mailbox window, or, when none is active, closes every child
    // window and lists it in a new one; then clears the text pane (and with
    // attachmentsToo the attachment strip) of the active mailbox window.
    void listReplacingOtherWindows(const QString &name, bool attachmentsToo);

    QList<QAction *> m_customViewItems;
    QList<QAction *> m_customTransferItems;
};

} // namespace bf
