#pragma once

#include "reading/ui/MainController.h"

namespace bf
{

// "Quit", "Copy" and "Select all" of the main window.
class WindowCommands : public MainController
{
    Q_OBJECT
public:
    explicit WindowCommands(TMainForm &main);

    // Ends the program at once; nothing needs saving, every change is stored
    // when it is made.
    void quit();
    // Copy the selected text of the active child window's text pane; select
    // all of it and focus it. Without a child window both do nothing.
    void copy();
    void selectAll();
};

} // namespace bf
