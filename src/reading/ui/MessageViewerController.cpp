/*
 * Hooks the message viewer onto the main window's mailbox-window signals. Each new mailbox window
 * gets a text-pane context menu and a double-click handler on its attachment list. Each show
 * request builds the message through MessageViewer and fills the pane and the strip, and each
 * activation applies the configured font again. Show requests and double-clicks run inside the
 * main window's run(), and the context menu only triggers the main window's own actions.
 */
#include "MessageViewerController.h"

#include "common/Error.h"
#include "reading/MessageViewer.h"
#include "reading/ui/ListImages.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "reading/ui/ViewerFont.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QUrl>

namespace bf
{

MessageViewerController::MessageViewerController(TMainForm &main)
    : MainController(main),
      m_launcher([](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    connect(&main, &TMainForm::mailboxWindowCreated, this, &MessageViewerController::attach);
    connect(&main, &TMainForm::showMessageRequested, this,
            [this](TInBoxFrm *window, const QString &id, int status) {
                // Showing runs inside the main window's run(), which is where an Error thrown by
                // showMessage ends up.
                m_main.run([this, window, id, status] { showMessage(*window, id, status); });
            });
    connect(&main, &TMainForm::mailboxWindowActivated, this,
            [this](TInBoxFrm *window) { applyFont(*window); });
}

void MessageViewerController::attach(TInBoxFrm *window)
{
    buildTextMenu(window);
    // The clicked item is not passed on; openSelectedAttachment reads the list's selection
    // instead.
    connect(window->attachmentList(), &QTreeWidget::itemDoubleClicked, this,
            [this, window] { m_main.run([this, window] { openSelectedAttachment(*window); }); });
}

void MessageViewerController::buildTextMenu(TInBoxFrm *window)
{
    QPlainTextEdit *pane = window->textPane();
    // The menu is parented to the pane, so it is deleted together with the window's text pane.
    auto *menu = new QMenu(pane);
    menu->setObjectName(QStringLiteral("textPaneMenu"));
    // Each entry forwards to the main window's action for the same command, so the menu has no
    // handlers of its own.
    const auto add = [this, menu](const QString &caption, const char *name, MainAction command) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this,
                [this, command] { m_main.action(command)->trigger(); });
        return a;
    };
    add(QStringLiteral("Reply"), "textReply", MainAction::Reply);
    add(QStringLiteral("Reply to all"), "textReplyAll", MainAction::ReplyAll);
    add(QStringLiteral("Forward"), "textForward", MainAction::Forward);
    menu->addSeparator();
    add(QStringLiteral("Delete"), "textDelete", MainAction::Delete);
    add(QStringLiteral("Edit"), "textEdit", MainAction::Edit);
    menu->addSeparator();
    add(QStringLiteral("Save to file.."), "textSave", MainAction::Save);
    menu->addSeparator();
    add(QStringLiteral("Print"), "textPrint", MainAction::Print);
    menu->addSeparator();
    // The shortcuts are shown in the menu; the main window's Copy and Select
    // all carry the keys themselves.
    QAction *copy = add(QStringLiteral("Copy"), "textCopy", MainAction::Copy);
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // WidgetShortcut keeps these keys to the menu itself, so they do not clash with the main
    // window's Copy and Select all shortcuts.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QAction *all = add(QStringLiteral("Select all"), "textSelectAll", MainAction::SelectAll);
    all->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    all->setShortcutContext(Qt::WidgetShortcut);

    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup position arrives in viewport coordinates, so it is mapped to global coordinates
    // from the viewport.
    connect(pane, &QWidget::customContextMenuRequested, menu,
            [pane, menu](const QPoint &pos) { menu->popup(pane->viewport()->mapToGlobal(pos)); });
}

void MessageViewerController::fillPane(QPlainTextEdit &pane, const ShownMessage &shown)
{
    pane.setUpdatesEnabled(false);
    pane.setPlainText(shown.paneLines.join(QLatin1Char('\n')));
    pane.setUpdatesEnabled(true);
    // The caret goes to the start, so the pane shows the top of the message.
    pane.moveCursor(QTextCursor::Start);
    pane.ensureCursorVisible();
}

void MessageViewerController::fillStrip(QWidget &strip, QTreeWidget &list,
                                        const QStringList &entries)
{
    list.clear();
    for (const QString &entry : entries) {
        auto *item = new QTreeWidgetItem(&list, QStringList{entry});
        item->setIcon(0, ListImages::attachment());
    }
    // A hidden strip keeps the width it had when it was last laid out; it
    // spans the width of the pane's area when it shows.
    const int width = strip.parentWidget() ? strip.parentWidget()->width() : strip.width();
    // The column width follows MessageViewer's rule for the available width and the number of
    // entries.
    list.setColumnWidth(0, MessageViewer::attachmentColumnWidth(width, int(entries.size())));
    // An empty entry list hides the strip, and any entry shows it.
    strip.setVisible(!entries.isEmpty());
}

void MessageViewerController::showMessage(TInBoxFrm &window, const QString &id, int status)
{
    MessageViewer viewer(m_main.data(), m_main.settings());
    const ShownMessage shown = viewer.show(window.currentMailbox(), id, status);
    // For a message that was not found, the view is cleared with its attachments and the HTML
    // buffer is emptied, so no print job built later from this window carries leftover HTML.
    if (!shown.found) {
        window.clearMessageView(true);
        window.setHtmlBuffer(QString());
        return;
    }
    // Header, body lines and HTML buffer stay on the window, where PrintController::prepare reads
    // them.
    window.setHeaderText(shown.headerText);
    window.setBodyLines(shown.bodyLines);
    window.setHtmlBuffer(shown.htmlBuffer);
    fillPane(*window.textPane(), shown);
    // The strip always lists the shown message's own entries, also when its
    // HTML text could not be loaded.
    fillStrip(*window.attachmentStrip(), *window.attachmentList(), shown.attachments);
    // The error is thrown only after the pane and the strip are filled, so whatever did load stays
    // shown.
    if (!shown.error.isEmpty())
        throw Error(shown.error);
}

void MessageViewerController::openSelectedAttachment(TInBoxFrm &window)
{
    const QList<QTreeWidgetItem *> selected = window.attachmentList()->selectedItems();
    if (selected.isEmpty())
        return;
    // A new opener is made on each call with the current launcher, so a launcher set by tests
    // applies at once.
    AttachmentOpener opener(m_main.data().attachmentsFolder(), m_main.dialogs(), m_launcher);
    // Only the first selected entry is opened, by its caption.
    opener.open(selected.first()->text(0));
}

void MessageViewerController::applyFont(TInBoxFrm &window)
{
    const QString options = QStringLiteral("ApplicationOpt");
    const QString name = m_main.settings().readString(options, QStringLiteral("FontT"), QString());
    // A blank or whitespace-only font name keeps the current font; FontS defaults to 10 points.
    if (name.trimmed().isEmpty())
        return;
    const int size = m_main.settings().readInteger(options, QStringLiteral("FontS"), 10);
    window.textPane()->setFont(viewerFont(name, size));
}

} // namespace bf
