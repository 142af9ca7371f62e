#pragma once

#include <QObject>

namespace bf
{

class TMainForm;

// Base of the classes that carry the main window's commands. A controller is
// created by installMainControllers() (MainControllers.cpp) while the main
// window is built, lives as long as the window (it is its QObject child) and
// connects the actions it serves in its constructor, usually through
// TMainForm::onTriggered().
//
// The virtual steps below run during start-up, in the order written, for
// every controller in installation order. A controller overrides only the
// steps that belong to it; the defaults do nothing.
class MainController : public QObject
{
    Q_OBJECT
public:
    explicit MainController(TMainForm &main);

    // While the main window is created, after the settings file is open:
    virtual void buildAccountMenu() {}
    virtual void applyShortcuts() {}
    virtual void showTipOfTheDay() {}
    // (the attachments folder is made here by the main window itself)
    virtual void setUpSpellChecker() {}

    // After the first mailbox window exists: the hidden helper windows
    // (print preview, spell check).
    virtual void createHiddenWindows() {}

    // After the Options dialog closed with OK (TMainForm::UpdateNewOptionsInPrg):
    // apply what the new options change in the main window.
    virtual void optionsChanged() {}

protected:
    TMainForm &m_main;
};

} // namespace bf
