/*
 * Connects the main window's "Check mail" and "Options" actions to an account menu and the Options
 * dialog, and applies saved options back to the main window. openOptions gathers what the dialog
 * needs from the main window, runs it through the exec hook and rebuilds the account menu however
 * the dialog closes; optionsCommand adds the main window's update after OK. optionsChanged
 * reapplies the shortcuts, the active child's font, the quick-find bar and the account menu from
 * the settings.
 */
#include "SettingsCommands.h"

#include "reading/ui/ChildWindow.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "settings/SpellCheckerControl.h"
#include "settings/ui/AccountMenu.h"
#include "settings/ui/ShortcutKeys.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QToolButton>

namespace bf
{

SettingsCommands::SettingsCommands(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("settingsCommands"));
    m_accountMenu = new AccountMenu(main.checkMailMenu());
    main.onTriggered({MainAction::CheckMailButton, MainAction::CheckMail},
                     [this] { popUpAccountMenu(); });
    main.onTriggered({MainAction::Options}, [this] { optionsCommand(); });
    connect(m_accountMenu, &AccountMenu::addAccountRequested, this,
            [this] { m_main.run([this] { optionsCommand(); }); });
}

SettingsCommands *SettingsCommands::of(const TMainForm &main)
{
    // An empty name matches any name, so the first SettingsCommands among main's direct children
    // is returned, or null when there is none.
    return main.findChild<SettingsCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<QAction *> SettingsCommands::shortcutActions() const
{
    // In the order of the shortcut keys "0" to "27".
    static const MainAction order[] = {
        MainAction::NewMessage,
        MainAction::Save,
        MainAction::CheckMail,
        MainAction::SendQueued,
        MainAction::Print,
        MainAction::PrintSetup,
        MainAction::PrintPreview,
        MainAction::FindMessages,
        MainAction::Quit,
        MainAction::Copy,
        MainAction::SelectAll,
        MainAction::Options,
        MainAction::Reply,
        MainAction::ReplyAll,
        MainAction::Delete,
        MainAction::Forward,
        MainAction::Edit,
        MainAction::Count, // 17: "Mailbox: New mailbox" has no command
        MainAction::CustomMailboxes,
        MainAction::EmptyTrash,
        MainAction::CloseMailbox,
        MainAction::ViewIn,
        MainAction::ViewDraft,
        MainAction::ViewTrash,
        MainAction::ViewSent,
        MainAction::ViewQueued,
        MainAction::HelpIndex,
        MainAction::TipOfTheDay,
    };
    // The list index is the shortcut number, so the Count entry at 17 is kept as a null rather
    // than dropped; dropping it would shift commands 18 to 27 onto the wrong keys.
    QList<QAction *> list;
    for (MainAction a : order)
        list.append(a == MainAction::Count ? nullptr : m_main.action(a));
    return list;
}

bool SettingsCommands::openOptions(TOptionsFrm::Page page, QWidget *parent)
{
    OptionsContext context;
    context.programFolder = m_main.programFolder();
    Table &custom = m_main.data().CustMailListTbl;
    // The filter is cleared first so every row of the custom-mailbox table is listed, in table
    // order.
    custom.clearFilter();
    for (custom.first(); !custom.eof(); custom.next())
        context.customMailboxes.append(custom.asString(QStringLiteral("MailBoxName")));
    // Passed on as the spell page's presetFromChecker.
    context.hasChildWindows = m_main.childCount() > 0;
    // Null when no object is named "spellChecker" or it is not a SpellCheckerControl; the spell
    // page then works from the settings alone.
    context.spellChecker = dynamic_cast<SpellCheckerControl *>(
        m_main.findChild<QObject *>(QStringLiteral("spellChecker")));

    TOptionsFrm dialog(m_main.settings(), m_main.dialogs(), context, parent ? parent : &m_main);
    dialog.setPage(page);
    dialog.setExecHook(m_exec);
    const bool accepted = execDialog(m_exec, dialog) == QDialog::Accepted;
    // The Accounts page writes every change at once, also when the dialog
    // is then closed with Cancel: the menu must name the accounts as they
    // now are, or an entry would check another account than it names.
    buildAccountMenu();
    return accepted;
}

void SettingsCommands::optionsCommand()
{
    // The main window is updated only after OK; the account menu has already been rebuilt either
    // way.
    if (openOptions())
        m_main.UpdateNewOptionsInPrg();
}

void SettingsCommands::popUpAccountMenu()
{
    if (QToolButton *button = m_main.toolButton(MainAction::CheckMailButton))
        m_accountMenu->popupAt(button);
}

void SettingsCommands::buildAccountMenu()
{
    m_accountMenu->rebuild(m_main.settings());
}

void SettingsCommands::applyShortcuts()
{
    ShortcutKeys::apply(m_main.settings(), shortcutActions());
}

void SettingsCommands::applyFont()
{
    const QString options = QStringLiteral("ApplicationOpt");
    const QString name = m_main.settings().readString(options, QStringLiteral("FontT"), QString());
    // A blank name, such as one of only spaces, or no open child window leaves every font
    // unchanged.
    if (name.trimmed().isEmpty() || m_main.childCount() == 0)
        return;
    auto *child = dynamic_cast<ChildWindow *>(m_main.activeChild());
    if (!child || !child->textPane())
        return;
    // Starting from the pane's own font keeps its other attributes; a missing FontS key gives 10,
    // and 0 or less keeps the current size.
    QFont font = child->textPane()->font();
    font.setFamily(name);
    const int size = m_main.settings().readInteger(options, QStringLiteral("FontS"), 10);
    if (size > 0)
        font.setPointSize(size);
    child->textPane()->setFont(font);
}

void SettingsCommands::optionsChanged()
{
    applyShortcuts();
    applyFont();
    // The quick-find bar is shown when ShowQFind is missing.
    m_main.setQuickFindVisible(m_main.settings().readBool(QStringLiteral("ApplicationOpt"),
                                                          QStringLiteral("ShowQFind"), true));
    buildAccountMenu();
}

} // namespace bf
