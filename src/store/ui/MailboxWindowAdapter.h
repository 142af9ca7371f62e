/*
 * Declares the adapter through which the message commands drive a mailbox window as a
 * MessageWindow. It holds only a reference to the TInBoxFrm, so that window must outlive the
 * adapter. Its kind is always Mailbox.
 */
#pragma once

#include "store/ui/MessageWindow.h"

namespace bf
{

class TInBoxFrm;

// A mailbox window seen as a MessageWindow by the message commands.
class MailboxWindowAdapter : public MessageWindow
{
public:
    explicit MailboxWindowAdapter(TInBoxFrm &window) : m_window(window) {}

    MessageSelection::Window kind() const override { return MessageSelection::Window::Mailbox; }
    QString currentMailbox() const override;
    int selectedRow() const override;
    QString identifier(int row) const override;
    void removeMessageRow(int row) override;
    void clearMessageView() override;
    void clearList() override;
    void relist() override;
    void setRowStatus(int row, int status) override;

private:
    TInBoxFrm &m_window;
};

} // namespace bf
