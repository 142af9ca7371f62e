#pragma once

#include "protocols/LineBuffer.h"
#include "protocols/LineConnection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <functional>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace bf
{

class CertificateMemory;
class Dialogs;

// The real line connection: host-name resolution, a TCP connection and, when
// asked, TLS from the first byte (OpenSSL, TLS 1.2 or newer, SNI).
//
// Waiting: no wait blocks for more than sliceMilliseconds. Between waits the
// idle hook runs (the window layer lets queued events run there), also during
// a long transfer at least once a slice. abort() - typically called from
// something the idle hook ran, such as a Cancel button - ends the current
// wait with the error "The connection was cancelled." and closes the
// connection; the object stays usable and can be opened again. The idle hook
// must not destroy this object.
//
// Cancelling gently: cancelAfterSilence() lets the exchange go on while the
// server keeps sending (so the replies on their way can still be read and a
// QUIT sent), but ends any wait in which the server has been silent for that
// long, as abort() would.
//
// Time limits: with setConnectTimeout(), resolving, connecting, the TLS
// negotiation and the first line read (the server's greeting) must be done
// within that time (the time the user spends on a certificate question not
// counted); later waits have no limit.
//
// Certificates: the server's certificate is verified against the system's
// trust store (OpenSSL's defaults, so SSL_CERT_FILE and SSL_CERT_DIR apply)
// and the host name. When that fails and the remembered fingerprint for
// host:port is not exactly this certificate's, the user is asked through the
// dialogs (with the certificate's subject, issuer and dates); accepting
// remembers the fingerprint, refusing ends open() with CertificateRefused.
// Nothing is sent to the server before this decision.
class SocketConnection : public LineConnection
{
public:
    static constexpr int sliceMilliseconds = 250;

    // dialogs and memory may be null: an unverifiable certificate is then
    // refused, and an accepted one is not remembered.
    explicit SocketConnection(Dialogs *dialogs = nullptr, CertificateMemory *memory = nullptr);
    ~SocketConnection() override;
    SocketConnection(const SocketConnection &) = delete;
    SocketConnection &operator=(const SocketConnection &) = delete;

    void open(const QString &host, quint16 port, bool tls) override;
    QByteArray readLine() override;
    QByteArray readBytes(qint64 count) override;
    std::optional<QByteArray> readDataLine(qint64 maxLength) override;
    void skipBytes(qint64 count) override;
    void write(const QByteArray &bytes) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0 && m_open; }
    void setConnectTimeout(int milliseconds) override { m_connectTimeout = milliseconds; }
    int connectTimeout() const { return m_connectTimeout; }

    void setIdleHook(std::function<void()> hook) { m_idle = std::move(hook); }
    // Ends the running (or the next) wait with an error; see above.
    void abort() { m_aborted = true; }
    bool isAborted() const { return m_aborted; }
    // From now on, a wait in which the server stays silent for milliseconds
    // ends with an error and closes the connection; see above. Reset by open().
    void cancelAfterSilence(int milliseconds);
    // The silence that ends a wait; 0 while not cancelling.
    int silenceLimit() const { return m_silenceLimit; }

    // The SHA-256 fingerprint ("AB:CD:...") of the server certificate of the
    // current TLS connection; empty without TLS.
    QString peerFingerprint() const { return m_fingerprint; }

private:
    class BusyGuard;

    void connectTcp(const QString &host, quint16 port);
    void startTls(const QString &host, quint16 port);
    void checkCertificate(const QString &host, quint16 port);
    // Waits until the socket is ready for events (POLLIN/POLLOUT), running
    // the idle hook between slices. Throws on abort.
    void waitFor(short events);
    void runIdleHook();
    // Reads whatever has arrived (at least one byte) into m_in.
    void receive();
    // Fails when the time limit of connecting or of the silence has passed.
    void checkTime();
    // The greeting has come: later waits have no time limit.
    void arrived() { m_deadline = QDeadlineTimer(QDeadlineTimer::Forever); }
    // Closes without status notices and throws error.
    [[noreturn]] void fail(const QString &error);
    void release();

    Dialogs *m_dialogs;
    CertificateMemory *m_memory;
    std::function<void()> m_idle;
    QElapsedTimer m_sinceIdle;
    QElapsedTimer m_lastHeard;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    int m_connectTimeout = 0;
    int m_silenceLimit = 0;
    LineBuffer m_in;
    QString m_host;
    QString m_fingerprint;
    SSL_CTX *m_ctx = nullptr;
    SSL *m_ssl = nullptr;
    int m_fd = -1;
    bool m_open = false;
    bool m_aborted = false;
    bool m_busy = false;
};

} // namespace bf
