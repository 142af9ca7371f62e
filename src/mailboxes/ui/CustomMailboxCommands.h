#pragma once

#include "common/ui/ExecHook.h"
#include "reading/ui/MainController.h"

namespace bf
{

class CustomMailboxes;

// "New / Edit custom mailboxes.." of the "Mailbox" menu and the "Create new.."
// entry of the mailbox list: the custom-mailbox dialog, and after Ok the main
// window following it (mailbox list, "View mailbox", "Transfer to mailbox",
// and the mailbox windows of renamed or deleted mailboxes).
class CustomMailboxCommands : public MainController
{
    Q_OBJECT
public:
    explicit CustomMailboxCommands(TMainForm &main);

    // How the dialog (and the rename dialog it opens) is shown; tests answer
    // them without an event loop.
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

    // The command: shows the dialog; after Ok rebuilds the custom entries.
    void editCustomMailboxes();

private:
    // Mailbox windows on a renamed mailbox show it under its new name; those
    // on a deleted one are closed.
    void followChanges(const CustomMailboxes &mailboxes);

    ExecHook m_exec;
};

} // namespace bf
