/*
 * Binds the main window's Quit, Copy and Select all actions to handlers. Copy and Select all work
 * on the text pane of the active child, when that child is a ChildWindow.
 */
#include "WindowCommands.h"

#include "reading/ui/ChildWindow.h"
#include "reading/ui/TMainForm.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

namespace bf
{

namespace
{

QPlainTextEdit *activePane(const TMainForm &main)
{
    // The cast yields null when there is no active child or the child is of another type, so both
    // commands then do nothing.
    const auto *child = dynamic_cast<const ChildWindow *>(main.activeChild());
    return child ? child->textPane() : nullptr;
}

} // namespace

WindowCommands::WindowCommands(TMainForm &main) : MainController(main)
{
    main.onTriggered({MainAction::Quit}, [this] { quit(); });
    main.onTriggered({MainAction::Copy}, [this] { copy(); });
    main.onTriggered({MainAction::SelectAll}, [this] { selectAll(); });
}

void WindowCommands::quit()
{
    m_main.close();
    QCoreApplication::quit();
}

void WindowCommands::copy()
{
    if (QPlainTextEdit *pane = activePane(m_main))
        pane->copy();
}

void WindowCommands::selectAll()
{
    if (QPlainTextEdit *pane = activePane(m_main)) {
        pane->selectAll();
        pane->setFocus();
    }
}

} // namespace bf
