/*
 * Keeps the composer's SMTP sender and connection, both created by the first send from the
 * composer's environment, and the status window of the send that is running. send() runs
 * MessageSender inside runCommand and passes it status hooks that create, update and close a
 * TStatusFrm. While a send runs, m_busy refuses a second send and keeps close() from quitting the
 * connection in the middle of it.
 */
#include "ComposerSending.h"

#include "common/ui/WidgetDialogs.h"
#include "compose/ui/TNewMessageFrm.h"
#include "compose/ui/TStatusFrm.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"

#include <QApplication>
#include <QComboBox>

namespace bf
{

ComposerSending::ComposerSending(TNewMessageFrm &composer)
    : QObject(&composer), m_composer(composer)
{
}

ComposerSending::~ComposerSending()
{
    // m_sender is declared after m_connection, so it is destroyed first, while the connection it
    // refers to still exists.
    close();
    delete m_status;
}

void ComposerSending::ensureSender()
{
    if (m_sender)
        return;
    const ComposerEnvironment &env = m_composer.environment();
    // A connection factory from the environment replaces the socket; no certificate memory is
    // created then.
    if (env.makeConnection) {
        m_connection = env.makeConnection();
    } else {
        m_certificates = std::make_unique<SettingsCertificateMemory>(*env.settings);
        auto socket = std::make_unique<SocketConnection>(env.dialogs, m_certificates.get());
        // Window events run while the socket waits; this is how a second send or close() can
        // arrive during a send.
        socket->setIdleHook([] { QCoreApplication::processEvents(); });
        m_connection = std::move(socket);
    }
    m_sender =
        std::make_unique<MessageSender>(*env.data, *env.settings, *env.dialogs, *m_connection);
}

void ComposerSending::close()
{
    if (m_sender && !m_busy)
        m_sender->close();
}

MessageSender::Result ComposerSending::send()
{
    if (m_busy)
        return MessageSender::Result::NotSent;
    const ComposerEnvironment &env = m_composer.environment();
    MessageSender::Result result = MessageSender::Result::NotSent;
    m_busy = true;
    runCommand(*env.dialogs, [&] {
        ensureSender();
        m_sender->setShownMailbox(env.shownMailbox ? env.shownMailbox() : std::nullopt);
        MessageSender::Hooks hooks;
        hooks.showStatus = [this] {
            // Each showStatus call replaces any earlier status window with a fresh one.
            delete m_status;
            m_status = new TStatusFrm(&m_composer);
            m_status->show();
            m_status->raise();
            m_status->repaint();
            if (m_statusShown)
                m_statusShown(*m_status);
        };
        hooks.sent = [this] {
            if (m_status)
                m_status->showSent();
        };
        hooks.closeStatus = [this] {
            if (m_status)
                m_status->close();
        };
        m_sender->setHooks(std::move(hooks));
        result = m_sender->SendMessageToServer(m_composer.message(),
                                               m_composer.fromList()->currentIndex() + 1);
    });
    // Runs whether or not runCommand met an error, so no status window outlives the send;
    // deleteLater waits until the window is out of any event handling.
    if (m_status) {
        m_status->close();
        m_status->deleteLater();
        m_status = nullptr;
    }
    m_busy = false;
    return result;
}

} // namespace bf
