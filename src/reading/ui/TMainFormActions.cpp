// The main window's actions, menus and toolbar: one table of every action and
// the order in which the menus and the toolbar show them.
#include "reading/ui/TMainForm.h"

#include "store/MailboxNames.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace bf
{

namespace
{

// One row of the action table. The id picks the slot in m_actions, so rows may appear in any
// order, but each id needs exactly one row.
struct ActionSpec {
    MainAction id;
    const char *objectName;
    const char *caption;
    // An empty string gives an empty QKeySequence, so the action starts with no shortcut.
    const char *shortcut; // as built in; the shortcut settings may replace it
    // An empty hint means the action gets no tool tip and no status tip; only the ten toolbar
    // button rows have one.
    const char *hint;
};

// objectName is the stable name of an action; captions are shown as written.
const ActionSpec Specs[] = {
    {MainAction::CheckMailButton, "checkMailButton", "Check mail", "", "Check for new emails"},
    {MainAction::NewButton, "newButton", "New", "", "New message"},
    {MainAction::SendQueuedButton, "sendQueuedButton", "Send queued", "", "Send queued messages"},
    {MainAction::DeleteButton, "deleteButton", "Delete", "", "Delete message"},
    {MainAction::EditButton, "editButton", "Edit", "", "Edit message"},
    {MainAction::ReplyButton, "replyButton", "Reply", "", "Replied to message"},
    {MainAction::ReplyAllButton, "replyAllButton", "Reply to all", "", "Reply to all"},
    {MainAction::ForwardButton, "forwardButton", "Forward", "", "Forward message to.."},
    {MainAction::PrintButton, "printButton", "Print", "", "Print message"},
    {MainAction::FindButton, "findButton", "Find", "", "Find messages"},

    {MainAction::NewMessage, "fileNewMessage", "New message", "Ctrl+N", ""},
    {MainAction::Save, "fileSave", "Save..", "Ctrl+S", ""},
    {MainAction::CreateBackup, "fileCreateBackup", "Create backup..", "", ""},
    {MainAction::RestoreBackup, "fileRestoreBackup", "Restore backup..", "", ""},
    {MainAction::CheckMail, "fileCheckMail", "Check mail", "Ctrl+M", ""},
    {MainAction::SendQueued, "fileSendQueued", "Send queued", "", ""},
    {MainAction::Print, "filePrint", "Print..", "Ctrl+P", ""},
    {MainAction::PrintSetup, "filePrintSetup", "Print setup..", "", ""},
    {MainAction::PrintPreview, "filePrintPreview", "Print preview", "", ""},
    {MainAction::FindMessages, "fileFindMessages", "Find messages", "Ctrl+B", ""},
    {MainAction::Quit, "fileQuit", "Quit", "Ctrl+Q", ""},

    {MainAction::Copy, "editCopy", "Copy", "Ctrl+C", ""},
    {MainAction::SelectAll, "editSelectAll", "Select all", "Ctrl+A", ""},
    {MainAction::Options, "editOptions", "Options..", "", ""},

    {MainAction::Reply, "messageReply", "Reply", "Ctrl+R", ""},
    {MainAction::ReplyAll, "messageReplyAll", "Reply to all", "Shift+Ctrl+R", ""},
    {MainAction::Delete, "messageDelete", "Delete", "Ctrl+D", ""},
    {MainAction::Forward, "messageForward", "Forward", "Ctrl+F", ""},
    {MainAction::Edit, "messageEdit", "Edit", "Shift+Ctrl+E", ""},
    {MainAction::StatusUnread, "statusUnread", "Unread", "", ""},
    {MainAction::StatusRead, "statusRead", "Read", "", ""},
    {MainAction::StatusReplied, "statusReplied", "Replied to", "", ""},
    {MainAction::StatusForwarded, "statusForwarded", "Forwarded", "", ""},

    {MainAction::CustomMailboxes, "mailboxCustom", "New / Edit custom mailboxes..", "", ""},
    {MainAction::ViewIn, "viewIn", "In", "", ""},
    {MainAction::ViewDraft, "viewDraft", "Draft", "", ""},
    {MainAction::ViewTrash, "viewTrash", "Trash", "", ""},
    {MainAction::ViewSent, "viewSent", "Sent", "", ""},
    {MainAction::ViewQueued, "viewQueued", "Queued", "", ""},
    {MainAction::EmptyTrash, "mailboxEmptyTrash", "Empty trash", "", ""},
    {MainAction::CloseMailbox, "mailboxClose", "Close", "", ""},

    {MainAction::HelpIndex, "helpIndex", "Index", "", ""},
    {MainAction::HelpContents, "helpContents", "Contents", "", ""},
    {MainAction::AskQuestion, "helpAskQuestion", "Ask a question", "", ""},
    {MainAction::ProgramHomepage, "helpHomepage", "Program homepage", "", ""},
    {MainAction::TipOfTheDay, "helpTipOfTheDay", "Tip of the day", "", ""},
    {MainAction::About, "helpAbout", "About", "", ""},
};
// This counts rows only. A duplicated id that stands in for a missing one passes here and is
// caught by the assertion in buildActions, in debug builds.
static_assert(std::size(Specs) == size_t(MainAction::Count), "every action needs its entry");

// A separator in a layout list.
constexpr MainAction Sep = MainAction::Count;

} // namespace

// Makes one QAction per table row, parented to the form so that the form deletes them. buildMenus
// and buildToolBar place these actions by id, so they rely on this having run first.
void TMainForm::buildActions()
{
    for (const ActionSpec &s : Specs) {
        auto *a = new QAction(QString::fromUtf8(s.caption), this);
        // Object names are read as Latin-1 and captions as UTF-8.
        a->setObjectName(QString::fromLatin1(s.objectName));
        // The text is parsed in the portable form, so "Shift+Ctrl+R" becomes that key combination
        // on every platform.
        a->setShortcut(QKeySequence(QString::fromLatin1(s.shortcut)));
        // Tests only the first character: "" is skipped, and any non-empty hint sets both tips.
        if (*s.hint) {
            a->setToolTip(QString::fromUtf8(s.hint));
            a->setStatusTip(QString::fromUtf8(s.hint));
        }
        // With a duplicated id the later row replaces the earlier action in its slot, and the id
        // that lacks a row leaves its slot empty.
        m_actions[size_t(s.id)] = a;
    }
    // Each slot must hold an action; an empty one means an enum value has no row in Specs.
    for (const QAction *a : m_actions)
        Q_ASSERT_X(a, "TMainForm", "an action without its entry in Specs");
    // The message buttons start disabled: nothing is selected yet.
    setMessageButtonsEnabled(false);
}

// Builds the menu bar. The order of the addMenu calls is the order of the menus on the bar (File,
// Edit, Message, Mailbox, Help), and the order of each id list is the order inside its menu.
void TMainForm::buildMenus()
{
    // Sep is MainAction::Count, which names no action, so it can only mean a separator; every
    // other id must have an action.
    auto fill = [this](QMenu *menu, std::initializer_list<MainAction> items) {
        for (MainAction a : items) {
            if (a == Sep)
                menu->addSeparator();
            else
                menu->addAction(action(a));
        }
    };
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    fill(file, {MainAction::NewMessage, Sep, MainAction::Save, Sep, MainAction::CreateBackup,
                MainAction::RestoreBackup, Sep, MainAction::CheckMail, MainAction::SendQueued, Sep,
                MainAction::Print, MainAction::PrintSetup, MainAction::PrintPreview, Sep,
                MainAction::FindMessages, Sep, MainAction::Quit});

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    fill(edit, {MainAction::Copy, MainAction::SelectAll, Sep, MainAction::Options});

    QMenu *message = bar->addMenu(QStringLiteral("Message"));
    message->setObjectName(QStringLiteral("messageMenu"));
    fill(message, {MainAction::Reply, MainAction::ReplyAll, MainAction::Delete, MainAction::Forward,
                   MainAction::Edit, Sep});
    // The transfer entries are plain actions, not table actions. There is one per standard
    // mailbox, and for a mailbox named X its object name is "transferX".
    m_transferMenu = message->addMenu(QStringLiteral("Transfer to mailbox"));
    m_transferMenu->setObjectName(QStringLiteral("transferMenu"));
    for (const QString &name : standardMailboxes()) {
        QAction *a = m_transferMenu->addAction(name);
        a->setObjectName(QStringLiteral("transfer") + name);
        // The name is captured by value, so each entry keeps its own mailbox after the loop ends,
        // and a click emits transferRequested with that name.
        connect(a, &QAction::triggered, this, [this, name] { emit transferRequested(name); });
    }
    m_statusMenu = message->addMenu(QStringLiteral("Change status to"));
    m_statusMenu->setObjectName(QStringLiteral("changeStatusMenu"));
    fill(m_statusMenu, {MainAction::StatusUnread, MainAction::StatusRead, MainAction::StatusReplied,
                        MainAction::StatusForwarded});
    // The submenu and its four status actions exist, but the entry stays hidden until its
    // menuAction is made visible again.
    m_statusMenu->menuAction()->setVisible(false);

    QMenu *mailbox = bar->addMenu(QStringLiteral("Mailbox"));
    mailbox->setObjectName(QStringLiteral("mailboxMenu"));
    // The Mailbox menu is filled in two calls around the View submenu, so that submenu sits
    // between the custom-mailboxes entry and "Empty trash".
    fill(mailbox, {MainAction::CustomMailboxes, Sep});
    m_viewMenu = mailbox->addMenu(QStringLiteral("View mailbox"));
    m_viewMenu->setObjectName(QStringLiteral("viewMailboxMenu"));
    fill(m_viewMenu, {MainAction::ViewIn, MainAction::ViewDraft, MainAction::ViewTrash,
                      MainAction::ViewSent, MainAction::ViewQueued});
    fill(mailbox, {Sep, MainAction::EmptyTrash, Sep, MainAction::CloseMailbox});

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    fill(help, {MainAction::HelpIndex, MainAction::HelpContents, Sep, MainAction::AskQuestion,
                MainAction::ProgramHomepage, Sep, MainAction::TipOfTheDay, Sep, MainAction::About});

    // The account menu of the "Check mail" button; the accounts fill it.
    m_checkMailMenu = new QMenu(this);
    // This menu is parented to the form but added to no menu bar; it starts empty.
    m_checkMailMenu->setObjectName(QStringLiteral("checkMailMenu"));
}

// Builds a fixed toolbar with each caption under its icon. The buttons appear in the order of the
// buttons array, and each icon is shared with the matching menu command.
void TMainForm::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle *st = style();
    // The pictures come from the desktop's icon theme by their freedesktop
    // names; the style's own glyphs stand in where the theme has none.
    const struct {
        MainAction id;
        // The matching menu action is separate from the button's action and gets the same picture.
        MainAction menuTwin; // the menu command doing the same, given the same picture
        const char *themeName;
        QStyle::StandardPixmap glyph;
    } buttons[] = {
        {MainAction::CheckMailButton, MainAction::CheckMail, "mail-receive",
         QStyle::SP_BrowserReload},
        {MainAction::NewButton, MainAction::NewMessage, "mail-message-new", QStyle::SP_FileIcon},
        {MainAction::SendQueuedButton, MainAction::SendQueued, "mail-send",
         QStyle::SP_MediaSeekForward},
        {MainAction::DeleteButton, MainAction::Delete, "edit-delete", QStyle::SP_TrashIcon},
        {MainAction::EditButton, MainAction::Edit, "document-edit",
         QStyle::SP_FileDialogDetailedView},
        {MainAction::ReplyButton, MainAction::Reply, "mail-reply-sender", QStyle::SP_ArrowBack},
        {MainAction::ReplyAllButton, MainAction::ReplyAll, "mail-reply-all",
         QStyle::SP_MediaSkipBackward},
        {MainAction::ForwardButton, MainAction::Forward, "mail-forward", QStyle::SP_ArrowForward},
        {MainAction::PrintButton, MainAction::Print, "document-print", QStyle::SP_DialogSaveButton},
        {MainAction::FindButton, MainAction::FindMessages, "edit-find",
         QStyle::SP_FileDialogContentsView},
    };
    for (const auto &b : buttons) {
        // Themes without "mail-receive" (Adwaita) have "mail-send-receive".
        const QIcon glyph = b.id == MainAction::CheckMailButton
                                ? QIcon::fromTheme(QStringLiteral("mail-send-receive"),
                                                   st->standardIcon(b.glyph))
                                : st->standardIcon(b.glyph);
        // fromTheme returns the fallback when the theme lacks the name, so every button gets a
        // picture.
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(b.themeName), glyph);
        action(b.id)->setIcon(icon);
        action(b.menuTwin)->setIcon(icon);
        m_toolBar->addAction(action(b.id));
    }
    // Menu commands without a button get the theme's picture when it has one.
    const struct {
        MainAction id;
        const char *themeName;
    } menuOnly[] = {
        {MainAction::Save, "document-save"},
        {MainAction::PrintPreview, "document-print-preview"},
        {MainAction::Quit, "application-exit"},
        {MainAction::Copy, "edit-copy"},
        {MainAction::SelectAll, "edit-select-all"},
        {MainAction::Options, "preferences-system"},
        {MainAction::EmptyTrash, "user-trash"},
        {MainAction::HelpContents, "help-contents"},
        {MainAction::About, "help-about"},
    };
    // Without a fallback, a name the theme lacks yields a null icon, and that menu entry shows no
    // picture.
    for (const auto &m : menuOnly)
        action(m.id)->setIcon(QIcon::fromTheme(QString::fromLatin1(m.themeName)));
}

// Returns the button the toolbar made for an action. It is null for an action that is not on the
// toolbar, such as a menu-only command, and m_toolBar must already exist.
QToolButton *TMainForm::toolButton(MainAction which) const
{
    return qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action(which)));
}

void TMainForm::setMessageButtonsEnabled(bool enabled)
{
    // Only the six buttons that act on a selected message are switched; Check mail, New, Send
    // queued and Find stay enabled. Their menu twins are separate actions and are not touched
    // here.
    for (MainAction a :
         {MainAction::EditButton, MainAction::DeleteButton, MainAction::ReplyButton,
          MainAction::ForwardButton, MainAction::ReplyAllButton, MainAction::PrintButton})
        action(a)->setEnabled(enabled);
}

} // namespace bf
