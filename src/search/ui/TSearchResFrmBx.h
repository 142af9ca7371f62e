#pragma once

#include "reading/AttachmentOpener.h"
#include "reading/ui/ChildWindow.h"
#include "reading/ui/MainAction.h"
#include "store/ui/MessageWindow.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;

namespace bf
{

class Dialogs;
class Settings;
class TDataForm;
struct SearchHit;

// A search results window: the hits of one search from any number of
// mailboxes above, the selected message's text and attachment strip below.
// Each row keeps its message's ID in the identifier list and names its
// mailbox in its "Mailbox" cell; a selection shows the message from that
// mailbox without ever changing its stored status.
//
// The message commands see the window as a MessageWindow (the mailbox of the
// selected row, its ID, and the ways to stay in step after a delete or move).
class TSearchResFrmBx : public QWidget, public ChildWindow, public MessageWindow
{
    Q_OBJECT
public:
    enum Column {
        MailboxColumn,
        StatusColumn,
        FromColumn,
        ToColumn,
        SubjectColumn,
        SentAtColumn,
        AttachColumn,
        SizeColumn
    };

    TSearchResFrmBx(TDataForm &data, const Settings &settings, Dialogs &dialogs,
                    QWidget *parent = nullptr);
    ~TSearchResFrmBx() override;

    static QString caption() { return QStringLiteral("Search result"); }

    // Appends a hit: its ID to the identifier list and its row to the list.
    void addHit(const SearchHit &hit);
    // The same for hits found together (one insertion into the list).
    void addHits(const QList<SearchHit> &hits);
    // Empties the list, the identifier list, the text pane and the
    // attachment strip, and hides the strip (before a new search fills it).
    void clearResults();
    int rowCount() const;
    const QStringList &identifiers() const { return m_ids; }
    QString cell(int row, int column) const;

    // Selects a row and shows it as a click does.
    void selectRow(int row);
    // What a click on the list does: enables or disables the message
    // buttons and shows the selected message. Throws the store's error.
    void listClick();

    // After a reply ("Replied") or a forward ("Forwarded") from this
    // window: the selected row's status text changes, nothing is stored,
    // and the message is shown again.
    void markAnswered(bool forwarded);

    // Sets the text pane's font from FontT and FontS (a blank FontT leaves it).
    void applyFont();
    // What opens a file with the user's default program (tests replace it).
    void setLauncher(AttachmentOpener::Launcher launcher) { m_launcher = std::move(launcher); }

    QTreeWidget *messageList() const { return m_list; }
    QPlainTextEdit *textPane() const override { return m_text; }
    QWidget *attachmentStrip() const { return m_attachmentStrip; }
    QTreeWidget *attachmentList() const { return m_attachments; }
    QMenu *listMenu() const { return m_listMenu; }
    QMenu *textMenu() const { return m_textMenu; }
    const QString &headerText() const { return m_headerText; }
    const QStringList &bodyLines() const { return m_bodyLines; }
    const QString &htmlBuffer() const { return m_htmlBuffer; }

    // MessageWindow
    MessageSelection::Window kind() const override;
    QString currentMailbox() const override { return m_currentMailbox; }
    int selectedRow() const override;
    QString identifier(int row) const override;
    void removeMessageRow(int row) override;
    void clearMessageView() override;
    void clearList() override;
    void relist() override {}
    void setRowStatus(int row, int status) override;

signals:
    void messageButtonsChanged(bool enabled);
    // The window asks the main window to run one of its commands.
    void commandRequested(bf::MainAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void showSelected(int row);
    void openSelectedAttachment();
    void run(const std::function<void()> &command);

    TDataForm &m_data;
    const Settings &m_settings;
    Dialogs &m_dialogs;
    AttachmentOpener::Launcher m_launcher;
    QStringList m_ids;
    QString m_currentMailbox;
    QString m_headerText;
    QStringList m_bodyLines;
    QString m_htmlBuffer;

    QSplitter *m_splitter = nullptr;
    QTreeWidget *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QWidget *m_attachmentStrip = nullptr;
    QTreeWidget *m_attachments = nullptr;
    QMenu *m_listMenu = nullptr;
    QMenu *m_textMenu = nullptr;
};

} // namespace bf
