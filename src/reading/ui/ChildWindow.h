#pragma once

class QPlainTextEdit;

namespace bf
{

// What the main window needs from any of its child windows (mailbox windows
// and search results windows): the text pane that "Copy" and "Select all" act
// on. A child window class derives from its QWidget base and from this.
class ChildWindow
{
public:
    virtual ~ChildWindow() = default;
    virtual QPlainTextEdit *textPane() const = 0;
};

} // namespace bf
