#pragma once

#include "reading/ui/MainController.h"
#include "store/MessageSelection.h"

#include <memory>

class QWidget;

namespace bf
{

class MessageWindow;

// The main window's commands that change stored messages: "Delete" (toolbar,
// menu, Delete key, context menus), the items of "Transfer to mailbox",
// "Empty trash" and the items of "Change status to". Each acts on the
// selected message of the active child window and keeps that window in step.
class MessageCommands : public MainController
{
    Q_OBJECT
public:
    explicit MessageCommands(TMainForm &main);
    ~MessageCommands() override;

    void deleteMessage();
    void transfer(const QString &mailbox);
    void emptyTrash();
    void changeStatus(int status);

    // The active child window as a message window: a mailbox window through
    // an adapter, or a child that implements MessageWindow itself; null when
    // there is none. Valid until the next call.
    MessageWindow *activeMessageWindow();

private:
    MessageSelection selection(const MessageWindow *window) const;
    void apply(MessageWindow *window, int row, const WindowUpdate &update);

    std::unique_ptr<MessageWindow> m_adapter;
};

} // namespace bf
