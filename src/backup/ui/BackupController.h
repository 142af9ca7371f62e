#pragma once

#include "backup/TBackupFile.h"
#include "common/ui/ExecHook.h"
#include "reading/ui/MainController.h"

#include <QDate>

#include <functional>

namespace bf
{

class TRestoreBckFrm;

// "Create backup.." and "Restore backup.." of the "File" menu. The
// controller owns the main window's archive component.
class BackupController : public MainController
{
    Q_OBJECT
public:
    explicit BackupController(TMainForm &main);
    ~BackupController() override;

    void createBackup();
    void restoreBackup();

    TBackupFile &component() { return m_component; }
    // How the two dialogs are shown (tests fill them in and answer at once).
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }
    // Today's date, for the archive name.
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }

    // The main window's instance.
    static BackupController *of(const TMainForm &main);

    // What OK in the restore dialog does: restores the selected file; true
    // when the dialog may close.
    bool restoreFrom(const QString &archive);

private:
    // Shows the run's file and percent with a Cancel button while fn runs.
    bool withProgress(const QString &caption, const std::function<bool()> &fn);
    // Lists every open mailbox window again after the store was replaced.
    void relistWindows();

    TBackupFile m_component;
    ExecHook m_exec;
    std::function<QDate()> m_today;
};

} // namespace bf
