/*
 * Connects the Custom mailboxes action to the editing dialog and, once the dialog is accepted,
 * brings the open mailbox windows and the navigator in line with the session. followChanges()
 * closes windows whose mailbox was deleted, repoints and relists those whose mailbox was renamed,
 * then settles the shared mailbox table.
 */
#include "CustomMailboxCommands.h"

#include "mailboxes/CustomMailboxes.h"
#include "mailboxes/ui/TNewMailBoxFrm.h"
#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace bf
{

CustomMailboxCommands::CustomMailboxCommands(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("customMailboxCommands"));
    main.onTriggered({MainAction::CustomMailboxes}, [this] { editCustomMailboxes(); });
}

void CustomMailboxCommands::editCustomMailboxes()
{
    TNewMailBoxFrm dialog(m_main.data(), m_main.settings(), m_main.dialogs(), &m_main);
    dialog.setExecHook(m_exec);
    // Any answer but Accepted leaves the windows and the navigator untouched.
    if (execDialog(m_exec, dialog) != QDialog::Accepted)
        return;
    followChanges(dialog.mailboxes());
    MailboxNavigator &navigator = m_main.navigator();
    // The navigator's custom entries are removed and added again from the store.
    navigator.removeCustomMailboxes();
    navigator.addCustomMailboxes();
}

void CustomMailboxCommands::followChanges(const CustomMailboxes &mailboxes)
{
    if (mailboxes.changes().isEmpty())
        return;
    const QList<QMdiSubWindow *> subs = m_main.mdiArea()->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        auto *w = qobject_cast<TInBoxFrm *>(sub->widget());
        if (!w)
            continue;
        // A window showing a standard mailbox comes back unchanged from follow(), so it is left
        // alone.
        const QString shown = w->currentMailbox();
        const std::optional<QString> now = mailboxes.follow(shown);
        if (!now) {
            sub->close();
        } else if (*now != shown) {
            // The old list and message view are cleared before the window takes the new name.
            w->clearMessageView(true);
            w->clearList();
            w->setCurrentMailbox(*now);
            w->setCaption(*now);
            m_main.run([w] { w->listMailbox(); });
        }
    }
    // The shared mailbox table goes back to the active window's mailbox; it
    // must not stay on a table that is gone.
    TDataForm &data = m_main.data();
    // With an active mailbox window the shared table is set to its mailbox; with none, the table
    // is closed only when its table no longer exists.
    if (TInBoxFrm *active = m_main.activeMailboxWindow())
        m_main.selectMailbox(active->currentMailbox());
    else if (data.MailboxTbl.isOpen() && !data.database().tableExists(data.MailboxTbl.tableName()))
        data.MailboxTbl.close();
}

} // namespace bf
