// The composer window: its controls, menus and tool bar, and the fields as
// openers fill and read them. The commands are in TNewMessageFrmCommands.cpp,
// sending in ComposerSending.cpp.
#include "TNewMessageFrm.h"

#include "compose/ui/ComposerEditor.h"
#include "compose/ui/ComposerSending.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace bf
{

namespace
{

// One row per action. objectName is the key that action() looks it up by. An empty hint or
// shortcut means none is set. A null command leaves the action to be wired in buildActions: every
// null row here is one of the editing commands connected to the body there.
struct ActionSpec {
    const char *objectName;
    const char *caption;
    // Used as both tool tip and status tip when not empty.
    const char *hint;
    // Text for QKeySequence; an empty string sets no shortcut.
    const char *shortcut;
    // A void() member of the window, called on the window when the action triggers.
    void (TNewMessageFrm::*command)();
};

// The tool bar, left to right.
const ActionSpec ToolBarSpecs[] = {
    {"queueButton", "Queue", "Transfer message to queue (send later)", "", &TNewMessageFrm::queue},
    {"sendNowButton", "Send now", "Send immidiatly", "", &TNewMessageFrm::sendNow},
    {"draftButton", "Draft", "Save message to draft folder", "", &TNewMessageFrm::saveAsDraft},
    {"attachButton", "Attach", "Include attachment", "", &TNewMessageFrm::attach},
    {"textFromFileButton", "Text from file", "Paste text to body from file", "",
     &TNewMessageFrm::insertTextFile},
    {"selectAllButton", "Select all", "Select all", "", nullptr},
    {"cutButton", "Cut", "Cut", "", nullptr},
    {"copyButton", "Copy", "Copy", "", nullptr},
    {"pasteButton", "Paste", "Paste", "", nullptr},
    {"undoButton", "Undo", "Undo", "", nullptr},
    {"redoButton", "Redo", "Redo", "", nullptr},
    {"printButton", "Print", "Print message", "", &TNewMessageFrm::print},
    {"cancelButton", "Cancel msg", "Cancel message", "", &TNewMessageFrm::cancelMessage},
};

// Top to bottom in the File menu. These are separate QAction objects from the tool bar's, under
// their own names, so anything that disables a command has to name both (see setSendingState).
const ActionSpec FileMenuSpecs[] = {
    {"fileSaveAsDraft", "Save as draft", "", "", &TNewMessageFrm::saveAsDraft},
    {"fileTransferToQueue", "Transfer to queue", "", "", &TNewMessageFrm::queue},
    {"fileSendNow", "Send now", "", "", &TNewMessageFrm::sendNow},
    {"fileInsertText", "Insert text to body from file", "", "", &TNewMessageFrm::insertTextFile},
    {"fileAttach", "Attach file", "", "", &TNewMessageFrm::attach},
    {"filePrint", "Print", "", "", &TNewMessageFrm::print},
    {"filePrintSetup", "Print setup..", "", "", &TNewMessageFrm::printSetup},
    {"filePrintPreview", "Print preview", "", "", &TNewMessageFrm::printPreview},
    {"fileCancel", "Cancel message", "", "", &TNewMessageFrm::cancelMessage},
};

// Only spell check has a command here; the other six are tied to the body editor in buildActions.
const ActionSpec EditMenuSpecs[] = {
    {"editUndo", "Undo", "", "Ctrl+Z", nullptr},
    {"editRedo", "Redo", "", "Shift+Ctrl+Z", nullptr},
    {"editCut", "Cut", "", "Ctrl+X", nullptr},
    {"editCopy", "Copy", "", "Ctrl+C", nullptr},
    {"editPaste", "Paste", "", "Ctrl+V", nullptr},
    {"editSelectAll", "Select all", "", "Ctrl+A", nullptr},
    {"editSpellCheck", "Spell check..", "", "Ctrl+W", &TNewMessageFrm::spellCheck},
};

} // namespace

// The steps run in a fixed order. m_body must exist before buildActions, because the editing
// connections use it as their context object. buildActions must run before buildMenus and the tool
// bar, because both look the actions up by name. The header and status bar must exist before
// rebuildFromList and applyWordWrap, which write into them.
TNewMessageFrm::TNewMessageFrm(ComposerEnvironment environment, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_env(std::move(environment))
{
    setObjectName(QStringLiteral("newMessageFrm"));
    setWindowTitle(QStringLiteral("Compose new message"));
    // Created first, so isSending() and done() can be used from this point on.
    m_sending = new ComposerSending(*this);

    // Must exist before buildActions, which connects the editing actions with m_body as the
    // receiver.
    m_body = new ComposerEditor(this);
    buildActions();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus();
    // buildMenus keeps no pointer to the bar it makes, so it is found by the object name set
    // there. Renaming it in one place only gives setMenuBar a null bar.
    layout->setMenuBar(findChild<QMenuBar *>(QStringLiteral("composerMenuBar")));

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("composerToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setIconSize(QSize(20, 20));
    // The buttons are the same QActions the menus use, taken in table order, so the tool bar order
    // is the row order of ToolBarSpecs.
    for (const ActionSpec &s : ToolBarSpecs)
        toolBar->addAction(action(QString::fromLatin1(s.objectName)));
    layout->addWidget(toolBar);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(buildHeader());
    contentLayout->addWidget(new QLabel(QStringLiteral("Body:"), content));
    // Stretch 1 gives all extra height to the body, not the header.
    contentLayout->addWidget(m_body, 1);
    layout->addWidget(content, 1);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("composerStatusBar"));
    m_status->setSizeGripEnabled(false);
    // Starts with the same " line:column" form that updateCaretPanel writes.
    m_caretPanel = new QLabel(QStringLiteral(" 1:1"), m_status);
    m_modePanel = new QLabel(QStringLiteral("Insertion"), m_status);
    m_caretPanel->setMinimumWidth(70);
    m_modePanel->setMinimumWidth(90);
    m_status->addWidget(m_caretPanel);
    m_status->addWidget(m_modePanel);
    m_status->addWidget(new QLabel(m_status));
    m_status->addWidget(new QLabel(m_status), 1);
    layout->addWidget(m_status);

    connect(m_body, &QPlainTextEdit::cursorPositionChanged, this,
            &TNewMessageFrm::updateCaretPanel);
    // The two texts must match the initial "Insertion" for the panel to read the same before and
    // after the first toggle.
    connect(m_body, &ComposerEditor::overwriteModeChanged, this, [this](bool overwrite) {
        m_modePanel->setText(overwrite ? QStringLiteral("Overwrite") : QStringLiteral("Insertion"));
    });

    // Needs m_from and m_status in place. editAccounts runs both calls again after the Options
    // hook reports a change.
    rebuildFromList();
    applyWordWrap();
    resize(860, 640);
    // resize comes first so rect() holds the final size. Example: an available area of 1920x1040
    // at the origin has centre (959,519), and rect().center() of 860x640 is (429,319), so the
    // window moves to (530,200). With no primary screen, the window stays where the window system
    // puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TNewMessageFrm::~TNewMessageFrm() = default;

// Every action is parented directly to the window; action() searches direct children only. Tool
// bar actions get their icons from glyphs by position, so glyphs must keep exactly one entry per
// ToolBarSpecs row, in the same order (13 each now).
void TNewMessageFrm::buildActions()
{
    QStyle *st = style();
    const QStyle::StandardPixmap glyphs[] = {
        QStyle::SP_FileDialogToParent,     QStyle::SP_ArrowRight,
        QStyle::SP_DialogSaveButton,       QStyle::SP_FileLinkIcon,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DialogYesButton,
        QStyle::SP_DialogDiscardButton,    QStyle::SP_FileIcon,
        QStyle::SP_DialogOpenButton,       QStyle::SP_ArrowBack,
        QStyle::SP_ArrowForward,           QStyle::SP_ComputerIcon,
        QStyle::SP_DialogCancelButton};
    int i = 0;
    // Builds one action from a row. The tests on *s.hint and *s.shortcut treat an empty string as
    // "not set".
    auto make = [this](const ActionSpec &s) {
        auto *a = new QAction(QString::fromUtf8(s.caption), this);
        a->setObjectName(QString::fromLatin1(s.objectName));
        if (*s.hint) {
            a->setToolTip(QString::fromUtf8(s.hint));
            a->setStatusTip(QString::fromUtf8(s.hint));
        }
        if (*s.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(s.shortcut)));
        if (s.command) {
            // The member pointer is captured by value and called through this->*command when the
            // action is triggered.
            const auto command = s.command;
            connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
        }
        return a;
    };
    for (const ActionSpec &s : ToolBarSpecs)
        make(s)->setIcon(st->standardIcon(glyphs[i++]));
    for (const ActionSpec &s : FileMenuSpecs)
        make(s);
    for (const ActionSpec &s : EditMenuSpecs)
        make(s);

    // The editing commands act on the body editor.
    const struct {
        // Tool bar action name.
        const char *button;
        // Edit menu action name.
        const char *item;
        // QPlainTextEdit slot run on the body.
        void (QPlainTextEdit::*slot)();
    } editing[] = {
        {"selectAllButton", "editSelectAll", &QPlainTextEdit::selectAll},
        {"cutButton", "editCut", &QPlainTextEdit::cut},
        {"copyButton", "editCopy", &QPlainTextEdit::copy},
        {"pasteButton", "editPaste", &QPlainTextEdit::paste},
        {"undoButton", "editUndo", &QPlainTextEdit::undo},
        {"redoButton", "editRedo", &QPlainTextEdit::redo},
    };
    // Each editing command is connected from both its tool bar button and its Edit menu item.
    // m_body is the context object, so the connections are removed if the editor is destroyed
    // first.
    for (const auto &e : editing) {
        const auto slot = e.slot;
        for (const char *name : {e.button, e.item})
            connect(action(QString::fromLatin1(name)), &QAction::triggered, m_body,
                    [this, slot] { (m_body->*slot)(); });
    }
}

// Lays out the File and Edit menus from the same tables, reusing the actions buildActions made. It
// must therefore run after buildActions.
void TNewMessageFrm::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("composerMenuBar"));
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("composerFileMenu"));
    for (const ActionSpec &s : FileMenuSpecs)
        file->addAction(action(QString::fromLatin1(s.objectName)));
    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("composerEditMenu"));
    for (const ActionSpec &s : EditMenuSpecs)
        edit->addAction(action(QString::fromLatin1(s.objectName)));
}

