/*
 * Builds and drives a search-results child window, with a list of hits above and a message pane
 * below in a vertical splitter. addHit and addHits append each hit's ID to m_ids together with its
 * list row, so a top-level row index is also an index into the identifier list. Three things
 * refresh the pane through run and listClick: a left mouse release, an Up or Down key release, and
 * a context-menu request. listClick reads the row's mailbox cell, and showSelected asks
 * SearchResultViewer for the message, caches its header, body lines and HTML, and fills the text
 * pane and attachment strip. The menu items and the Delete key do no work here; they only emit
 * commandRequested for the main window to carry out.
 */
#include "TSearchResFrmBx.h"

#include "common/Error.h"
#include "common/ui/WidgetDialogs.h"
#include "reading/ui/ListImages.h"
#include "reading/ui/MessagePane.h"
#include "reading/ui/MessageViewerController.h"
#include "reading/ui/ViewerFont.h"
#include "search/SearchHit.h"
#include "search/SearchResultViewer.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace bf
{

// The default launcher hands a local path to QDesktopServices, which opens it with the desktop's
// default program; setLauncher can replace it.
TSearchResFrmBx::TSearchResFrmBx(TDataForm &data, const Settings &settings, Dialogs &dialogs,
                                 QWidget *parent)
    : QWidget(parent), m_data(data), m_settings(settings), m_dialogs(dialogs),
      m_launcher([](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setObjectName(QStringLiteral("searchResultWindow"));
    setWindowTitle(caption());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The child window has no title-bar buttons: the thin strip above the
    // list carries the window's own close button, as a mailbox window's does.
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 2, 0);
    strip->addStretch();
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeResultButton"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setIconSize(QSize(10, 10));
    close->setToolTip(QStringLiteral("Close search result"));
    // Inside an MDI area the enclosing QMdiSubWindow must be closed, because closing only this
    // inner widget would leave the sub-window's frame open.
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            this->close();
    });
    strip->addWidget(close);
    layout->addLayout(strip);
    m_splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(m_splitter);

    m_list = new QTreeWidget(m_splitter);
    m_list->setObjectName(QStringLiteral("resultList"));
    // Eight columns, one per Column enumerator; widths[] is indexed the same way, from 80 for
    // Mailbox to 70 for Size.
    m_list->setColumnCount(8);
    m_list->setHeaderLabels(SearchHit::columnCaptions());
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *header = m_list->header();
    // Headers cannot be clicked, so the rows keep their insertion order, which is the order m_ids
    // mirrors.
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    const int widths[] = {80, 70, 150, 150, 260, 160, 60, 70};
    for (int i = 0; i < 8; ++i)
        header->resizeSection(i, widths[i]);
    // Subject stretches to fill whatever width the seven fixed sections leave.
    header->setSectionResizeMode(SubjectColumn, QHeaderView::Stretch);
    // Copying the active highlight colours into the inactive group keeps the selected row visibly
    // highlighted after focus moves to the text pane or to another window.
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(pal);
    // Key events reach the list itself, but mouse events reach its viewport, so both need the
    // filter.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    // The pane starts in Arial 8; applyFont replaces the font later if the settings name one.
    const MessagePane pane = MessagePane::build(m_splitter, viewerFont(QStringLiteral("Arial"), 8));
    m_text = pane.text;
    m_attachmentStrip = pane.attachmentStrip;
    m_attachments = pane.attachments;
    // Equal stretch factors make the list and the message pane share any change in height evenly.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);

    connect(m_attachments, &QTreeWidget::itemDoubleClicked, this,
            [this] { run([this] { openSelectedAttachment(); }); });
    buildMenus();
}

TSearchResFrmBx::~TSearchResFrmBx() = default;

