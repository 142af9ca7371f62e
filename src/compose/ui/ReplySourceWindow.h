#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace bf
{

class TMainForm;

// What Reply, Reply to all, Forward and Edit need from the child window that
// shows the message they start from: a mailbox window or a search results
// window. sourceWindow() wraps the active child window; the wrapper notices
// when the window closes meanwhile (isOpen()).
class ReplySourceWindow
{
public:
    enum class Field { From, Subject, SentAt };
    // The texts an edit leaves in the selected row.
    struct EditedRow {
        QString from;
        QString to;
        QString subject;
        QString sentAt;
        QString attachments; // "yes N" or "no"
        QString size;        // "n b" or "n kb"
    };

    virtual ~ReplySourceWindow() = default;

    virtual bool isOpen() const = 0;
    virtual bool isResultsWindow() const = 0;
    // The mailbox of the selected message (a results window: that of the row).
    virtual QString mailbox() const = 0;
    virtual int selectedRow() const = 0;
    virtual QString identifier(int row) const = 0;
    virtual QString text(int row, Field field) const = 0;
    // Replied (2) or forwarded (3): a mailbox window marks the row and
    // stores the status, a results window changes only the row's text.
    virtual void markAnswered(int status) = 0;
    virtual void selectRow(int row) = 0;
    // After an edit was saved back: the row shows the new texts and the
    // message is shown again.
    virtual void showEdited(const EditedRow &row) = 0;

    // The active child window of the main window as a source, or nullptr.
    static std::unique_ptr<ReplySourceWindow> active(TMainForm &main);
};

} // namespace bf
