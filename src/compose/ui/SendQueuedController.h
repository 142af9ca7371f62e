#pragma once

#include "common/ui/ExecHook.h"
#include "reading/ui/MainController.h"

#include <functional>
#include <memory>

namespace bf
{

class LineConnection;

// The main window's "Send queued" (toolbar and File menu): sends the Queued
// mailbox in the "Send mail" dialog, then re-lists an open Queued window.
class SendQueuedController : public MainController
{
    Q_OBJECT
public:
    explicit SendQueuedController(TMainForm &main);

    static SendQueuedController *of(const TMainForm &main);

    void sendQueued();

    // How the dialog is shown (tests run it without an event loop).
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }
    // Makes the SMTP connection (tests script one); a socket by default.
    void setConnectionFactory(std::function<std::unique_ptr<LineConnection>()> factory)
    {
        m_makeConnection = std::move(factory);
    }

private:
    ExecHook m_exec;
    std::function<std::unique_ptr<LineConnection>()> m_makeConnection;
};

} // namespace bf
