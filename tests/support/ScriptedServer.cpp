/*
 * Plays one prepared exchange with a single client over loopback TCP, optionally wrapped in TLS,
 * and collects whatever goes wrong. The builders script(), send(), expect() and hangUp() only
 * append steps, so they must all run before start(): the server thread reads m_steps without the
 * lock. start() binds and listens, then hands over to run() on its own thread, which accepts the
 * client, walks the steps in order and reads on until the client closes. Received lines and
 * failures are shared with the test thread under m_mutex, and finish() joins the thread before
 * returning the failures.
 */
#include "ScriptedServer.h"

#include "TestCertificate.h"

#include <QMutexLocker>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Bounds both the wait for a connection and each wait for client data, so a stuck test ends with a
// failure instead of hanging.
static constexpr int safetyLimitMs = 20000;

ScriptedServer::ScriptedServer()
{
    // A write to a client that has already closed then returns an error instead of ending the test
    // process; the TLS path writes through OpenSSL, which the MSG_NOSIGNAL flag below does not
    // cover.
    std::signal(SIGPIPE, SIG_IGN);
}

ScriptedServer::~ScriptedServer()
{
    // The thread must be joined before members it uses are destroyed; finish() does that.
    if (m_thread.joinable())
        finish();
    if (m_listener >= 0)
        ::close(m_listener);
}

ScriptedServer &ScriptedServer::script(const char *text)
{
    // Lines are split on LF and trimmed, so indentation in a raw string literal and any CR are
    // dropped.
    for (QByteArray line : QByteArray(text).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Drops the three-character prefix; a bare "S:" or "C:" leaves an empty body, so it sends
        // or expects an empty CR LF line. Example: "S: +OK ready" becomes sendLine("+OK ready"),
        // which sends "+OK ready\r\n".
        const QByteArray body = line.mid(3);
        if (line.startsWith("S: ") || line == "S:")
            sendLine(body);
        else if (line.startsWith("C: ") || line == "C:")
            expect(body);
        else
            qFatal("ScriptedServer: script line without S: or C: \"%s\"", line.constData());
    }
    return *this;
}

ScriptedServer &ScriptedServer::send(const QByteArray &bytes)
{
    m_steps.append({Kind::Send, bytes});
    return *this;
}

ScriptedServer &ScriptedServer::expect(const QByteArray &line)
{
    m_steps.append({Kind::Expect, line});
    return *this;
}

ScriptedServer &ScriptedServer::hangUp()
{
    m_steps.append({Kind::HangUp, {}});
    return *this;
}

void ScriptedServer::start(quint16 port)
{
    // With port 0 the kernel picks a free port, and getsockname() below reads it back into address
    // so port() reports the real one.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("ScriptedServer: cannot listen on loopback");
    m_port = ntohs(address.sin_port);
    // The thread captures this, so the object must outlive it; the destructor joins it.
    m_thread = std::thread([this] { run(); });
}

QStringList ScriptedServer::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

QList<QByteArray> ScriptedServer::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

void ScriptedServer::failure(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_failures.append(text);
}

bool ScriptedServer::writeAll(const QByteArray &bytes)
{
    // Both calls may write fewer bytes than asked, so it loops; a result of zero or less means an
    // error or a closed peer.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const int n = m_ssl ? SSL_write(m_ssl, bytes.constData() + done, int(bytes.size() - done))
                            : int(::send(m_fd, bytes.constData() + done,
                                         size_t(bytes.size() - done), MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool ScriptedServer::readLine(QByteArray &line)
{
    for (;;) {
        // m_buffer keeps bytes past the last CR LF between calls, because one read can bring
        // several lines; a bare LF never ends a line.
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end >= 0) {
            line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            QMutexLocker lock(&m_mutex);
            m_received.append(line);
            return true;
        }
        // Bytes OpenSSL has already decrypted do not show on the socket, so polling while some are
        // pending would wait for nothing.
        if (!m_ssl || SSL_pending(m_ssl) == 0) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, safetyLimitMs) <= 0) {
                failure(QStringLiteral("the client sent nothing for 20 seconds"));
                return false;
            }
        }
        char chunk[4096];
        const int n = m_ssl ? SSL_read(m_ssl, chunk, sizeof chunk)
                            : int(::recv(m_fd, chunk, sizeof chunk, 0));
        // Zero or less means the client closed or the read failed; a partial line still buffered
        // is reported before giving up.
        if (n <= 0) {
            if (!m_buffer.isEmpty())
                failure(QStringLiteral("the client left an unfinished line \"%1\"")
                            .arg(QString::fromUtf8(m_buffer)));
            return false;
        }
        m_buffer.append(chunk, n);
    }
}

void ScriptedServer::run()
{
    pollfd p{m_listener, POLLIN, 0};
    // Waits up to the safety limit for the one connection; without a client nothing else runs.
    if (::poll(&p, 1, safetyLimitMs) <= 0) {
        failure(QStringLiteral("no client connected"));
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    // Consecutive replies go out at once, not held back for the client's
    // delayed acknowledgement.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // One client only; the port is free again for a server that follows.
    ::close(m_listener);
    m_listener = -1;
    // The handshake comes before any step, so TLS starts with the first byte.
    if (m_certificate) {
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_ctx, m_certificate->certificate());
        SSL_CTX_use_PrivateKey(m_ctx, m_certificate->key());
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        if (SSL_accept(m_ssl) != 1) {
            failure(QStringLiteral("TLS handshake failed"));
            // With the steps cleared the whole script is skipped, and only the trailing read is
            // left.
            m_steps.clear();
        }
    }
    bool connected = true;
    for (const Step &step : std::as_const(m_steps)) {
        // A hang-up also skips the trailing read; the socket is closed below.
        if (step.kind == Kind::HangUp) {
            connected = false;
            break;
        }
        if (step.kind == Kind::Send) {
            // A client that has gone already shows in the steps that expect
            // something of it, not here.
            if (!writeAll(step.data)) {
                connected = false;
                break;
            }
            continue;
        }
        QByteArray line;
        if (!readLine(line)) {
            failure(QStringLiteral("expected \"%1\" but the client closed")
                        .arg(QString::fromUtf8(step.data)));
            connected = false;
            break;
        }
        // A mismatch stops the script but keeps connected true, so later client lines are still
        // read and reported as unexpected until the client closes.
        if (line != step.data) {
            failure(QStringLiteral("expected \"%1\" but got \"%2\"")
                        .arg(QString::fromUtf8(step.data), QString::fromUtf8(line)));
            break;
        }
    }
    // Whatever the client sends after the script is a failure, up to its close.
    QByteArray extra;
    while (connected && readLine(extra))
        failure(QStringLiteral("unexpected line \"%1\"").arg(QString::fromUtf8(extra)));
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_ctx) {
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
    ::close(m_fd);
    m_fd = -1;
}
