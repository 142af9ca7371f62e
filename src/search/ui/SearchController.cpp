/*
 * Drives the main window's search: it builds the quick-find bar, opens the find dialog and runs
 * each accepted request as a MessageSearch in slices. A zero-interval timer calls slice() between
 * events, and each slice searches a fixed number of rows, moves the new hits to a results window
 * and updates the status-bar progress. start() cancels any running search before it begins a new
 * one. When the search reports no more work, done() shows the skipped mailboxes or the no-results
 * message. m_search being non-null is what "running" means, and cancel() and done() are the only
 * places that clear it.
 */
#include "SearchController.h"

#include "assistance/HelpFile.h"
#include "common/Dialogs.h"
#include "reading/ui/TMainForm.h"
#include "search/MessageSearch.h"
#include "search/ui/TSearchForFrm.h"
#include "search/ui/TSearchResFrmBx.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace bf
{

namespace
{

// Rows searched per slice: a few milliseconds of work, so the windows stay
// responsive while a large store is searched.
constexpr int SliceRows = 2000;

// In the order of SearchRequest::fieldCaptions(), so box i of m_boxes stands for BarFields[i].
const SearchRequest::Field BarFields[] = {SearchRequest::Date, SearchRequest::Subject,
                                          SearchRequest::From, SearchRequest::To,
                                          SearchRequest::Body, SearchRequest::Cc};

} // namespace

SearchController::SearchController(TMainForm &main)
    : MainController(main),
      m_launcher([](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setObjectName(QStringLiteral("searchController"));
    buildBar();
    main.onTriggered({MainAction::FindButton, MainAction::FindMessages},
                     [this] { findMessages(); });

    m_timer = new QTimer(this);
    // An interval of 0 fires whenever the event loop is idle, which gives one slice between event
    // batches.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] { m_main.run([this] { slice(); }); });

    m_progressLabel = new QLabel;
    m_progressLabel->setObjectName(QStringLiteral("searchProgressLabel"));
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("searchProgress"));
    // The progress value from MessageSearch is set on this 0 to 1000 range unchanged.
    m_progress->setRange(0, 1000);
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel search"));
    m_cancelButton->setObjectName(QStringLiteral("cancelSearchButton"));
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { m_main.run([this] { cancel(); }); });
    QStatusBar *bar = main.statusBar();
    bar->addWidget(m_progressLabel);
    bar->addWidget(m_progress);
    bar->addWidget(m_cancelButton);
    // The status-bar widgets stay hidden until start() shows them; cancel() and done() hide them
    // again.
    bar->hide();

    connect(main.mdiArea(), &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *sub) {
        if (auto *w = sub ? qobject_cast<TSearchResFrmBx *>(sub->widget()) : nullptr)
            w->applyFont();
    });
}

SearchController::~SearchController() = default;

SearchController *SearchController::of(TMainForm &main)
{
    // Finds the first direct child of this type; the empty name matches any object name.
    return main.findChild<SearchController *>(QString(), Qt::FindDirectChildrenOnly);
}

void SearchController::buildBar()
{
    QWidget *bar = m_main.quickFindBar();
    auto *layout = qobject_cast<QVBoxLayout *>(bar->layout());
    // Reuses the bar's vertical layout when it has one, and creates one otherwise.
    if (!layout)
        layout = new QVBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(3);

    auto *title = new QHBoxLayout;
    auto *titleLabel = new QLabel(QStringLiteral("Quick find tool:"), bar);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    title->addWidget(titleLabel);
    title->addStretch();
    m_hideButton = new QToolButton(bar);
    m_hideButton->setObjectName(QStringLiteral("hideQuickFindButton"));
    m_hideButton->setAutoRaise(true);
    m_hideButton->setIcon(bar->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_hideButton->setIconSize(QSize(10, 10));
    m_hideButton->setToolTip(QStringLiteral("Hide find and sort"));
    title->addWidget(m_hideButton);
    layout->addLayout(title);

    layout->addWidget(new QLabel(QStringLiteral("Search for:"), bar));
    m_edit = new QLineEdit(bar);
    m_edit->setObjectName(QStringLiteral("quickFindEdit"));
    layout->addWidget(m_edit);
    m_searchButton = new QPushButton(QStringLiteral("Search"), bar);
    m_searchButton->setObjectName(QStringLiteral("quickFindButton"));
    layout->addWidget(m_searchButton);
    layout->addWidget(new QLabel(QStringLiteral("Search in:"), bar));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    const QStringList captions = SearchRequest::fieldCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = new QCheckBox(captions[i], bar);
        box->setObjectName(QStringLiteral("quickFind") + captions[i]);
        m_boxes.append(box);
        // Two columns: row i / 2 and column i % 2, so the six boxes fill three rows.
        grid->addWidget(box, i / 2, i % 2);
    }
    layout->addLayout(grid);
    layout->addStretch();

    connect(m_searchButton, &QPushButton::clicked, this,
            [this] { m_main.run([this] { quickFind(); }); });
    connect(m_edit, &QLineEdit::returnPressed, this,
            [this] { m_main.run([this] { quickFind(); }); });
    connect(m_hideButton, &QToolButton::clicked, this,
            [this] { m_main.run([this] { hideQuickFind(); }); });
}

QCheckBox *SearchController::fieldBox(SearchRequest::Field field) const
{
    // Six is the length of BarFields. value() gives nullptr if fewer boxes were built.
    for (int i = 0; i < 6; ++i)
        if (BarFields[i] == field)
            return m_boxes.value(i);
    return nullptr;
}