// Builds a three-column grid of label, field and button. Subject spans the field and button
// columns, row 5 holds the header and attachment buttons across all three, and column 1 takes the
// extra width. The cc and Bcc rows start hidden, with only More showing. The attachment button
// starts disabled to match an empty list.
QWidget *TNewMessageFrm::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("composerHeader"));
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);

    // The three address book buttons differ only in object name.
    auto bookButton = [header](const QString &name) {
        auto *b = new QToolButton(header);
        b->setObjectName(name);
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Insert from addressbook"));
        return b;
    };

    m_from = new QComboBox(header);
    m_from->setObjectName(QStringLiteral("fromList"));
    // Not editable, so the sender can only be one of the account labels.
    m_from->setEditable(false);
    m_accounts = new QToolButton(header);
    m_accounts->setObjectName(QStringLiteral("editAccountsButton"));
    m_accounts->setText(QStringLiteral(".."));
    m_accounts->setToolTip(QStringLiteral("Edit accont"));
    m_to = new QLineEdit(header);
    m_to->setObjectName(QStringLiteral("toField"));
    m_toBook = bookButton(QStringLiteral("toAddressBook"));
    m_cc = new QLineEdit(header);
    m_cc->setObjectName(QStringLiteral("ccField"));
    m_ccBook = bookButton(QStringLiteral("ccAddressBook"));
    m_bcc = new QLineEdit(header);
    m_bcc->setObjectName(QStringLiteral("bccField"));
    m_bccBook = bookButton(QStringLiteral("bccAddressBook"));
    m_subject = new QLineEdit(header);
    m_subject->setObjectName(QStringLiteral("subjectField"));

    auto *ccLabel = new QLabel(QStringLiteral("cc:"), header);
    auto *bccLabel = new QLabel(QStringLiteral("Bcc:"), header);
    grid->addWidget(new QLabel(QStringLiteral("From:"), header), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(m_accounts, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("To:"), header), 1, 0);
    grid->addWidget(m_to, 1, 1);
    grid->addWidget(m_toBook, 1, 2);
    grid->addWidget(ccLabel, 2, 0);
    grid->addWidget(m_cc, 2, 1);
    grid->addWidget(m_ccBook, 2, 2);
    grid->addWidget(bccLabel, 3, 0);
    grid->addWidget(m_bcc, 3, 1);
    grid->addWidget(m_bccBook, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Subject:"), header), 4, 0);
    grid->addWidget(m_subject, 4, 1, 1, 2);
    // All six cc/Bcc widgets in one list, so moreHeaders and lessHeaders show or hide both rows
    // together.
    m_ccBccRow = {ccLabel, m_cc, m_ccBook, bccLabel, m_bcc, m_bccBook};
    for (QWidget *w : m_ccBccRow)
        w->hide();

    m_more = new QPushButton(QStringLiteral("More headers"), header);
    m_more->setObjectName(QStringLiteral("moreHeadersButton"));
    m_less = new QPushButton(QStringLiteral("Less headers"), header);
    m_less->setObjectName(QStringLiteral("lessHeadersButton"));
    m_less->hide();
    // "0" matches the empty m_attachments; from here on setAttachments keeps the two in step.
    m_count = new QLabel(QStringLiteral("0"), header);
    m_count->setObjectName(QStringLiteral("attachmentCount"));
    m_editAttachments = new QPushButton(QStringLiteral("Edit attachment list.."), header);
    m_editAttachments->setObjectName(QStringLiteral("editAttachmentsButton"));
    m_editAttachments->setEnabled(false);
    auto *row = new QHBoxLayout;
    row->addWidget(m_more);
    row->addWidget(m_less);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("Number of attachments:"), header));
    row->addWidget(m_count);
    row->addSpacing(16);
    row->addWidget(m_editAttachments);
    row->addStretch();
    grid->addLayout(row, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(m_accounts, &QToolButton::clicked, this, &TNewMessageFrm::editAccounts);
    // Each button passes its own field; addressBookButton maps a field back to its button.
    connect(m_toBook, &QToolButton::clicked, this, [this] { pickRecipients(m_to); });
    connect(m_ccBook, &QToolButton::clicked, this, [this] { pickRecipients(m_cc); });
    connect(m_bccBook, &QToolButton::clicked, this, [this] { pickRecipients(m_bcc); });
    connect(m_more, &QPushButton::clicked, this, &TNewMessageFrm::moreHeaders);
    connect(m_less, &QPushButton::clicked, this, &TNewMessageFrm::lessHeaders);
    connect(m_editAttachments, &QPushButton::clicked, this, &TNewMessageFrm::editAttachmentList);
    return header;
}