void TSearchResFrmBx::buildMenus()
{
    // Every menu entry only forwards its MainAction through commandRequested. The action is
    // returned so that the caller can attach a shortcut to it.
    const auto add = [this](QMenu *menu, const QString &text, const char *name, MainAction a) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, a] { emit commandRequested(a); });
        return action;
    };
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("resultListMenu"));
    add(m_listMenu, QStringLiteral("Reply"), "listReply", MainAction::Reply);
    add(m_listMenu, QStringLiteral("Reply to all"), "listReplyAll", MainAction::ReplyAll);
    add(m_listMenu, QStringLiteral("Forward"), "listForward", MainAction::Forward);
    m_listMenu->addSeparator();
    add(m_listMenu, QStringLiteral("Print"), "listPrint", MainAction::Print);
    m_listMenu->addSeparator();
    add(m_listMenu, QStringLiteral("Save to file.."), "listSave", MainAction::Save);
    m_listMenu->addSeparator();
    add(m_listMenu, QStringLiteral("Edit"), "listEdit", MainAction::Edit);
    add(m_listMenu, QStringLiteral("Delete"), "listDelete", MainAction::Delete);
    // listClick runs before the popup, so the buttons and the shown message match the current
    // selection that the menu's commands will act on.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        run([this] { listClick(); });
        m_listMenu->popup(m_list->viewport()->mapToGlobal(pos));
    });

    m_textMenu = new QMenu(m_text);
    m_textMenu->setObjectName(QStringLiteral("textPaneMenu"));
    add(m_textMenu, QStringLiteral("Reply"), "textReply", MainAction::Reply);
    add(m_textMenu, QStringLiteral("Reply to all"), "textReplyAll", MainAction::ReplyAll);
    add(m_textMenu, QStringLiteral("Forward"), "textForward", MainAction::Forward);
    m_textMenu->addSeparator();
    add(m_textMenu, QStringLiteral("Delete"), "textDelete", MainAction::Delete);
    add(m_textMenu, QStringLiteral("Edit"), "textEdit", MainAction::Edit);
    m_textMenu->addSeparator();
    add(m_textMenu, QStringLiteral("Save to file.."), "textSave", MainAction::Save);
    m_textMenu->addSeparator();
    add(m_textMenu, QStringLiteral("Print"), "textPrint", MainAction::Print);
    m_textMenu->addSeparator();
    QAction *copy = add(m_textMenu, QStringLiteral("Copy"), "textCopy", MainAction::Copy);
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // WidgetShortcut limits the key to the widget that holds the action, so it does not compete
    // with window-wide shortcuts.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QAction *all =
        add(m_textMenu, QStringLiteral("Select all"), "textSelectAll", MainAction::SelectAll);
    all->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    all->setShortcutContext(Qt::WidgetShortcut);
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_text, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_textMenu->popup(m_text->viewport()->mapToGlobal(pos)); });
}

// Work started by user events goes through runCommand with this window's Dialogs; listClick can
// throw the store's Error from showSelected.
void TSearchResFrmBx::run(const std::function<void()> &command)
{
    runCommand(m_dialogs, command);
}

void TSearchResFrmBx::addHit(const SearchHit &hit)
{
    // The ID is appended at the same moment as the row, which keeps m_ids[i] paired with top-level
    // row i.
    m_ids.append(hit.idText());
    auto *item = new QTreeWidgetItem(m_list, hit.cells());
    item->setIcon(0, ListImages::mailbox());
}

void TSearchResFrmBx::addHits(const QList<SearchHit> &hits)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(hits.size());
    // One icon is shared by all the items, and addTopLevelItems inserts the whole batch in a
    // single call.
    const QIcon icon = ListImages::mailbox();
    for (const SearchHit &hit : hits) {
        m_ids.append(hit.idText());
        auto *item = new QTreeWidgetItem(hit.cells());
        item->setIcon(0, icon);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
}

void TSearchResFrmBx::clearResults()
{
    clearList();
    clearMessageView();
}

int TSearchResFrmBx::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString TSearchResFrmBx::cell(int row, int column) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    // A row out of range has no item, so the result is an empty string rather than a crash.
    return item ? item->text(column) : QString();
}

MessageSelection::Window TSearchResFrmBx::kind() const
{
    return MessageSelection::Window::SearchResults;
}

int TSearchResFrmBx::selectedRow() const
{
    const QList<QTreeWidgetItem *> items = m_list->selectedItems();
    // Single selection means the first selected item is the only one; with no selection the result
    // is -1.
    return items.isEmpty() ? -1 : m_list->indexOfTopLevelItem(items.first());
}

QString TSearchResFrmBx::identifier(int row) const
{
    // -1 and any other row outside m_ids give an empty ID.
    return row >= 0 && row < m_ids.size() ? m_ids[row] : QString();
}

void TSearchResFrmBx::selectRow(int row)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    // An out-of-range row selects nothing and shows nothing.
    if (!item)
        return;
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
    // listClick is called directly here, not through run, so an Error it throws goes to the caller
    // of selectRow.
    listClick();
}

