#pragma once

#include "common/ui/ExecHook.h"
#include "reading/AttachmentOpener.h"
#include "reading/ui/MainController.h"
#include "search/SearchRequest.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace bf
{

class MessageSearch;
class TSearchResFrmBx;

// The main window's search commands: the quick-find bar under the mailbox
// list, "Find" / "Find messages" with the find dialog, and the results
// windows they fill.
//
// A search runs in slices between the window's events, so the windows stay
// usable; the status bar shows how far it has come, with a button that
// cancels it. Hits appear in the results window as they are found. Starting
// another search cancels the one running.
class SearchController : public MainController
{
    Q_OBJECT
public:
    explicit SearchController(TMainForm &main);
    ~SearchController() override;

    static SearchController *of(TMainForm &main);

    // The quick find with the bar's text and ticks.
    void quickFind();
    // The hide button: asks, then hides the bar for good (ShowQFind).
    void hideQuickFind();
    // "Find" and "Find messages": the find dialog, then its search.
    void findMessages();
    // Starts a search; refusals are shown and nothing starts.
    void start(const SearchRequest &request);

    bool running() const;
    // Runs the rest of the running search at once (tests, and quitting).
    void finish();
    // Stops the running search; the hits found so far stay listed.
    void cancel();

    QLineEdit *quickFindEdit() const { return m_edit; }
    QCheckBox *fieldBox(SearchRequest::Field field) const;
    QPushButton *quickFindButton() const { return m_searchButton; }
    QToolButton *hideButton() const { return m_hideButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }
    void setLauncher(AttachmentOpener::Launcher launcher) { m_launcher = std::move(launcher); }

private:
    void buildBar();
    void slice();
    void done();
    TSearchResFrmBx *createResultWindow();

    QLineEdit *m_edit = nullptr;
    QPushButton *m_searchButton = nullptr;
    QToolButton *m_hideButton = nullptr;
    QList<QCheckBox *> m_boxes;

    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTimer *m_timer = nullptr;

    std::unique_ptr<MessageSearch> m_search;
    SearchRequest m_request;
    QPointer<TSearchResFrmBx> m_window;
    bool m_reuseWindow = false;
    ExecHook m_exec;
    AttachmentOpener::Launcher m_launcher;
};

} // namespace bf
