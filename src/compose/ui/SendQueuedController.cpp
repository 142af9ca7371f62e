/*
 * Runs "Send queued". It builds an SMTP line connection (from the test factory, or a socket with
 * certificate memory from the settings), wraps the queue in a QueuedSender and shows the send
 * dialog over it. Afterwards every open window on Queued is cleared and listed again. The mailbox
 * that the active mailbox window showed is selected before and after that re-listing.
 */
#include "SendQueuedController.h"

#include "common/Dialogs.h"
#include "compose/QueuedSender.h"
#include "compose/ui/TSendMailFrm.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"
#include "reading/ui/MainAction.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace bf
{

SendQueuedController::SendQueuedController(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("sendQueuedController"));
    // The toolbar button and the File menu entry both lead to sendQueued().
    main.onTriggered({MainAction::SendQueuedButton, MainAction::SendQueued},
                     [this] { sendQueued(); });
}

SendQueuedController *SendQueuedController::of(const TMainForm &main)
{
    // Found by the object name set in the constructor, among direct children only.
    return main.findChild<SendQueuedController *>(QStringLiteral("sendQueuedController"),
                                                  Qt::FindDirectChildrenOnly);
}

void SendQueuedController::sendQueued()
{
    // Stays empty when no mailbox window is active, and then no mailbox is selected again
    // afterwards.
    std::optional<QString> noted;
    if (const TInBoxFrm *window = m_main.activeMailboxWindow())
        noted = window->currentMailbox();

    std::unique_ptr<CertificateMemory> certificates;
    std::unique_ptr<LineConnection> connection;
    if (m_makeConnection) {
        connection = m_makeConnection();
    } else {
        // certificates is declared before connection, so it is destroyed after the socket that
        // holds its raw pointer.
        certificates = std::make_unique<SettingsCertificateMemory>(m_main.settings());
        auto socket = std::make_unique<SocketConnection>(&m_main.dialogs(), certificates.get());
        // Events are processed while the socket waits, so the windows keep repainting during a
        // send.
        socket->setIdleHook([] { QCoreApplication::processEvents(); });
        connection = std::move(socket);
    }
    QueuedSender sender(m_main.data(), m_main.settings(), m_main.dialogs(), *connection);
    sender.setShownMailbox(noted);
    // An empty queue shows the message and returns before any dialog or window refresh.
    if (sender.queuedCount() == 0) {
        m_main.dialogs().information(QueuedSender::emptyQueueText());
        return;
    }
    {
        // The dialog lives in this block, so it is destroyed and the sender closed before the
        // Queued windows are listed again.
        TSendMailFrm dialog(sender, m_main.dialogs(), &m_main);
        execDialog(m_exec, dialog);
        QCoreApplication::processEvents();
        sender.close();
    }
    if (noted)
        m_main.selectMailbox(*noted);
    // Every open window on Queued lists what is left of it.
    for (QMdiSubWindow *sub : m_main.mdiArea()->subWindowList()) {
        auto *window = qobject_cast<TInBoxFrm *>(sub->widget());
        // Only windows whose mailbox name is exactly "Queued" are re-listed.
        if (!window || window->currentMailbox() != QStringLiteral("Queued"))
            continue;
        window->clearMessageView(true);
        window->listMailbox();
    }
    if (noted)
        m_main.selectMailbox(*noted);
}

} // namespace bf