void TSearchResFrmBx::listClick()
{
    const int row = selectedRow();
    // With nothing selected the message buttons are disabled and the pane is left as it was.
    if (row < 0) {
        emit messageButtonsChanged(false);
        return;
    }
    emit messageButtonsChanged(true);
    // The trimmed Mailbox cell becomes the mailbox that currentMailbox reports to the message
    // commands.
    m_currentMailbox = trimmedName(cell(row, MailboxColumn));
    showSelected(row);
}

void TSearchResFrmBx::showSelected(int row)
{
    SearchResultViewer viewer(m_data, m_settings, m_dialogs, m_launcher);
    const ShownMessage shown = viewer.show(m_currentMailbox, identifier(row));
    // A message that is no longer found clears the pane, so stale text from an earlier row is not
    // left on show.
    if (!shown.found) {
        clearMessageView();
        return;
    }
    m_headerText = shown.headerText;
    m_bodyLines = shown.bodyLines;
    m_htmlBuffer = shown.htmlBuffer;
    MessageViewerController::fillPane(*m_text, shown);
    MessageViewerController::fillStrip(*m_attachmentStrip, *m_attachments, shown.attachments);
    // The error is thrown only after the pane and strip are filled, so whatever could be shown
    // stays visible while the caller reports the error.
    if (!shown.error.isEmpty())
        throw Error(shown.error);
}

void TSearchResFrmBx::markAnswered(bool forwarded)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Only the cell text changes; nothing is written to the store before the message is shown
    // again.
    m_list->topLevelItem(row)->setText(StatusColumn, forwarded ? QStringLiteral("Forwarded")
                                                               : QStringLiteral("Replied"));
    showSelected(row);
}

void TSearchResFrmBx::openSelectedAttachment()
{
    const QList<QTreeWidgetItem *> selected = m_attachments->selectedItems();
    if (selected.isEmpty())
        return;
    AttachmentOpener opener(m_data.attachmentsFolder(), m_dialogs, m_launcher);
    // The first selected attachment's name, taken from column 0, is opened from the data's
    // attachments folder.
    opener.open(selected.first()->text(0));
}

void TSearchResFrmBx::applyFont()
{
    const QString options = QStringLiteral("ApplicationOpt");
    const QString name = m_settings.readString(options, QStringLiteral("FontT"), QString());
    // A blank FontT keeps the current font. With FontT "Courier New" and no FontS, the pane gets
    // Courier New at size 10.
    if (name.trimmed().isEmpty())
        return;
    const int size = m_settings.readInteger(options, QStringLiteral("FontS"), 10);
    m_text->setFont(viewerFont(name, size));
}

void TSearchResFrmBx::removeMessageRow(int row)
{
    // The bound is checked against m_ids, and the ID and its row are removed together. Removing
    // row 2 of 5 shifts the former row 3 to index 2 in both, and the pane itself is left alone.
    if (row < 0 || row >= m_ids.size())
        return;
    m_ids.removeAt(row);
    // takeTopLevelItem detaches the item from the list, and delete frees it.
    delete m_list->takeTopLevelItem(row);
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
}

void TSearchResFrmBx::clearMessageView()
{
    m_text->clear();
    m_headerText.clear();
    m_bodyLines.clear();
    m_htmlBuffer.clear();
    m_attachments->clear();
    m_attachmentStrip->hide();
}

void TSearchResFrmBx::clearList()
{
    // The list and m_ids are emptied together so that their indices stay paired.
    m_list->clear();
    m_ids.clear();
}

void TSearchResFrmBx::setRowStatus(int row, int status)
{
    // An out-of-range row is ignored; the numeric status becomes text through
    // MessageRecord::statusCaption.
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        item->setText(StatusColumn, MessageRecord::statusCaption(status));
}

bool TSearchResFrmBx::eventFilter(QObject *watched, QEvent *event)
{
    // Acting on key release means the view has already moved the selection, so listClick sees the
    // new row.
    if (watched == m_list && event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat releases are skipped, so holding an arrow key loads a message only once,
        // when the key is let go.
        if (key->isAutoRepeat())
            return false;
        if (key->key() == Qt::Key_Delete)
            emit commandRequested(MainAction::DeleteButton);
        else if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            run([this] { listClick(); });
    } else if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Only the left button counts here; a right click is handled by the context-menu
        // connection.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            run([this] { listClick(); });
    }
    // The event is always passed on, so the list still handles its own keys and clicks.
    return QWidget::eventFilter(watched, event);
}

} // namespace bf
