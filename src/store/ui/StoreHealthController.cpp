/*
 * Handles the store's health for the main window. At construction it adds the repair action to the
 * File menu. It then marks a read-only store in the title or, when m_marker.begin() returns true,
 * starts a quick check on a low-priority thread, and it schedules a report of any settings
 * problem. The check's thread writes m_result or m_checkError, and reportCheck joins it when the
 * finished signal arrives through a queued connection. m_thread doubles as the "checking" flag.
 * The destructor and repairStore cancel the check through m_cancel and join the thread before
 * going on.
 */
#include "StoreHealthController.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/StoreRepair.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace bf
{

StoreHealthController::StoreHealthController(TMainForm &main)
    : MainController(main), m_marker(main.data().databasePath())
{
    m_repairAction = new QAction(QStringLiteral("Repair message store.."), this);
    m_repairAction->setObjectName(QStringLiteral("fileRepairStore"));
    if (QMenu *file = main.findChild<QMenu *>(QStringLiteral("fileMenu"))) {
        // Just after "Restore backup..", in the same group.
        const QList<QAction *> items = file->actions();
        const qsizetype at = items.indexOf(main.action(MainAction::RestoreBackup));
        // Inserting before the action that follows "Restore backup.." places the repair item right
        // after it. When "Restore backup.." is missing or is the last item, nullptr appends the
        // repair item at the end.
        file->insertAction(at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr,
                           m_repairAction);
    }
    connect(m_repairAction, &QAction::triggered, this,
            [this] { m_main.run([this] { repairStore(); }); });

    // A read-only store is never checked; m_marker.begin() is called only for a writable store.
    if (main.data().readOnly())
        main.setWindowTitle(main.windowTitle() + QStringLiteral(" (read-only)"));
    else if (m_marker.begin())
        startCheck();
    if (!main.settings().problem().isEmpty())
        QTimer::singleShot(0, this, [this] { reportSettingsProblem(); });
}

StoreHealthController::~StoreHealthController()
{
    // The thread's lambda captures this and writes members, so it is asked to stop and joined
    // before the object goes away.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void StoreHealthController::reportSettingsProblem()
{
    m_main.dialogs().message(m_main.settings().problem(), applicationTitle(), Dialogs::Icon::Error,
                             Dialogs::Ok);
}

void StoreHealthController::startCheck()
{
    const QString path = m_main.data().databasePath();
    // The path is copied into the lambda. Only m_result, m_checkError and m_cancel are shared with
    // the thread.
    m_thread = QThread::create([this, path] {
        try {
            m_result = StoreCheck::run(path, StoreCheck::Depth::Quick, &m_cancel);
        } catch (const Error &e) {
            m_checkError = e.message();
        }
    });
    // Queued, so reportCheck runs on this object's thread. If finishCheck has already reported,
    // the late call finds m_thread null and returns.
    connect(m_thread, &QThread::finished, this, &StoreHealthController::reportCheck,
            Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

void StoreHealthController::finishCheck()
{
    if (!m_thread)
        return;
    // After this wait the wait inside reportCheck returns at once.
    m_thread->wait();
    reportCheck();
}

void StoreHealthController::reportCheck()
{
    if (!m_thread)
        return; // reported already
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Only a completed check with at least one problem is reported; otherwise only checkFinished
    // is emitted.
    if (m_result.completed && !m_result.problems.isEmpty()) {
        const TDataForm &data = m_main.data();
        // The engine heads its findings with the database's name.
        QString finding = m_result.problems.first();
        // For example "*** store\nrow 3 missing" becomes "row 3 missing". The section from index 1
        // keeps everything after the first line break, later lines included.
        if (finding.startsWith(QLatin1String("*** ")) && finding.contains(QLatin1Char('\n')))
            finding = finding.section(QLatin1Char('\n'), 1);
        // The database is flagged as damaged with the stripped finding before the box is shown.
        m_main.data().database().markDamaged(finding);
        m_main.dialogs().message(
            QStringLiteral("The program did not end cleanly the last time, and a check of the "
                           "message store found damage: %1 (%2). Nothing more is written to it "
                           "until it is repaired. To repair it, choose \"Repair message store..\" "
                           "in the File menu, or run: %3")
                .arg(QDir::toNativeSeparators(data.databasePath()), finding,
                     Database::repairCommand(data.programFolder())),
            applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
    }
    emit checkFinished();
}

// Builds the success text: one line per table result, then the path of the kept damaged copy in
// native separators.
static QString reportText(const StoreRepair::Report &report)
{
    QStringList lines;
    for (const StoreRepair::TableResult &t : report.tables)
        lines.append(t.line());
    return QStringLiteral(
               "The message store was repaired.\n\n%1\n\nThe damaged store was kept as %2.")
        .arg(lines.join(QLatin1Char('\n')), QDir::toNativeSeparators(report.damagedCopy));
}

bool StoreHealthController::repairAtStart(const QString &programFolder, const QString &error,
                                          Dialogs &dialogs)
{
    // An error that Database::isDamage does not recognise goes back to the caller untouched, with
    // no question asked.
    if (!Database::isDamage(error))
        return false;
    if (dialogs.message(error + QStringLiteral("\n\nRepair the message store now?"),
                        applicationTitle(), Dialogs::Icon::Error,
                        Dialogs::Buttons(Dialogs::Yes) | Dialogs::No) != Dialogs::Yes)
        return false;
    try {
        // StoreRepair needs only the program folder here, since no store is open. The report is
        // shown before true is returned.
        dialogs.information(reportText(StoreRepair(programFolder).run()));
        return true;
    } catch (const Error &e) {
        dialogs.message(e.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
        return false;
    }
}

void StoreHealthController::repairStore()
{
    TDataForm &data = m_main.data();
    if (!m_main.dialogs().question(
            QStringLiteral("Repair the message store? Every message that can still be read is "
                           "copied into a new store, which takes the place of the old one. The old "
                           "file is kept beside it as \"%1.damaged-<date>\". The mailbox windows "
                           "are closed first.")
                .arg(TDataForm::databaseFileName())))
        return;
    // The start check is cancelled and joined, so its thread no longer reads the file while the
    // store is closed and replaced.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_main.closeAllChildren();
    data.closeStore();

    // An empty cancel text means there is no cancel button. The range of 0 to 1 holds until the
    // first callback sets the real count.
    QProgressDialog progress(QStringLiteral("Repairing the message store.."), QString(), 0, 1,
                             &m_main);
    progress.setWindowTitle(QStringLiteral("Repair message store"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    StoreRepair repair(data.programFolder());
    // A callback with index 2, count 5 and table "x" sets the bar to 2 of 5 and shows "(x)".
    // processEvents repaints but excludes user input during the repair.
    repair.setProgress([&progress](int index, int count, const QString &table) {
        progress.setMaximum(count);
        progress.setValue(index);
        progress.setLabelText(QStringLiteral("Repairing the message store.. (%1)").arg(table));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });

    StoreRepair::Report report;
    QString failure;
    try {
        report = repair.run();
    } catch (const Error &e) {
        failure = e.message();
    }
    // The error is kept in failure instead of thrown at once, so the progress window closes and a
    // store is reopened first.
    progress.close();
    // The store as it now is: the new one, or the old one when the repair
    // could not be done.
    data.reopen(data.databasePath());
    // Custom mailboxes are rebuilt from the reopened store and the In mailbox is shown, after a
    // success and a failure alike.
    m_main.navigator().removeCustomMailboxes();
    m_main.navigator().addCustomMailboxes();
    m_main.navigator().viewStandardMailbox(QStringLiteral("In"));
    // Rethrown only after the store is reopened, so the report box appears only after a successful
    // repair.
    if (!failure.isEmpty())
        throw Error(failure);

    m_main.dialogs().information(reportText(report));
}

} // namespace bf
