#pragma once

#include "reading/ui/MainController.h"
#include "store/RunMarker.h"
#include "store/StoreCheck.h"

#include <atomic>
#include <memory>

class QAction;
class QThread;

namespace bf
{

class Dialogs;

// The health of the store in the main window:
// - "Repair message store.." in the "File" menu (after "Restore backup..");
// - the check at start: when the last run did not end cleanly (the run
//   marker was left behind), SQLite's quick check runs on a thread of its
//   own, and only when it finds damage is the user told, and writing stopped;
// - a report at start when the settings file cannot be read or holds no
//   settings;
// - "(read-only)" in the window title when the store cannot be written.
class StoreHealthController : public MainController
{
    Q_OBJECT
public:
    explicit StoreHealthController(TMainForm &main);
    ~StoreHealthController() override;

    QAction *repairAction() const { return m_repairAction; }

    // "Repair message store..": asks, closes the child windows and the store,
    // repairs it with a progress window, opens the new store and the In
    // mailbox, and shows what was saved and lost. On failure the old store is
    // opened again and the error is shown.
    void repairStore();

    // When the store could not even be opened because it is damaged (error
    // is the text of the failure), asks whether to repair it now and does so.
    // True when it was repaired and opening it may be tried again; false
    // (nothing changed) for any other error, a No, or a failed repair, whose
    // error has then been shown.
    static bool repairAtStart(const QString &programFolder, const QString &error, Dialogs &dialogs);

    // True while the check at start runs.
    bool checking() const { return m_thread != nullptr; }
    // Waits for the check at start and reports its finding (tests).
    void finishCheck();

signals:
    void checkFinished();

private:
    void startCheck();
    void reportCheck();
    void reportSettingsProblem();

    QAction *m_repairAction = nullptr;
    RunMarker m_marker;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    StoreCheck::Result m_result;
    QString m_checkError;
};

} // namespace bf
