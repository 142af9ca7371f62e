#pragma once

#include "common/ui/ExecHook.h"
#include "reading/ui/MainController.h"
#include "settings/ui/TOptionsFrm.h"

#include <QList>

class QAction;

namespace bf
{

class AccountMenu;

// The main window's settings commands: the account menu of "Check mail", the
// keyboard shortcuts of the menu commands, "Options.." (and "Add acount..",
// which is the same command), and the main window's part of applying new
// options (TMainForm::UpdateNewOptionsInPrg).
//
// Choosing an account in the menu emits AccountMenu::accountChosen with the
// account's number; the check-mail command connects to it through
// SettingsCommands::of(main)->accountMenu().
class SettingsCommands : public MainController
{
    Q_OBJECT
public:
    explicit SettingsCommands(TMainForm &main);

    // The main window's instance.
    static SettingsCommands *of(const TMainForm &main);

    AccountMenu *accountMenu() const { return m_accountMenu; }

    // The menu commands that take the shortcuts 0 to 27 (null for 17, which
    // no command takes).
    QList<QAction *> shortcutActions() const;

    // Opens the Options dialog on a page, for the main window and for the
    // other windows that offer it. The account menu is built anew however
    // the dialog closes, since account changes are written at once. True
    // when it closed with OK; the caller then runs
    // TMainForm::UpdateNewOptionsInPrg if it wants the main window to follow.
    bool openOptions(TOptionsFrm::Page page = TOptionsFrm::AccountsPage, QWidget *parent = nullptr);
    // How the Options dialog is shown (tests answer it without an event loop);
    // the hook is also given to the dialog for the dialogs it opens itself.
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

    // "Options.." and "Add acount..": the dialog, then after OK the update.
    void optionsCommand();
    // "Check mail": pops the account menu up at the toolbar button.
    void popUpAccountMenu();

    void buildAccountMenu() override;
    void applyShortcuts() override;
    // Shortcuts, the message font of the active child window, the quick-find
    // bar, and the account menu, in that order.
    void optionsChanged() override;

private:
    void applyFont();

    AccountMenu *m_accountMenu;
    ExecHook m_exec;
};

} // namespace bf
