#pragma once

#include <QString>

#include <optional>

namespace bf
{

// The active child window as the message commands see it: which kind it is,
// the mailbox its selected message lives in and that message's ID. The main
// window fills it from a mailbox window or a search results window alike.
struct MessageSelection {
    enum class Window { None, Mailbox, SearchResults };

    Window window = Window::None;
    // A mailbox window's current mailbox; for a search results window the
    // mailbox of the selected row.
    QString mailbox;
    // The selected row of the window's list, -1 when none is selected.
    int row = -1;
    // The identifier-list entry of the selected row (decimal text).
    QString id;
    // True while the six message buttons are enabled, that is while a
    // message is selected in the active list.
    bool messageButtonsEnabled = false;

    bool hasWindow() const { return window != Window::None; }
    bool hasSelectedRow() const { return hasWindow() && row >= 0; }
};

// What the active window must do after a message command to stay in step
// with the store. Nothing is set when the command changed nothing.
struct WindowUpdate {
    bool disableMessageButtons = false;
    // Remove the selected message's identifier and list row, empty the text
    // pane and the attachment strip, and hide the strip.
    bool removeSelectedMessage = false;
    // List the window's current mailbox again.
    bool relist = false;
    // Empty the list, the text pane and the attachment strip, and hide the strip.
    bool clearWindow = false;
    // Show this status on the selected row (caption and image).
    std::optional<int> rowStatus;
};

} // namespace bf