// Returns null for a name that is not a direct child. setSendingState dereferences the result
// unchecked, so the names it lists must exist in the tables.
QAction *TNewMessageFrm::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName, Qt::FindDirectChildrenOnly);
}

// Null for Subject or any other field.
QToolButton *TNewMessageFrm::addressBookButton(QLineEdit *field) const
{
    return field == m_to    ? m_toBook
           : field == m_cc  ? m_ccBook
           : field == m_bcc ? m_bccBook
                            : nullptr;
}

// isHidden follows the explicit hide()/show() of the cc row, so the answer is right even before
// the window itself is shown, when isVisible would be false.
bool TNewMessageFrm::headersShown() const
{
    return !m_cc->isHidden();
}

bool TNewMessageFrm::isSending() const
{
    return m_sending->isBusy();
}

// Without settings the list stays empty with current index -1. Any earlier choice is lost: the
// first account is selected again.
void TNewMessageFrm::rebuildFromList()
{
    m_from->clear();
    if (m_env.settings)
        m_from->addItems(AccountList(*m_env.settings).labels());
    if (m_from->count() > 0)
        m_from->setCurrentIndex(0);
}

// With no settings object, wrapping is on. The status bar, and with it the caret and mode panels,
// shows only while wrapping is on; WordWrapLines=false hides it.
void TNewMessageFrm::applyWordWrap()
{
    const bool wrap =
        !m_env.settings || m_env.settings->readBool(QStringLiteral("ApplicationOpt"),
                                                    QStringLiteral("WordWrapLines"), true);
    m_body->setWordWrap(wrap);
    m_status->setVisible(wrap);
}

