/*
 * Connects the main window's create- and restore-backup actions to a TBackupFile it owns, which
 * StoreBackup drives with the store's data. Each command shows its dialog through the exec hook,
 * runs inside withProgress, and then tells the user the outcome. withProgress ties a progress
 * window and its Cancel button to the component. A run the user stopped is not reported as a
 * failure. After a successful restore, every mailbox window is listed again from the new store.
 */
#include "BackupController.h"

#include "backup/StoreBackup.h"
#include "backup/ui/TBackupDirSelectFrm.h"
#include "backup/ui/TRestoreBckFrm.h"
#include "common/Dialogs.h"
#include "common/Error.h"
#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "store/TDataForm.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>

namespace bf
{

// The component uses the main window's dialogs for disk questions and error boxes. The clock
// defaults to the current date until setClock() replaces it.
BackupController::BackupController(TMainForm &main)
    : MainController(main), m_component(&main.dialogs()),
      m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("backupController"));
    main.onTriggered({MainAction::CreateBackup}, [this] { createBackup(); });
    main.onTriggered({MainAction::RestoreBackup}, [this] { restoreBackup(); });
}

BackupController::~BackupController() = default;

BackupController *BackupController::of(const TMainForm &main)
{
    // Null when the main window has no controller among its direct children.
    return main.findChild<BackupController *>(QString(), Qt::FindDirectChildrenOnly);
}

bool BackupController::withProgress(const QString &caption, const std::function<bool()> &fn)
{
    QProgressDialog progress(&m_main);
    progress.setObjectName(QStringLiteral("backupProgress"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(420);
    progress.setRange(0, 100);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setLabelText(caption);
    // The handler captures the local dialog by reference. The Reset guard below clears it on
    // return or on a throw, so it never outlives the dialog.
    m_component.OnProgress = [&](const QString &fileName, int percent, bool &cont) {
        if (!fileName.isEmpty())
            progress.setLabelText(QFileInfo(fileName).fileName());
        progress.setValue(percent);
        if (progress.wasCanceled())
            cont = false;
    };
    // Cancel also stops the run directly, not only at the next progress call.
    connect(&progress, &QProgressDialog::canceled, this, [this] { m_component.cancel(); });
    m_main.setCursor(Qt::WaitCursor);
    struct Reset {
        BackupController *self;
        ~Reset()
        {
            self->m_component.OnProgress = {};
            self->m_main.unsetCursor();
        }
    } reset{this};
    progress.show();
    return fn();
}

void BackupController::createBackup()
{
    // The date is taken before the dialog opens, so the archive name uses that day.
    const QDate today = m_today();
    TBackupDirSelectFrm dialog(&m_main);
    if (execDialog(m_exec, dialog) != QDialog::Accepted)
        return;
    const QString archive = StoreBackup::archivePath(dialog.selectedFolder(), today);
    StoreBackup backup(m_main.data(), m_component);
    const bool ok =
        withProgress(QStringLiteral("Create backup"), [&] { return backup.createBackup(archive); });
    // A run the user stopped (Cancel in the progress window or at the disk
    // question) returns false without an error: nothing to report then.
    if (ok)
        m_main.dialogs().information(StoreBackup::backupDoneText(archive));
    else if (!m_component.stopped())
        m_main.dialogs().error(StoreBackup::backupFailedText());
}

void BackupController::restoreBackup()
{
    if (!m_main.dialogs().question(StoreBackup::restoreQuestion()))
        return;
    TRestoreBckFrm dialog(&m_main);
    // The dialog stays open when restoreFrom() fails, so another file can be chosen.
    connect(&dialog, &TRestoreBckFrm::okClicked, &dialog, [this, &dialog] {
        if (restoreFrom(dialog.selectedFile()))
            dialog.accept();
    });
    execDialog(m_exec, dialog);
}

bool BackupController::restoreFrom(const QString &archive)
{
    if (!StoreBackup::looksLikeBackup(archive)) {
        m_main.dialogs().information(StoreBackup::notBackupFileText());
        return false;
    }
    bool ok = false;
    // Set to false only as the lambda's last step, so it stays true when the restore throws inside
    // run().
    bool threw = true;
    QStringList leftAlone;
    // A damaged archive is reported in the general error box and ends the
    // command there; the old store is still in place and open then.
    m_main.run([&] {
        StoreBackup backup(m_main.data(), m_component);
        ok = withProgress(QStringLiteral("Restore backup"),
                          [&] { return backup.restoreBackup(archive, &leftAlone); });
        threw = false;
    });
    if (threw)
        return false;
    if (ok) {
        relistWindows();
        m_main.dialogs().information(StoreBackup::restoreDoneText(leftAlone));
        return true;
    }
    if (!m_component.stopped())
        m_main.dialogs().message(StoreBackup::restoreFailedText(), QStringLiteral("Information"),
                                 Dialogs::Icon::Warning, Dialogs::Ok);
    return false;
}

// The store was replaced, so custom mailboxes are rebuilt. Every mailbox window is emptied and
// listed again only when it still names a mailbox.
void BackupController::relistWindows()
{
    m_main.navigator().removeCustomMailboxes();
    m_main.navigator().addCustomMailboxes();
    for (QMdiSubWindow *sub : m_main.mdiArea()->subWindowList()) {
        auto *window = qobject_cast<TInBoxFrm *>(sub->widget());
        if (!window)
            continue;
        window->clearMessageView(true);
        window->clearList();
        if (window->currentMailbox().isEmpty())
            continue;
        try {
            window->listMailbox();
        } catch (const Error &) {
            // The mailbox is not in the restored store: the window stays empty.
            window->clearList();
        }
    }
    // No message is selected in any window now.
    m_main.setMessageButtonsEnabled(false);
}

} // namespace bf
