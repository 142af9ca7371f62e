#pragma once

#include "store/MessageSelection.h"

#include <QString>

namespace bf
{

// What the message commands need from a child window that lists stored
// messages and shows one: where its selected message lives, and the ways to
// keep the window in step after a command changed the store. The search
// results window implements it; mailbox windows are reached through
// MailboxWindowAdapter.
class MessageWindow
{
public:
    virtual ~MessageWindow() = default;

    virtual MessageSelection::Window kind() const = 0;
    // For a mailbox window its current mailbox; for a results window the
    // mailbox of the selected row.
    virtual QString currentMailbox() const = 0;
    // The selected row of the list, -1 when none is selected.
    virtual int selectedRow() const = 0;
    // The identifier-list entry of a row.
    virtual QString identifier(int row) const = 0;

    // Removes a row and its identifier, leaving nothing selected.
    virtual void removeMessageRow(int row) = 0;
    // Empties the text pane and the attachment strip and hides the strip.
    virtual void clearMessageView() = 0;
    // Empties the list.
    virtual void clearList() = 0;
    // Lists the current mailbox again (mailbox windows only).
    virtual void relist() = 0;
    // Shows a status on a row (caption and image).
    virtual void setRowStatus(int row, int status) = 0;
};

} // namespace bf
