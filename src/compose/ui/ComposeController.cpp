/*
 * Registers the main window's "New" commands, builds the environment each composer of this window
 * receives, and opens composers modally. environment() copies the current hooks and exec hook into
 * the value it returns, so hooks set later reach only composers opened after that. Once a composer
 * closes, relistIfGrown counts the rows of the active mailbox window's table. The index is rebuilt
 * only when the table holds more rows than the window lists.
 */
#include "ComposeController.h"

#include "common/Error.h"
#include "compose/ui/ComposerEnvironment.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/ui/SettingsCommands.h"
#include "store/Database.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

namespace bf
{

ComposeController::ComposeController(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("composeController"));
    main.onTriggered({MainAction::NewButton, MainAction::NewMessage}, [this] { newMessage(); });
    // The ".." beside From: the Options dialog, and after OK the main
    // window follows the new options too.
    m_hooks.editAccounts = [this](TNewMessageFrm &composer) {
        SettingsCommands *settings = SettingsCommands::of(m_main);
        if (!settings || !settings->openOptions(TOptionsFrm::AccountsPage, &composer))
            return false;
        m_main.UpdateNewOptionsInPrg();
        return true;
    };
}

ComposeController *ComposeController::of(const TMainForm &main)
{
    // Looks for a ComposeController among the main window's direct children only, by type; the
    // result is null when there is none.
    return main.findChild<ComposeController *>(QString(), Qt::FindDirectChildrenOnly);
}

ComposerEnvironment ComposeController::environment() const
{
    ComposerEnvironment env;
    env.data = &m_main.data();
    env.settings = &m_main.settings();
    env.dialogs = &m_main.dialogs();
    TMainForm *main = &m_main;
    // The lambda captures the main window, not this controller, and asks for the active mailbox
    // window each time it is called, so the answer follows whichever window is active at that
    // moment.
    env.shownMailbox = [main]() -> std::optional<QString> {
        if (const TInBoxFrm *window = main->activeMailboxWindow())
            return window->currentMailbox();
        return std::nullopt;
    };
    env.hooks = m_hooks;
    env.exec = m_exec;
    return env;
}

void ComposeController::newMessage()
{
    {
        // The inner scope destroys the composer before relistIfGrown runs, so the count sees
        // whatever the composer wrote.
        TNewMessageFrm composer(environment(), &m_main);
        composer.setMode(TNewMessageFrm::Mode::NewMessage);
        execDialog(m_exec, composer);
    }
    relistIfGrown();
}

void ComposeController::oneShot(const TNewMessageFrm::Fields &fields)
{
    {
        TNewMessageFrm composer(environment(), &m_main);
        composer.setMode(TNewMessageFrm::Mode::OneShot);
        composer.fill(fields);
        execDialog(m_exec, composer);
    }
    relistIfGrown();
}

void ComposeController::relistIfGrown()
{
    TInBoxFrm *window = m_main.activeMailboxWindow();
    if (!window)
        return;
    qint64 records = 0;
    // Any store error while counting leaves the window as it is instead of failing the command.
    try {
        Statement count(m_main.data().database(),
                        QStringLiteral("SELECT count(*) FROM ") +
                            Database::quoteIdentifier(mailboxTableName(window->currentMailbox())));
        if (count.step())
            records = count.integer(0);
    } catch (const Error &) {
        return;
    }
    // Example: the window lists 10 messages and the table now has 11, so the index is rebuilt;
    // with 10 or fewer rows nothing happens.
    if (window->messageCount() < records)
        m_main.UpdateMailboxIndex();
}

} // namespace bf
