#pragma once

#include "reading/ui/ChildWindow.h"
#include "reading/ui/MainAction.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class QTreeView;
class QTreeWidget;

namespace bf
{

class Dialogs;
class MessageListFeed;
class MessageListModel;
class TDataForm;

// A mailbox window: the message list of one mailbox above, the message text
// pane and the attachment strip below. The window lists its current mailbox;
// what the text pane and the strip show is filled in by the message viewer,
// which listens to showMessageRequested.
//
// The window knows the store but not the main window: it asks for the main
// window's commands (context menu, Delete key) and reports the message-button
// state through its signals.
class TInBoxFrm : public QWidget, public ChildWindow
{
    Q_OBJECT
public:
    TInBoxFrm(TDataForm &data, Dialogs &dialogs, QWidget *parent = nullptr);
    ~TInBoxFrm() override;

    // The mailbox the window shows: listings read it, and the message
    // operations use it to know where the selected message lives.
    const QString &currentMailbox() const { return m_currentMailbox; }
    void setCurrentMailbox(const QString &name) { m_currentMailbox = name; }
    // Sets the caption "Mailbox: " + name.
    void setCaption(const QString &name);

    // Lists the current mailbox: disables the message buttons, empties the
    // list and fills it anew; nothing is selected afterwards. Throws the
    // store's error when the mailbox's table cannot be opened; the list is
    // then empty.
    //
    // The first rows are there when this returns (a small mailbox is then
    // listed whole); the rest follow in the background, read on a thread of
    // their own, while the window answers the user. Listing again, emptying
    // the list or closing the window stops a listing that is still running.
    void listMailbox();
    // Empties the list and the identifier list.
    void clearList();
    // True while rows of the last listing are still to come.
    bool listing() const { return m_listing; }
    // Waits until the last listing has put every row in the list.
    void finishListing();
    // Waits until the list holds the row, or the listing has ended; true when
    // the row is there.
    bool waitForRow(int row);

    // The identifier list: the ID text of each row, in row order. The count
    // and the whole list are those of the complete listing (they wait for a
    // listing that is still running).
    int messageCount();
    QString identifier(int row) const;
    QStringList identifiers();

    // The selected row, or -1.
    int selectedRow() const;
    // Selects a row, focuses the list and scrolls the row into view. Every
    // change of the selection, this one included, shows the selected message
    // as listClick() does (a change made by a key or a click when it is
    // released).
    void selectRow(int row);
    // Removes a row and its identifier entry (after a message was deleted or
    // moved), leaving nothing selected; no other message is shown.
    void removeMessageRow(int row);

    // What a click on the list does: with a selected row, enables the message
    // buttons and shows the message (an unread one is marked read first);
    // without one, disables them. Throws the store's error when the message's
    // status cannot be read.
    void listClick();
    // Sets the selected row's status caption and image, then asks to show the
    // message with that status. Nothing happens without a selected row.
    void markSelectedRow(int status);

    // Empties the text pane and forgets the lines of the shown message; with
    // attachmentsToo also empties and hides the attachment strip.
    void clearMessageView(bool attachmentsToo);

    // Parts the viewer fills.
    QPlainTextEdit *textPane() const override { return m_text; }
    QWidget *attachmentStrip() const { return m_attachmentStrip; }
    QTreeWidget *attachmentList() const { return m_attachments; }
    const QString &headerText() const { return m_headerText; }
    void setHeaderText(const QString &text) { m_headerText = text; }
    const QStringList &bodyLines() const { return m_bodyLines; }
    void setBodyLines(const QStringList &lines) { m_bodyLines = lines; }
    // The HTML text of the shown message when it had one; printing converts it again.
    const QString &htmlBuffer() const { return m_htmlBuffer; }
    void setHtmlBuffer(const QString &html) { m_htmlBuffer = html; }

    QTreeView *messageList() const { return m_list; }
    MessageListModel *model() const { return m_model; }
    QMenu *contextMenu() const { return m_contextMenu; }
    // The hidden submenus of the list's context menu.
    QMenu *contextTransferMenu() const { return m_contextTransfer; }
    QMenu *contextStatusMenu() const { return m_contextStatus; }

signals:
    void messageButtonsChanged(bool enabled);
    // The listing has put its last row in the list.
    void listingFinished();
    void showMessageRequested(const QString &id, int status);
    // The list asks the main window to run one of its commands.
    void commandRequested(bf::MainAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A mailbox window that closes leaves no message selected.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildList();
    void buildContextMenu();
    void openContextMenu(const QPoint &pos);
    void run(const std::function<void()> &command);
    void selectionMoved();
    // Starts the background listing of the current mailbox; false when its
    // table cannot be read (the one-shot listing then reports the error).
    bool startFeed();
    // Puts the rows the feed has read into the list.
    void takeListedRows();
    void stopListing();

    TDataForm &m_data;
    Dialogs &m_dialogs;
    QString m_currentMailbox;
    QString m_headerText;
    QStringList m_bodyLines;
    QString m_htmlBuffer;

    QToolButton *m_closeButton = nullptr;
    QSplitter *m_splitter = nullptr;
    QTreeView *m_list = nullptr;
    MessageListModel *m_model = nullptr;
    // The feed of the last listing; it stays, ended, until the next one
    // (deleting it from its own signal is not an option).
    std::unique_ptr<MessageListFeed> m_feed;
    bool m_listing = false;
    QPlainTextEdit *m_text = nullptr;
    QWidget *m_attachmentStrip = nullptr;
    QTreeWidget *m_attachments = nullptr;
    QMenu *m_contextMenu = nullptr;
    QMenu *m_contextTransfer = nullptr;
    QMenu *m_contextStatus = nullptr;
    // A key or mouse button went down on the list and is not yet released.
    bool m_inputDown = false;
    // The selection moved while m_inputDown; the release shows it.
    bool m_selectionPending = false;
    // Set while the window itself changes the selection without showing.
    bool m_quiet = false;
};

} // namespace bf
