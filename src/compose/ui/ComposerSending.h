#pragma once

#include "compose/MessageSender.h"
#include "compose/ui/TStatusFrm.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace bf
{

class CertificateMemory;
class LineConnection;
class SocketConnection;
class TNewMessageFrm;
class TStatusFrm;

// The composer's "Send now": its one SMTP connection (opened by the first
// send, kept open until the next send or the window closes) and the status
// window shown while a message goes out. While the connection waits, window
// events keep running, so the windows repaint and can be used; the composer
// does not close before the send is over.
class ComposerSending : public QObject
{
    Q_OBJECT
public:
    explicit ComposerSending(TNewMessageFrm &composer);
    ~ComposerSending() override;

    // Sends the composer's message through the account of its From list.
    // Errors that reach no box of the send itself (a refused address, a
    // connection that cannot be opened) are shown in the general error box.
    MessageSender::Result send();

    bool isBusy() const { return m_busy; }
    // The status window of the running send (null otherwise).
    TStatusFrm *statusWindow() const { return m_status; }
    // Called while the status window is up (tests look at it there).
    void setStatusShownHook(std::function<void(TStatusFrm &)> hook)
    {
        m_statusShown = std::move(hook);
    }
    MessageSender *sender() const { return m_sender.get(); }
    // Closes the connection (QUIT), when it is open.
    void close();

private:
    void ensureSender();

    TNewMessageFrm &m_composer;
    std::unique_ptr<CertificateMemory> m_certificates;
    std::unique_ptr<LineConnection> m_connection;
    std::unique_ptr<MessageSender> m_sender;
    QPointer<TStatusFrm> m_status;
    std::function<void(TStatusFrm &)> m_statusShown;
    bool m_busy = false;
};

} // namespace bf