// Same " %1:%2" form as the initial " 1:1".
void TNewMessageFrm::updateCaretPanel()
{
    m_caretPanel->setText(
        QStringLiteral(" %1:%2").arg(m_body->caretLine()).arg(m_body->caretColumn()));
}

// The only place that sets the list, so the count label always shows its size. It leaves the Edit
// button to the caller.
void TNewMessageFrm::setAttachments(const QStringList &attachments)
{
    m_attachments = attachments;
    m_count->setText(QString::number(m_attachments.size()));
}

// An out-of-range fromIndex keeps the current entry: with two accounts, fromIndex 2 or -1 leaves
// entry 0. Filling resets m_attachmentsEdited, so the Edit button follows only the new list.
void TNewMessageFrm::fill(const Fields &fields)
{
    if (fields.fromIndex >= 0 && fields.fromIndex < m_from->count())
        m_from->setCurrentIndex(fields.fromIndex);
    m_to->setText(fields.to);
    m_cc->setText(fields.cc);
    m_bcc->setText(fields.bcc);
    m_subject->setText(fields.subject);
    m_body->setPlainText(fields.body);
    setAttachments(fields.attachments);
    m_attachmentsEdited = false;
    m_editAttachments->setEnabled(!fields.attachments.isEmpty());
}

// The counterpart of fill. fromIndex is -1 when the From list is empty.
TNewMessageFrm::Fields TNewMessageFrm::fields() const
{
    Fields f;
    f.fromIndex = m_from->currentIndex();
    f.to = m_to->text();
    f.cc = m_cc->text();
    f.bcc = m_bcc->text();
    f.subject = m_subject->text();
    f.body = m_body->toPlainText();
    f.attachments = m_attachments;
    return f;
}

