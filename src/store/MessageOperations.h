#pragma once

#include "store/MessageRow.h"
#include "store/MessageSelection.h"

#include <QString>

#include <functional>

namespace bf
{

class Dialogs;
class Settings;
class TDataForm;

// The commands that change stored messages: Delete, Transfer to mailbox,
// Empty trash and Change status to. Each works on the selected message of the
// active child window, asks its questions through Dialogs, and returns what
// the window must do to stay in step.
//
// Store errors of Delete, Transfer and Change status are thrown as bf::Error
// for the general error box; a move or delete that fails at any step leaves
// the store as it was (each runs in one transaction) and the shared tables on
// what the store holds. Empty trash swallows its errors. No command touches
// the files in the attachments folder.
class MessageOperations
{
public:
    MessageOperations(TDataForm &data, const Settings &settings, Dialogs &dialogs)
        : m_data(data), m_settings(settings), m_dialogs(dialogs)
    {
    }

    // Called by Delete once it is answered and about to change the store,
    // to disable the six message buttons before any store work.
    void setMessageButtonsDisabler(std::function<void()> disable)
    {
        m_disableMessageButtons = std::move(disable);
    }

    // Deletes the selected message: moves it to Trash when MoveToTrashOnDel
    // is on and it is not in Trash already, otherwise deletes it for good
    // with its attachment list. Asks first when WarnOnDel is on. A store that
    // takes no writes (read-only, damaged) throws its error before asking.
    WindowUpdate deleteMessage(const MessageSelection &selection);

    // Moves the selected message to the mailbox `target` (the caption of the
    // "Transfer to mailbox" item).
    WindowUpdate transferMessage(const MessageSelection &selection, const QString &target);

    // Deletes every message of Trash and their attachment lists, after asking.
    // Failures are swallowed, but a store that takes no writes throws its
    // error before asking.
    WindowUpdate emptyTrash(const MessageSelection &selection);

    // Stores status 0 to 3 for the selected message of a mailbox window.
    WindowUpdate changeStatus(const MessageSelection &selection, int status);

    // Moves the selected message to `target`: the target gets a copy with the
    // same status, attachment flag and texts (every line ended by CR LF) under
    // a new ID, the message's attachment list is re-keyed to that ID and the
    // target, and the source row is removed, all in one transaction. The
    // shared mailbox table stays on the source mailbox (the copy is written
    // straight to the target's table). Returns the new ID.
    // Throws bf::Error when the message is gone or the store fails; nothing
    // has changed then.
    qint64 MoveMessage(const MessageSelection &selection, const QString &target);

private:
    void deleteForGood(const MessageSelection &selection);
    // Points the shared mailbox table at the selection's mailbox unless it is
    // already open there, and reads the selected message. Throws when the
    // message is not there.
    MessageRow findSelected(const MessageSelection &selection);
    // After a failed write: reads the shared table again on `mailbox`, since
    // its snapshot may miss a row that the rollback brought back.
    void resetSharedTable(const QString &mailbox);

    TDataForm &m_data;
    const Settings &m_settings;
    Dialogs &m_dialogs;
    std::function<void()> m_disableMessageButtons;
};

} // namespace bf
