#pragma once

#include <QFont>

class QPlainTextEdit;
class QTreeWidget;
class QWidget;

namespace bf
{

// The lower half of a window that shows stored messages (mailbox windows,
// search results windows): the read-only text pane above the attachment
// strip, which stays hidden until a message has attachments.
struct MessagePane {
    QWidget *widget = nullptr; // holds the two, for the window's splitter
    QPlainTextEdit *text = nullptr;
    QWidget *attachmentStrip = nullptr;
    QTreeWidget *attachments = nullptr;

    static MessagePane build(QWidget *parent, const QFont &textFont);
};

} // namespace bf
