/*
 * Builds the main window's panels (the mailbox list with the quick-find bar below it, and the MDI
 * area for child windows) and hands its work to controllers: the navigator first, then those from
 * installMainControllers(), with each start-up step run over all of them in that order. Mailbox
 * windows are created here and their signals rewired. Button state goes to
 * setMessageButtonsEnabled, show requests are re-emitted with the window attached, and command
 * requests trigger the matching action. The first show adds the custom mailboxes and lists the
 * start mailbox once. Commands go through runCommand so that thrown errors reach the dialogs.
 */
#include "TMainForm.h"

#include "common/ui/WidgetDialogs.h"
#include "reading/ui/ListImages.h"
#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/MainController.h"
#include "reading/ui/MainControllers.h"
#include "reading/ui/TInBoxFrm.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

TMainForm::TMainForm(TDataForm &data, Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), m_data(data), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(QStringLiteral("Brightfern Mail v2.0"));
    resize(1100, 760);
    m_settings = std::make_unique<Settings>(
        QDir(programFolder()).filePath(QStringLiteral("MailClient.ini")));

    buildActions();
    buildMenus();
    buildToolBar();
    buildPanels();

    setQuickFindVisible(
        m_settings->readBool(QStringLiteral("ApplicationOpt"), QStringLiteral("ShowQFind"), true));

    m_navigator = new MailboxNavigator(*this);
    m_controllers.append(m_navigator);
    m_controllers.append(installMainControllers(*this));
    runStartUpSteps();
}

// m_mdi is nulled before the delete, so activeChild() returns null and childCount() returns 0 if
// they are called while the child windows are being destroyed.
TMainForm::~TMainForm()
{
    // Child windows go first, while the controllers they talk to still exist.
    QMdiArea *mdi = m_mdi;
    m_mdi = nullptr;
    delete mdi;
}

QString TMainForm::programFolder() const
{
    return m_data.programFolder();
}

// Each step runs over every controller before the next step starts, so all account menus exist
// before any controller applies shortcuts.
void TMainForm::runStartUpSteps()
{
    for (MainController *c : m_controllers)
        c->buildAccountMenu();
    for (MainController *c : m_controllers)
        c->applyShortcuts();
    for (MainController *c : m_controllers)
        c->showTipOfTheDay();
    // One level only, and no message when it fails: the folder is only needed
    // once a message with attachments arrives.
    QDir().mkdir(QDir(programFolder()).filePath(QStringLiteral("attachments")));
    for (MainController *c : m_controllers)
        c->setUpSpellChecker();
}

void TMainForm::buildPanels()
{
    m_mailboxList = new QTreeWidget;
    m_mailboxList->setObjectName(QStringLiteral("mailboxList"));
    m_mailboxList->setColumnCount(1);
    m_mailboxList->setHeaderLabels({QStringLiteral("Mailboxes")});
    m_mailboxList->header()->setSectionsClickable(false);
    m_mailboxList->setRootIsDecorated(false);
    m_mailboxList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_mailboxList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_mailboxList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The standard mailboxes come first, in the order standardMailboxes() gives them; the "Create
    // new.." entry is appended after them and is therefore the last row.
    for (const QString &name : standardMailboxes()) {
        auto *item = new QTreeWidgetItem(m_mailboxList, QStringList{name});
        item->setIcon(0, ListImages::mailbox());
    }
    auto *create = new QTreeWidgetItem(m_mailboxList, QStringList{QStringLiteral("Create new..")});
    create->setIcon(0, ListImages::newMailbox());

    // The quick-find bar lives under the mailbox list, behind a divider.
    m_quickFindBar = new QWidget;
    m_quickFindBar->setObjectName(QStringLiteral("quickFindBar"));
    auto *barLayout = new QVBoxLayout(m_quickFindBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("quickFindDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_divider = divider;

    m_leftSplitter = new QSplitter(Qt::Vertical);
    m_leftSplitter->setObjectName(QStringLiteral("quickFindSplitter"));
    m_leftSplitter->addWidget(m_mailboxList);
    m_leftSplitter->addWidget(m_divider);
    m_leftSplitter->addWidget(m_quickFindBar);
    // Only the mailbox list (index 0) takes extra height when the splitter grows; the bar at index
    // 2 gets none.
    m_leftSplitter->setStretchFactor(0, 1);
    m_leftSplitter->setStretchFactor(2, 0);
    // The mailbox list takes the height; the bar keeps what it needs.
    m_leftSplitter->setSizes({600, 2, 120});

    m_mdi = new QMdiArea;
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TMainForm::subWindowActivated);

    auto *split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("mainSplitter"));
    split->addWidget(m_leftSplitter);
    split->addWidget(m_mdi);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 800});
    setCentralWidget(split);
}

