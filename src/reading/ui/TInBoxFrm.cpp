#include "TInBoxFrm.h"

#include "common/Error.h"
#include "common/ui/WidgetDialogs.h"
#include "reading/MessageListFeed.h"
#include "reading/MessageListLoader.h"
#include "reading/ui/ListImages.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/MessagePane.h"
#include "reading/ui/ViewerFont.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/MessageRow.h"
#include "store/TDataForm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

TInBoxFrm::TInBoxFrm(TDataForm &data, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_data(data), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("mailboxWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The thin strip above the list with the window's own close button.
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 2, 0);
    strip->addStretch();
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeMailboxButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setIconSize(QSize(10, 10));
    m_closeButton->setToolTip(QStringLiteral("Close mailbox"));
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    strip->addWidget(m_closeButton);
    layout->addLayout(strip);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("mailboxSplitter"));
    layout->addWidget(m_splitter, 1);

    buildList();
    m_splitter->addWidget(m_list);

    const MessagePane pane = MessagePane::build(m_splitter, viewerFont(QStringLiteral("Arial"), 8));
    m_text = pane.text;
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_attachmentStrip = pane.attachmentStrip;
    m_attachments = pane.attachments;
    m_splitter->addWidget(pane.widget);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);

    buildContextMenu();
    setCaption(QStringLiteral("In"));
}

TInBoxFrm::~TInBoxFrm() = default;

void TInBoxFrm::buildList()
{
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("messageList"));
    m_model = new MessageListModel(this);
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true); // keeps 100,000 rows fluid
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView *header = m_list->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);
    header->resizeSection(MessageListModel::StatusColumn, 78);
    header->resizeSection(MessageListModel::FromColumn, 130);
    header->setSectionResizeMode(MessageListModel::SubjectColumn, QHeaderView::Stretch);
    header->resizeSection(MessageListModel::SentAtColumn, 115);
    header->resizeSection(MessageListModel::AttachmentColumn, 130);

    // The selection stays visible when the list loses the focus.
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(pal);

    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QWidget::customContextMenuRequested, this, &TInBoxFrm::openContextMenu);
    // Whatever moved the selection (Home, End, the page keys, typing a
    // subject's first letters, a command), the text pane must show the
    // selected message: Delete, Reply and the others act on that one.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TInBoxFrm::selectionMoved);
}

void TInBoxFrm::selectionMoved()
{
    // Keys and clicks act when released; a selection they move now is shown
    // then. Anything else is shown at once.
    if (m_quiet)
        return;
    if (m_inputDown) {
        m_selectionPending = true;
        return;
    }
    run([this] { listClick(); });
}

void TInBoxFrm::buildContextMenu()
{
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("messageListMenu"));
    auto add = [this](const QString &caption, const char *name, MainAction command) {
        QAction *a = m_contextMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, command] { emit commandRequested(command); });
    };
    add(QStringLiteral("Reply"), "listReply", MainAction::Reply);
    add(QStringLiteral("Reply to all"), "listReplyAll", MainAction::ReplyAll);
    add(QStringLiteral("Forward"), "listForward", MainAction::Forward);
    m_contextMenu->addSeparator();
    add(QStringLiteral("Print"), "listPrint", MainAction::Print);
    m_contextMenu->addSeparator();
    add(QStringLiteral("Save to file.."), "listSave", MainAction::Save);
    m_contextMenu->addSeparator();
    add(QStringLiteral("Edit"), "listEdit", MainAction::Edit);
    add(QStringLiteral("Delete"), "listDelete", MainAction::Delete);
    m_contextTransfer = m_contextMenu->addMenu(QStringLiteral("Transfer to mailbox"));
    m_contextTransfer->menuAction()->setVisible(false);
    m_contextStatus = m_contextMenu->addMenu(QStringLiteral("Change status to"));
    m_contextStatus->menuAction()->setVisible(false);
}

