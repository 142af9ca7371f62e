#pragma once

#include "reading/AttachmentOpener.h"
#include "reading/ui/MainController.h"

class QPlainTextEdit;
class QTreeWidget;

namespace bf
{

struct ShownMessage;
class TInBoxFrm;

// The message viewer in the mailbox windows: shows the message a list asks
// for (text pane, attachment strip, the lines kept for printing and
// replying), opens attachments on a double-click, gives the text pane its
// context menu and, on each activation, the font of the options.
class MessageViewerController : public MainController
{
    Q_OBJECT
public:
    explicit MessageViewerController(TMainForm &main);

    // Shows a message of the window's current mailbox and stores its status
    // (see MessageViewer). A message whose row is gone leaves the pane and
    // the strip empty. Throws the store's error, and the error of an HTML
    // file that cannot be read or written after showing the header part.
    void showMessage(TInBoxFrm &window, const QString &id, int status);

    // Opens the selected entry of the window's attachment strip; nothing
    // happens when none is selected.
    void openSelectedAttachment(TInBoxFrm &window);

    // Sets the text pane's font from FontT and FontS; a blank FontT leaves it.
    void applyFont(TInBoxFrm &window);

    // What opens a file with the user's default program (tests replace it).
    void setLauncher(AttachmentOpener::Launcher launcher) { m_launcher = std::move(launcher); }

    // Puts a built message into a pane and a strip. The strip's one column is
    // sized by the width rule of MessageViewer.
    static void fillPane(QPlainTextEdit &pane, const ShownMessage &shown);
    static void fillStrip(QWidget &strip, QTreeWidget &list, const QStringList &entries);

private:
    void attach(TInBoxFrm *window);
    void buildTextMenu(TInBoxFrm *window);

    AttachmentOpener::Launcher m_launcher;
};

} // namespace bf