void TMainForm::UpdateNewOptionsInPrg()
{
    for (MainController *c : m_controllers)
        c->optionsChanged();
}

void TMainForm::setQuickFindVisible(bool visible)
{
    m_quickFindBar->setVisible(visible);
    m_divider->setVisible(visible);
}

void TMainForm::onTriggered(std::initializer_list<MainAction> actions,
                            std::function<void()> command)
{
    // The same command is captured by each action's lambda, so any of the listed actions runs it,
    // always through run() and its error box.
    for (MainAction a : actions)
        connect(action(a), &QAction::triggered, this, [this, command] { run(command); });
}

void TMainForm::run(const std::function<void()> &command)
{
    runCommand(m_dialogs, command);
}

QWidget *TMainForm::activeChild() const
{
    // m_mdi is null during destruction; see the destructor.
    QMdiSubWindow *sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
    return sub ? sub->widget() : nullptr;
}

TInBoxFrm *TMainForm::activeMailboxWindow() const
{
    return qobject_cast<TInBoxFrm *>(activeChild());
}

int TMainForm::childCount() const
{
    return m_mdi ? int(m_mdi->subWindowList().size()) : 0;
}

QMdiSubWindow *TMainForm::addChildWindow(QWidget *child)
{
    // CustomizeWindowHint with only WindowTitleHint gives the sub-window a title bar without the
    // default buttons; a mailbox window closes through its own button instead.
    QMdiSubWindow *sub =
        m_mdi->addSubWindow(child, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Closing the sub-window deletes it together with the child widget it holds.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(child->windowTitle());
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    return sub;
}

TInBoxFrm *TMainForm::createMailboxWindow()
{
    auto *w = new TInBoxFrm(m_data, m_dialogs);
    connect(w, &TInBoxFrm::messageButtonsChanged, this, &TMainForm::setMessageButtonsEnabled);
    connect(w, &TInBoxFrm::showMessageRequested, this,
            [this, w](const QString &id, int status) { emit showMessageRequested(w, id, status); });
    // Context-menu entries and the Delete key trigger the same QAction as the menu and toolbar.
    // They therefore reach the same handlers, including any message-button check those handlers
    // make.
    connect(w, &TInBoxFrm::commandRequested, this, [this](MainAction a) { action(a)->trigger(); });
    addChildWindow(w);
    emit mailboxWindowCreated(w);
    return w;
}

void TMainForm::closeAllChildren()
{
    // A closed child leaves the list at once; the object itself goes when
    // control returns to the event loop.
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    for (QMdiSubWindow *sub : subs)
        sub->close();
}

void TMainForm::createStartWindows()
{
    createMailboxWindow(); // "Mailbox: In", empty until the window is first shown
    for (MainController *c : m_controllers)
        c->createHiddenWindows();
}

void TMainForm::subWindowActivated(QMdiSubWindow *window)
{
    if (!window)
        return;
    if (auto *w = qobject_cast<TInBoxFrm *>(window->widget()))
        emit mailboxWindowActivated(w);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent comes on every show, for example after restoring from minimized; m_shown limits
    // firstShow() to the first one.
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void TMainForm::firstShow()
{
    // An error while adding custom mailboxes is shown by run(), and the start mailbox is still
    // listed afterwards.
    run([this] { m_navigator->addCustomMailboxes(); });
    m_navigator->listStartMailbox();
}

void TMainForm::UpdateMailboxIndex()
{
    TInBoxFrm *w = activeMailboxWindow();
    if (!w)
        return;
    // The row is taken before clearList() empties the list. listed stays false when listMailbox()
    // throws, because run() catches and shows the error, and then no selection is tried. Example:
    // row 700 was selected and the listing returns with 512 rows. waitForRow(700) then waits on
    // the feed until 701 rows exist or the listing ends. If the mailbox now holds only 650 rows,
    // it returns false and nothing is selected.
    const int row = w->selectedRow();
    bool listed = false;
    run([&] {
        w->clearList();
        w->listMailbox();
        listed = true;
    });
    // The selection follows the position, not the message; selecting shows it.
    if (listed && row >= 0 && w->waitForRow(row))
        w->selectRow(row);
}

void TMainForm::selectMailbox(const QString &name)
{
    m_data.selectMailbox(name);
}

void TMainForm::DisableAllDataset()
{
    m_data.DisableAllDataset();
}

void TMainForm::EnableAllDataset()
{
    m_data.EnableAllDataset();
}

} // namespace bf