void TInBoxFrm::openContextMenu(const QPoint &pos)
{
    run([this] { listClick(); });
    m_contextMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

void TInBoxFrm::run(const std::function<void()> &command)
{
    runCommand(m_dialogs, command);
}

void TInBoxFrm::setCaption(const QString &name)
{
    const QString caption = QStringLiteral("Mailbox: ") + name;
    setWindowTitle(caption);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(caption);
}

namespace
{
// Rows a listing waits for before it returns: a screenful and more, so that
// the window shows rows at once and a small mailbox is listed whole.
constexpr qsizetype FirstRows = 512;
} // namespace

void TInBoxFrm::listMailbox()
{
    emit messageButtonsChanged(false);
    stopListing();
    m_list->setUpdatesEnabled(false);
    m_model->clear();
    try {
        if (!startFeed())
            m_model->setRows(MessageListLoader::load(m_data, m_currentMailbox));
    } catch (...) {
        m_list->setUpdatesEnabled(true);
        throw;
    }
    m_list->setUpdatesEnabled(true);
}

bool TInBoxFrm::startFeed()
{
    const QString attachmentMailbox = trimmedName(m_currentMailbox);
    if (attachmentMailbox.isEmpty())
        return false;
    // The shared table is switched here, on this thread, as the one-shot
    // listing does; the feed reads the same rows through its own connection,
    // and hands the table their keys when it is done, unless the table has
    // needed them before.
    m_data.selectMailboxDeferred(m_currentMailbox);
    if (!m_data.MailboxTbl.isOpen())
        return false;
    m_feed = std::make_unique<MessageListFeed>(m_data, mailboxTableName(m_currentMailbox),
                                               attachmentMailbox);
    connect(m_feed.get(), &MessageListFeed::rowsReady, this, &TInBoxFrm::takeListedRows);
    m_listing = true;
    m_feed->waitFor(FirstRows);
    takeListedRows();
    return true;
}

void TInBoxFrm::takeListedRows()
{
    if (!m_listing)
        return;
    bool ended = false;
    m_model->appendRows(m_feed->take(&ended));
    if (!ended)
        return;
    const QString error = m_feed->error();
    const bool damaged = m_feed->damaged();
    QList<qint64> keys;
    if (m_feed->takeKeys(&keys))
        m_data.offerMailboxSnapshot(m_currentMailbox, keys);
    m_listing = false;
    emit listingFinished();
    // An error ends the listing quietly with the rows read so far, as in the
    // one-shot listing; but damage is not hidden behind a shorter list. The
    // error box waits until the feed's signal has returned.
    if (damaged) {
        const QString finding = Database::damageRecorded(m_data.databasePath());
        m_data.database().markDamaged(finding.isEmpty() ? error : finding);
        QTimer::singleShot(0, this, [this, error] { run([&error] { throw Error(error); }); });
    }
}

void TInBoxFrm::finishListing()
{
    if (!m_listing)
        return;
    m_feed->waitForEnd();
    takeListedRows();
}

bool TInBoxFrm::waitForRow(int row)
{
    while (m_listing && m_model->rowCount() <= row) {
        m_feed->waitFor(row + 1 - m_model->rowCount());
        takeListedRows();
    }
    return row >= 0 && row < m_model->rowCount();
}

void TInBoxFrm::stopListing()
{
    // Deleting the feed stops its thread; rows it has not handed over are dropped.
    m_feed.reset();
    m_listing = false;
}

void TInBoxFrm::clearList()
{
    stopListing();
    m_model->clear();
}

int TInBoxFrm::messageCount()
{
    finishListing();
    return m_model->rowCount();
}

QString TInBoxFrm::identifier(int row) const
{
    return m_model->identifier(row);
}

QStringList TInBoxFrm::identifiers()
{
    finishListing();
    QStringList ids;
    ids.reserve(m_model->rowCount());
    for (int i = 0; i < m_model->rowCount(); ++i)
        ids.append(m_model->identifier(i));
    return ids;
}

int TInBoxFrm::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TInBoxFrm::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_list->setFocus();
    m_list->scrollTo(index);
}

void TInBoxFrm::removeMessageRow(int row)
{
    // The list would select the next row when the current one goes, and
    // selecting shows a message and marks it read: after a delete or a move
    // nothing is selected and nothing else is shown.
    const QScopedValueRollback quiet(m_quiet, true);
    m_list->selectionModel()->clearSelection();
    m_list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_model->removeMessageRow(row);
}

void TInBoxFrm::listClick()
{
    m_selectionPending = false;
    const int row = selectedRow();
    if (row < 0) {
        emit messageButtonsChanged(false);
        return;
    }
    emit messageButtonsChanged(true);
    const QString id = identifier(row);
    // The shared mailbox table may have been left on the mailbox of another
    // mailbox window; the ID means nothing there.
    Table &table = m_data.MailboxTbl;
    if (!table.isOpen() || table.tableName() != mailboxTableName(m_currentMailbox))
        m_data.selectMailbox(m_currentMailbox);
    // Read by ID rather than by a filter on the shared table: changing its
    // filter re-reads the keys of the whole mailbox on every click.
    const std::optional<MessageRow> message = MessageRow::read(m_data, id);
    if (!message) {
        // Deleted elsewhere since the listing: show nothing, store nothing,
        // and offer no command on a message that is not there.
        clearMessageView(true);
        emit messageButtonsChanged(false);
        return;
    }
    const int status = message->status;
    if (status != MessageRecord::Unread)
        emit showMessageRequested(id, status);
    else
        markSelectedRow(MessageRecord::Read);
}

void TInBoxFrm::markSelectedRow(int status)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_model->setStatus(row, status);
    emit showMessageRequested(identifier(row), status);
}

void TInBoxFrm::clearMessageView(bool attachmentsToo)
{
    m_text->clear();
    m_headerText.clear();
    m_bodyLines.clear();
    m_htmlBuffer.clear();
    if (attachmentsToo) {
        m_attachments->clear();
        m_attachmentStrip->hide();
    }
}

void TInBoxFrm::closeEvent(QCloseEvent *event)
{
    // The window itself goes later; its listing stops now.
    stopListing();
    emit messageButtonsChanged(false);
    QWidget::closeEvent(event);
}

bool TInBoxFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        m_inputDown = true;
    } else if (watched == m_list && event->type() == QEvent::KeyRelease) {
        // Keys act when released: Delete runs the Delete command (which says
        // so when no message is selected), the arrows show the selected
        // message again, and any key that moved the selection shows the
        // newly selected message.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat())
            return false;
        m_inputDown = false;
        if (key->key() == Qt::Key_Delete)
            emit commandRequested(MainAction::Delete);
        else if (m_selectionPending || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            run([this] { listClick(); });
    } else if (watched == m_list && event->type() == QEvent::FocusOut) {
        // A release that goes to another window must not leave the moved
        // selection unshown.
        m_inputDown = false;
        if (m_selectionPending)
            run([this] { listClick(); });
    } else if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_inputDown = true;
            // A click below the rows leaves nothing selected.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!m_list->indexAt(mouse->position().toPoint()).isValid()) {
                m_list->selectionModel()->clearSelection();
                m_list->selectionModel()->setCurrentIndex(QModelIndex(),
                                                          QItemSelectionModel::NoUpdate);
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_inputDown = false;
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton || m_selectionPending)
                run([this] { listClick(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace bf