// Unlike fields(), From is the shown label, not its index, and the body comes from the editor as
// lines.
ComposedMessage TNewMessageFrm::message() const
{
    ComposedMessage m;
    m.from = m_from->currentText();
    m.to = m_to->text();
    m.cc = m_cc->text();
    m.bcc = m_bcc->text();
    m.subject = m_subject->text();
    m.body = m_body->lines();
    m.attachments = m_attachments;
    return m;
}

MessagePrintJob TNewMessageFrm::printJob() const
{
    // Uses the same From label and body lines as message().
    return MessagePrintJob::forComposer(m_from->currentText(), m_subject->text(), m_body->lines());
}

// The From choice and the cc/Bcc visibility are kept. Resetting m_attachmentsEdited together with
// the button puts it back to its initial disabled state.
void TNewMessageFrm::clearMessage()
{
    m_subject->clear();
    m_to->clear();
    m_cc->clear();
    m_bcc->clear();
    setAttachments({});
    m_attachmentsEdited = false;
    m_editAttachments->setEnabled(false);
    m_body->clear();
    m_to->setFocus();
}

// The shown hook runs on the first show only. An exception from it is swallowed so the window
// still opens. Focus goes to the body after the hook, overriding any focus the hook set.
void TNewMessageFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_env.hooks.shown) {
        try {
            m_env.hooks.shown(*this);
        } catch (...) {
        }
    }
    m_body->setFocus();
}

void TNewMessageFrm::closeEvent(QCloseEvent *event)
{
    if (isSending()) {
        // The message is on its way: the window closes when it has gone.
        m_closeRequested = QDialog::Rejected;
        event->ignore();
        return;
    }
    // Not sending: the close proceeds normally.
    QDialog::closeEvent(event);
}

void TNewMessageFrm::keyPressEvent(QKeyEvent *event)
{
    // A dialog closes on Escape; a message half written is not thrown away
    // by a stray key. "Cancel msg" and the close box still close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a plain Escape is swallowed; Escape with any modifier goes on to QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// While sending, only the result is stored; sendNow closes with it once send() returns. Otherwise
// the closed hook runs, with any exception swallowed, and m_sending is closed before the dialog
// finishes. Every close path here, including cancelMessage and the save commands, comes through
// this method.
void TNewMessageFrm::done(int result)
{
    if (isSending()) {
        m_closeRequested = result;
        return;
    }
    if (m_env.hooks.closed) {
        try {
            m_env.hooks.closed(*this);
        } catch (...) {
        }
    }
    m_sending->close();
    QDialog::done(result);
}

} // namespace bf
