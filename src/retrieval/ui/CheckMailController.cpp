/*
 * Connects the account menu to check-mail runs and serves the check-mail dialog as its
 * CheckMailHost by passing each request on to the main window. The controller is a named direct
 * child of the main window, and of() finds it again by its type.
 */
#include "CheckMailController.h"

#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "retrieval/ui/CheckMailCommand.h"
#include "settings/ui/AccountMenu.h"
#include "settings/ui/SettingsCommands.h"

namespace bf
{

CheckMailController::CheckMailController(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("checkMailController"));
    // Without SettingsCommands there is no account menu to connect to, so no account choice can
    // start a run.
    if (SettingsCommands *settings = SettingsCommands::of(main))
        connect(settings->accountMenu(), &AccountMenu::accountChosen, this,
                [this](int n) { checkMail(n); });
}

CheckMailController *CheckMailController::of(const TMainForm &main)
{
    // The search covers only direct children and matches by type alone, since the name given is
    // empty.
    return main.findChild<CheckMailController *>(QString(), Qt::FindDirectChildrenOnly);
}

void CheckMailController::checkMail(int account)
{
    // The account number is passed on as it is; startCheckMail ignores any number outside the
    // account list.
    m_main.run([&] {
        startCheckMail(account, m_main.data(), m_main.settings(), m_main.dialogs(), *this, &m_main,
                       m_exec);
    });
}

std::optional<QString> CheckMailController::activeMailbox() const
{
    if (const TInBoxFrm *window = m_main.activeMailboxWindow())
        return window->currentMailbox();
    return std::nullopt;
}

bool CheckMailController::hasChildWindows() const
{
    return m_main.childCount() > 0;
}

void CheckMailController::updateMailboxIndex()
{
    m_main.UpdateMailboxIndex();
}

void CheckMailController::selectMailbox(const QString &name)
{
    m_main.selectMailbox(name);
}

void CheckMailController::changeBehavior(QWidget *parent)
{
    if (SettingsCommands *settings = SettingsCommands::of(m_main))
        settings->openOptions(TOptionsFrm::CheckMailPage, parent);
}

} // namespace bf