void SearchController::quickFind()
{
    SearchRequest::Fields fields;
    // Indexing assumes buildBar() created all six boxes.
    for (int i = 0; i < 6; ++i)
        if (m_boxes[i]->isChecked())
            fields |= BarFields[i];
    start(SearchRequest::quickFind(m_edit->text(), fields));
}

void SearchController::hideQuickFind()
{
    if (!m_main.dialogs().question(QStringLiteral(
            "Are you sure you want to close the quick find tool? If yes you can enable it again "
            "at any time under the menu Edit->Options.")))
        return;
    // Saving ShowQFind as false keeps the bar hidden in later sessions until the options turn it
    // back on.
    m_main.settings().writeBool(QStringLiteral("ApplicationOpt"), QStringLiteral("ShowQFind"),
                                false);
    m_main.setQuickFindVisible(false);
}

void SearchController::findMessages()
{
    TSearchForFrm dialog(m_main.dialogs(), MessageSearch::customMailboxes(m_main.data()),
                         HelpFile::path(m_main.programFolder()), &m_main);
    // Only an accepted dialog starts a search. Its lists are read only after it closes.
    if (execDialog(m_exec, dialog) != QDialog::Accepted)
        return;
    start(SearchRequest::findDialog(dialog.searchString(), dialog.mailboxIndex(),
                                    dialog.placeIndex(), dialog.criterionIndex()));
}

void SearchController::start(const SearchRequest &request)
{
    // A refused request is reported before cancel(), so a search that is already running goes on.
    if (const auto refusal = request.refusal()) {
        m_main.dialogs().information(*refusal);
        return;
    }
    // The old search stops first, so its hits cannot reach the window chosen for the new one.
    cancel();
    m_request = request;
    m_window = nullptr;
    m_reuseWindow = false;
    // A quick find always gets a new window, created at its first hits. A find-dialog search
    // reuses an active results window.
    if (request.kind == SearchRequest::Kind::FindDialog) {
        // A search started from a results window lists its hits there.
        if (auto *active = qobject_cast<TSearchResFrmBx *>(m_main.activeChild())) {
            active->clearResults();
            m_window = active;
            // m_reuseWindow records that a window was assigned. If that window closes, the
            // QPointer becomes null and slice() cancels instead of opening a new window.
            m_reuseWindow = true;
        }
    }
    m_search = std::make_unique<MessageSearch>(m_main.data(), request);
    m_progress->setValue(0);
    m_progressLabel->setText(QStringLiteral("Searching..."));
    m_main.statusBar()->show();
    m_timer->start();
}

bool SearchController::running() const
{
    return m_search != nullptr;
}

TSearchResFrmBx *SearchController::createResultWindow()
{
    auto *w = new TSearchResFrmBx(m_main.data(), m_main.settings(), m_main.dialogs());
    w->setLauncher(m_launcher);
    connect(w, &TSearchResFrmBx::messageButtonsChanged, &m_main,
            &TMainForm::setMessageButtonsEnabled);
    connect(w, &TSearchResFrmBx::commandRequested, &m_main,
            [this](MainAction a) { m_main.action(a)->trigger(); });
    m_main.addChildWindow(w);
    w->applyFont();
    return w;
}

void SearchController::slice()
{
    if (!m_search)
        return;
    const bool more = m_search->step(SliceRows);
    const QList<SearchHit> hits = m_search->takeHits();
    if (!hits.isEmpty()) {
        // The window is created only when hits arrive, so a search without hits opens none.
        if (!m_window) {
            if (m_reuseWindow) {
                // The window the hits went to was closed: the search stops.
                cancel();
                return;
            }
            m_window = createResultWindow();
            m_reuseWindow = true;
        }
        m_window->addHits(hits);
    }
    m_progress->setValue(m_search->progress());
    const QString mailbox = m_search->currentMailbox();
    m_progressLabel->setText(mailbox.isEmpty() ? QStringLiteral("Searching...")
                                               : QStringLiteral("Searching %1...").arg(mailbox));
    // done() is reached only when step() reports no work left; a cancelled search never gets
    // there.
    if (!more)
        done();
}

void SearchController::finish()
{
    // Each slice either leaves more work or ends in done() or cancel(), and both reset m_search,
    // so the loop ends.
    while (m_search)
        slice();
}

void SearchController::cancel()
{
    if (!m_search)
        return;
    m_timer->stop();
    m_search.reset();
    m_main.statusBar()->hide();
}

void SearchController::done()
{
    m_timer->stop();
    // m_search is moved out first, so running() already reports false while the messages below are
    // shown.
    std::unique_ptr<MessageSearch> search = std::move(m_search);
    m_main.statusBar()->hide();
    // Each skipped mailbox is reported in its own message, before the no-results message.
    for (const MessageSearch::Skipped &s : search->takeSkipped())
        m_main.dialogs().information(QStringLiteral("The mailbox \"%1\" could not be searched: %2")
                                         .arg(s.mailbox, s.message));
    if (search->hitCount() == 0) {
        m_main.dialogs().information(SearchRequest::noResultsMessage());
        return;
    }
    // Only a find-dialog search that found hits disables the main window's message buttons.
    if (m_request.kind == SearchRequest::Kind::FindDialog)
        m_main.setMessageButtonsEnabled(false);
}

} // namespace bf
