/*
 * Wires the main window's delete, empty-trash, status and transfer actions to handlers that all
 * take one path. Each finds the active message window and captures its selection as a
 * MessageSelection. A fresh MessageOperations then acts on the store and returns a WindowUpdate,
 * which apply plays back on the window. The mailbox adapter is rebuilt on every lookup and owned
 * by m_adapter, so a window pointer is used only inside the handler that fetched it.
 */
#include "MessageCommands.h"

#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "store/MessageOperations.h"
#include "store/ui/MailboxWindowAdapter.h"

#include <QAction>

namespace bf
{

MessageCommands::MessageCommands(TMainForm &main) : MainController(main)
{
    main.onTriggered({MainAction::DeleteButton, MainAction::Delete}, [this] { deleteMessage(); });
    main.onTriggered({MainAction::EmptyTrash}, [this] { emptyTrash(); });
    // The integer each status action passes is the status code that changeStatus hands to
    // MessageOperations, paired here with the action's name.
    main.onTriggered({MainAction::StatusUnread}, [this] { changeStatus(0); });
    main.onTriggered({MainAction::StatusRead}, [this] { changeStatus(1); });
    main.onTriggered({MainAction::StatusReplied}, [this] { changeStatus(2); });
    main.onTriggered({MainAction::StatusForwarded}, [this] { changeStatus(3); });
    // Only transfer goes through m_main.run. The mailbox name is captured by value because the
    // queued lambda outlives the signal's argument.
    connect(&main, &TMainForm::transferRequested, this,
            [this](const QString &mailbox) { m_main.run([this, mailbox] { transfer(mailbox); }); });
}

MessageCommands::~MessageCommands() = default;

MessageWindow *MessageCommands::activeMessageWindow()
{
    // The previous adapter is destroyed first, so a pointer from an earlier call dangles after
    // this one. A mailbox window is preferred over any other child that implements MessageWindow.
    m_adapter.reset();
    if (TInBoxFrm *inbox = m_main.activeMailboxWindow()) {
        m_adapter = std::make_unique<MailboxWindowAdapter>(*inbox);
        return m_adapter.get();
    }
    return dynamic_cast<MessageWindow *>(m_main.activeChild());
}

MessageSelection MessageCommands::selection(const MessageWindow *window) const
{
    MessageSelection s;
    // The button state is recorded even when there is no window, so the operation always sees it.
    s.messageButtonsEnabled = m_main.action(MainAction::EditButton)->isEnabled();
    if (!window)
        return s;
    s.window = window->kind();
    s.mailbox = window->currentMailbox();
    s.row = window->selectedRow();
    // With no selection (row -1) the id stays empty.
    if (s.row >= 0)
        s.id = window->identifier(s.row);
    return s;
}

void MessageCommands::apply(MessageWindow *window, int row, const WindowUpdate &update)
{
    // The buttons are disabled even when there is no window left to update.
    if (update.disableMessageButtons)
        m_main.setMessageButtonsEnabled(false);
    if (!window)
        return;
    // A row of -1 skips both row steps. The removal also clears the message view. clearWindow runs
    // after relist, so when both are set the list ends empty.
    if (update.rowStatus && row >= 0)
        window->setRowStatus(row, *update.rowStatus);
    if (update.removeSelectedMessage && row >= 0) {
        window->removeMessageRow(row);
        window->clearMessageView();
    }
    if (update.relist)
        window->relist();
    if (update.clearWindow) {
        window->clearList();
        window->clearMessageView();
    }
}

void MessageCommands::deleteMessage()
{
    MessageWindow *window = activeMessageWindow();
    const MessageSelection s = selection(window);
    MessageOperations ops(m_main.data(), m_main.settings(), m_main.dialogs());
    // Only delete hands the operation a way to turn the message buttons off itself.
    ops.setMessageButtonsDisabler([this] { m_main.setMessageButtonsEnabled(false); });
    apply(window, s.row, ops.deleteMessage(s));
}

void MessageCommands::transfer(const QString &mailbox)
{
    MessageWindow *window = activeMessageWindow();
    const MessageSelection s = selection(window);
    MessageOperations ops(m_main.data(), m_main.settings(), m_main.dialogs());
    apply(window, s.row, ops.transferMessage(s, mailbox));
}

void MessageCommands::emptyTrash()
{
    MessageWindow *window = activeMessageWindow();
    const MessageSelection s = selection(window);
    MessageOperations ops(m_main.data(), m_main.settings(), m_main.dialogs());
    apply(window, s.row, ops.emptyTrash(s));
}

void MessageCommands::changeStatus(int status)
{
    MessageWindow *window = activeMessageWindow();
    const MessageSelection s = selection(window);
    MessageOperations ops(m_main.data(), m_main.settings(), m_main.dialogs());
    apply(window, s.row, ops.changeStatus(s, status));
}

} // namespace bf
