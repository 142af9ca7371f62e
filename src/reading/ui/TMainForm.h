#pragma once

// TMainForm: the main window. It frames the mailbox and search results windows
// and holds the toolbar, the menu bar, the mailbox list and the quick-find bar,
// but it carries almost no command logic itself.
//
// How a feature hooks its commands in (the window itself stays untouched):
//  1. Write a controller in the feature's own folder, derived from
//     MainController (MainController.h). In its constructor connect the
//     actions it serves, by their MainAction name:
//        main.onTriggered({MainAction::ReplyButton, MainAction::Reply}, [this] { reply(); });
//     onTriggered runs the command under the general error box. Commands that
//     need a selected message test a message button, e.g.
//        if (!m_main.action(MainAction::ReplyButton)->isEnabled()) return;
//  2. Add one line creating the controller to installMainControllers() in
//     MainControllers.cpp.
//  3. Start-up work (account menu, shortcuts, tip of the day, spell checker,
//     hidden windows) goes into the matching MainController override.
// Further hooks: the signals below (a mailbox window was created or activated,
// a message is to be shown, "Transfer to mailbox" was chosen), the menus and
// widgets handed out by accessor (account menu, "View mailbox", "Transfer to
// mailbox", "Change status to", mailbox list, quick-find bar) and
// navigator(), which opens mailboxes and rebuilds the custom mailbox entries.

#include "reading/ui/MainAction.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace bf
{

class Dialogs;
class MailboxNavigator;
class MainController;
class Settings;
class TDataForm;
class TInBoxFrm;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window and runs the start-up steps of its creation: opens the
    // settings file MailClient.ini in the program's folder, hides the
    // quick-find bar when ShowQFind is false, lets the controllers build the
    // account menu, apply the shortcuts and show the tip of the day, creates
    // the attachments folder (silently, when that fails) and lets them set up
    // the spell checker. The store must already be open.
    TMainForm(TDataForm &data, Dialogs &dialogs, QWidget *parent = nullptr);
    ~TMainForm() override;

    TDataForm &data() const { return m_data; }
    Dialogs &dialogs() const { return m_dialogs; }
    Settings &settings() const { return *m_settings; }
    QString programFolder() const;

    // The window's actions; see MainAction.
    QAction *action(MainAction which) const { return m_actions[size_t(which)]; }
    // Runs the command whenever one of the actions is triggered; an error it
    // throws is shown in the general error box.
    void onTriggered(std::initializer_list<MainAction> actions, std::function<void()> command);
    // Runs a command under the general error box (for commands started from
    // elsewhere than an action).
    void run(const std::function<void()> &command);

    // The button of a toolbar action (the account menu pops up at it).
    QToolButton *toolButton(MainAction which) const;
    QMenu *checkMailMenu() const { return m_checkMailMenu; }
    QMenu *viewMailboxMenu() const { return m_viewMenu; }
    QMenu *transferMenu() const { return m_transferMenu; }
    QMenu *changeStatusMenu() const { return m_statusMenu; }
    QTreeWidget *mailboxList() const { return m_mailboxList; }
    // The empty frame under the mailbox list that holds the quick-find bar.
    QWidget *quickFindBar() const { return m_quickFindBar; }
    // Shows or hides the quick-find bar with its splitter and divider.
    void setQuickFindVisible(bool visible);
    QMdiArea *mdiArea() const { return m_mdi; }
    MailboxNavigator &navigator() const { return *m_navigator; }

    // Child windows.
    QWidget *activeChild() const;
    TInBoxFrm *activeMailboxWindow() const;
    int childCount() const;
    // A new mailbox window as a maximized child window; it lists nothing yet.
    TInBoxFrm *createMailboxWindow();
    // Adds any other child window (a search results window) maximized.
    QMdiSubWindow *addChildWindow(QWidget *child);
    void closeAllChildren();

    // Start-up after the window is created: the first mailbox window
    // ("Mailbox: In", empty) and the controllers' hidden windows.
    void createStartWindows();

    // Re-lists the active mailbox window and selects the row at the position
    // that was selected before, then acts as if it had been clicked. Nothing
    // happens without an active mailbox window; a listing error is shown in
    // the general error box.
    void UpdateMailboxIndex();

    // Applies new options after the Options dialog closed with OK: every
    // controller's optionsChanged() step, in installation order.
    void UpdateNewOptionsInPrg();

    // Enables or disables the six message buttons together.
    void setMessageButtonsEnabled(bool enabled);

    // Switches the store's shared mailbox table (see TDataForm::selectMailbox).
    void selectMailbox(const QString &name);
    void DisableAllDataset();
    void EnableAllDataset();

signals:
    void mailboxWindowCreated(bf::TInBoxFrm *window);
    void mailboxWindowActivated(bf::TInBoxFrm *window);
    // A mailbox window's list asks to show the message with this ID text.
    void showMessageRequested(bf::TInBoxFrm *window, const QString &id, int status);
    // An item of "Transfer to mailbox" was chosen.
    void transferRequested(const QString &mailbox);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildPanels();
    void runStartUpSteps();
    void firstShow();
    void subWindowActivated(QMdiSubWindow *window);

    TDataForm &m_data;
    Dialogs &m_dialogs;
    std::unique_ptr<Settings> m_settings;
    std::array<QAction *, size_t(MainAction::Count)> m_actions{};
    QList<MainController *> m_controllers;
    MailboxNavigator *m_navigator = nullptr;

    QToolBar *m_toolBar = nullptr;
    QMenu *m_checkMailMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_transferMenu = nullptr;
    QMenu *m_statusMenu = nullptr;
    QTreeWidget *m_mailboxList = nullptr;
    QSplitter *m_leftSplitter = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_quickFindBar = nullptr;
    QMdiArea *m_mdi = nullptr;
    bool m_shown = false;
};

} // namespace bf
