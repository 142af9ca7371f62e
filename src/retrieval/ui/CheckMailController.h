#pragma once

#include "common/ui/ExecHook.h"
#include "reading/ui/MainController.h"
#include "retrieval/ui/CheckMailHost.h"

namespace bf
{

// The main window's check-mail command: choosing an account in the "Check
// mail" menu starts a run for it (startCheckMail). It is also the main window
// as the check-mail dialog sees it.
class CheckMailController : public MainController, public CheckMailHost
{
    Q_OBJECT
public:
    explicit CheckMailController(TMainForm &main);

    // Starts a check-mail run for account n.
    void checkMail(int account);
    // How the check-mail dialog is shown (tests run it without an event loop).
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

    // The main window's instance.
    static CheckMailController *of(const TMainForm &main);

    std::optional<QString> activeMailbox() const override;
    bool hasChildWindows() const override;
    void updateMailboxIndex() override;
    void selectMailbox(const QString &name) override;
    void changeBehavior(QWidget *parent) override;

private:
    ExecHook m_exec;
};

} // namespace bf
