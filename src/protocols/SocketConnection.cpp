/*
 * Implements the line connection over a nonblocking socket: the name is resolved, each address is
 * tried in turn, and TLS is negotiated through OpenSSL, with the certificate checked before open
 * returns. Every read and write loops over a nonblocking call. When that call would block, it goes
 * to waitFor, which polls in slices of at most sliceMilliseconds, runs the idle hook between
 * slices and checks cancellation and the time limits. Incoming bytes collect in m_in, from which
 * the read calls take whole lines or blocks. A BusyGuard covers open and each read and write, and
 * release tears down SSL, context and socket whatever state the connection is in.
 */
#include "SocketConnection.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "protocols/CertificateMemory.h"
#include "protocols/CertificateRefused.h"
#include "protocols/HostResolver.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bf
{

// Marks the connection busy for the length of one public call, so that code
// run by the idle hook cannot start a second exchange in the middle of one.
class SocketConnection::BusyGuard
{
public:
    // Throws without touching the flag when a call is already running, so the outer call's guard
    // still clears it on its way out.
    explicit BusyGuard(SocketConnection &c) : m_c(c)
    {
        if (m_c.m_busy)
            throw Error(QStringLiteral("The connection is busy with another request."));
        m_c.m_busy = true;
    }
    ~BusyGuard() { m_c.m_busy = false; }

private:
    SocketConnection &m_c;
};

static QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The text of the newest OpenSSL error, or of errno when OpenSSL has none.
static QString tlsError()
{
    const unsigned long code = ERR_get_error();
    // The rest of the queue is cleared so that stale entries do not show up in the text of a later
    // failure.
    ERR_clear_error();
    // With neither an OpenSSL error nor errno set, the text reports a closed connection.
    if (code == 0)
        return errno ? systemError(errno) : QStringLiteral("the connection was closed");
    // ERR_error_string_n cuts the text to the buffer's size and terminates it.
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// True for a numeric IPv4 or IPv6 address rather than a host name.
static bool isAddressLiteral(const QByteArray &host)
{
    // An in6_addr is large enough for both the IPv4 and the IPv6 form, so one buffer serves both
    // tries.
    in6_addr buffer;
    return inet_pton(AF_INET, host.constData(), &buffer) == 1 ||
           inet_pton(AF_INET6, host.constData(), &buffer) == 1;
}

static QString addressText(const sockaddr *address)
{
    // Zero-filled, so an address of any other family gives an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text,
                  sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text,
                  sizeof text);
    return QString::fromLatin1(text);
}

// A distinguished name in the form of RFC 2253 ("CN=localhost,O=Example"),
// its non-ASCII characters kept as UTF-8.
static QString nameText(const X509_NAME *name)
{
    if (!name)
        return QString();
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio)
        return QString();
    // Clearing ASN1_STRFLGS_ESC_MSB from the RFC 2253 flags leaves bytes above 0x7f unescaped,
    // which is why the result is read as UTF-8.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied into the QString
    // before BIO_free.
    const long length = BIO_get_mem_data(bio, &data);
    const QString text = QString::fromUtf8(data, qsizetype(length));
    BIO_free(bio);
    return text;
}

static QDateTime timeOf(const ASN1_TIME *time)
{
    tm t{};
    // tm counts years from 1900 and months from 0, hence the offsets; a missing or unreadable time
    // gives an invalid QDateTime.
    if (!time || ASN1_TIME_to_tm(time, &t) != 1)
        return QDateTime();
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                     QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
}

SocketConnection::SocketConnection(Dialogs *dialogs, CertificateMemory *memory)
    : m_dialogs(dialogs), m_memory(memory)
{
    // A server that goes away while we write must give an error, not end
    // the program: OpenSSL writes to the socket without MSG_NOSIGNAL.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });
}

SocketConnection::~SocketConnection()
{
    release();
}

// Frees the SSL object, its context and the socket in that order, each only if present, so it can
// run on a half-built connection and twice in a row.
void SocketConnection::release()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_ctx) {
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_open = false;
    // Buffered input of the old connection is dropped so a reopened connection starts with an
    // empty buffer.
    m_in.clear();
}

void SocketConnection::fail(const QString &error)
{
    // Releasing first means the object is already closed when the exception reaches the caller.
    release();
    throw Error(error);
}

void SocketConnection::runIdleHook()
{
    if (m_idle)
        m_idle();
    // The slice timer restarts after the hook, so time spent inside the hook does not count toward
    // the next forced run in waitFor.
    m_sinceIdle.restart();
    // Checked after the hook because a Cancel button that the hook lets run is what sets the flag.
    if (m_aborted)
        fail(QStringLiteral("The connection was cancelled."));
}

void SocketConnection::cancelAfterSilence(int milliseconds)
{
    m_silenceLimit = milliseconds;
    m_lastHeard.start();
}

void SocketConnection::checkTime()
{
    // A Forever deadline never expires. The seconds are rounded up, so a timeout of 1500 ms shows
    // as 2 seconds.
    if (m_deadline.hasExpired())
        fail(QStringLiteral("The server did not answer within %1 seconds.")
                 .arg((m_connectTimeout + 999) / 1000));
    // m_lastHeard restarts on every successful receive, so only the silence since the server's
    // last bytes counts; it is valid only after cancelAfterSilence.
    if (m_silenceLimit > 0 && m_lastHeard.isValid() && m_lastHeard.elapsed() >= m_silenceLimit)
        fail(QStringLiteral("The server did not answer, so the connection was cut."));
}

void SocketConnection::waitFor(short events)
{
    for (;;) {
        if (m_aborted)
            fail(QStringLiteral("The connection was cancelled."));
        checkTime();
        // The slice is cut to the time left before the deadline (90 ms left gives a 90 ms poll),
        // so an expiry is caught by checkTime on the next pass, not up to a slice late.
        int slice = sliceMilliseconds;
        if (!m_deadline.isForever())
            slice = int(qBound<qint64>(0, m_deadline.remainingTime(), qint64(slice)));
        pollfd p{m_fd, events, 0};
        const int rc = ::poll(&p, 1, slice);
        // An EINTR falls through like a timeout: the hook runs and the loop polls again.
        if (rc < 0 && errno != EINTR)
            fail(QStringLiteral("Waiting for the server failed: %1.").arg(systemError(errno)));
        if (rc > 0) {
            // Data that keeps coming must not starve the windows either.
            if (m_sinceIdle.isValid() && m_sinceIdle.elapsed() >= sliceMilliseconds)
                runIdleHook();
            return;
        }
        // A poll that timed out runs the hook, then the loop checks abort and the time limits
        // again before polling.
        runIdleHook();
    }
}

void SocketConnection::open(const QString &host, quint16 port, bool tls)
{
    // If another call is running, close only sets the abort flag, and the guard below then throws
    // because the connection is busy.
    if (m_fd >= 0)
        close();
    BusyGuard busy(*this);
    // Abort and silence settings left from an earlier connection are cleared so they cannot end
    // this one.
    m_aborted = false;
    m_silenceLimit = 0;
    m_fingerprint.clear();
    m_host = host;
    m_sinceIdle.start();
    // A timeout of 0 or less means no limit.
    m_deadline = m_connectTimeout > 0 ? QDeadlineTimer(m_connectTimeout)
                                      : QDeadlineTimer(QDeadlineTimer::Forever);
    connectTcp(host, port);
    if (tls)
        startTls(host, port);
    // Set only after TCP, TLS and the certificate check succeed, so isOpen stays false while the
    // user is being asked about a certificate.
    m_open = true;
    status(QStringLiteral("Connected."));
}

void SocketConnection::connectTcp(const QString &host, quint16 port)
{
    status(QStringLiteral("Resolving hostname %1.").arg(host));
    HostResolver resolver;
    resolver.start(host, port);
    // There is no socket to poll yet, so this loop runs the hook and the abort and deadline checks
    // itself between waits on the resolver, cancelling it before throwing.
    while (!resolver.wait(sliceMilliseconds)) {
        if (m_idle)
            m_idle();
        m_sinceIdle.restart();
        if (m_aborted) {
            resolver.cancel();
            throw Error(QStringLiteral("The connection was cancelled."));
        }
        if (m_deadline.hasExpired()) {
            resolver.cancel();
            throw Error(QStringLiteral("The server did not answer within %1 seconds.")
                            .arg((m_connectTimeout + 999) / 1000));
        }
    }
    QString lastError;
    // The resolved addresses are tried in order; the first that connects is kept, and if none
    // does, the error of the last try is reported.
    for (const addrinfo *a = resolver.addresses(); a; a = a->ai_next) {
        status(QStringLiteral("Connecting to %1.").arg(addressText(a->ai_addr)));
        // Nonblocking, so connect, reads and writes return at once and all waiting happens in
        // waitFor; CLOEXEC keeps the socket out of launched programs.
        m_fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (m_fd < 0) {
            lastError = systemError(errno);
            continue;
        }
        // Commands and replies are short lines: send each at once.
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int rc = ::connect(m_fd, a->ai_addr, a->ai_addrlen);
        // A nonblocking connect reports EINPROGRESS; once the socket is writable, SO_ERROR holds
        // the outcome.
        if (rc < 0 && errno == EINPROGRESS) {
            // An abort or the deadline during this wait ends the whole connect, not just the try
            // of this address.
            waitFor(POLLOUT);
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
            rc = error ? -1 : 0;
            // errno takes the SO_ERROR value so that the failure text below names the real cause.
            errno = error;
        }
        if (rc == 0)
            return;
        lastError = systemError(errno);
        // The failed socket is closed before the next address is tried.
        release();
    }
    throw Error(QStringLiteral("Could not connect to %1 (port %2): %3.")
                    .arg(host, QString::number(port), lastError));
}

void SocketConnection::startTls(const QString &host, quint16 port)
{
    ERR_clear_error();
    // The version-flexible method with TLS 1.2 as the floor: older versions
    // are refused by current servers and are not safe.
    m_ctx = SSL_CTX_new(TLS_client_method());
    if (!m_ctx)
        fail(QStringLiteral("TLS could not be set up: %1.").arg(tlsError()));
    SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
    // The system's trust store; OpenSSL reads SSL_CERT_FILE/SSL_CERT_DIR here.
    SSL_CTX_set_default_verify_paths(m_ctx);
    // Verification runs during the handshake, but its result is acted on only
    // afterwards, so that an unverified certificate can be put to the user.
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
    m_ssl = SSL_new(m_ctx);
    if (!m_ssl)
        fail(QStringLiteral("TLS could not be set up: %1.").arg(tlsError()));
    // Partial writes let SSL_write_ex return after part of the data, which write's loop adds up;
    // the moving-buffer mode allows a retry after WANT_WRITE to pass a different buffer address.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_fd(m_ssl, m_fd);
    const QByteArray name = host.toUtf8();
    // A host name goes into SNI and into the name check; an address literal is checked against the
    // certificate's IP entries instead, since SNI carries no addresses.
    if (!isAddressLiteral(name)) {
        SSL_set_tlsext_host_name(m_ssl, name.constData());
        SSL_set1_host(m_ssl, name.constData());
    } else {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), name.constData());
    }
    for (;;) {
        // Zeroed so that tlsError and the failure text do not pick up a leftover errno.
        errno = 0;
        const int rc = SSL_connect(m_ssl);
        if (rc == 1)
            break;
        const int error = SSL_get_error(m_ssl, rc);
        // The handshake takes several round trips; each want-read or want-write waits in slices,
        // so the hook, abort and the deadline apply throughout.
        if (error == SSL_ERROR_WANT_READ)
            waitFor(POLLIN);
        else if (error == SSL_ERROR_WANT_WRITE)
            waitFor(POLLOUT);
        else
            fail(QStringLiteral("The TLS negotiation with %1 failed: %2.").arg(host, tlsError()));
    }
    checkCertificate(host, port);
}

void SocketConnection::checkCertificate(const QString &host, quint16 port)
{
    X509 *certificate = SSL_get0_peer_certificate(m_ssl);
    if (!certificate)
        fail(QStringLiteral("The server %1 sent no certificate.").arg(host));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The SHA-256 digest is shown as upper-case hex pairs joined by colons, so the bytes ab cd
    // become "AB:CD".
    X509_digest(certificate, EVP_sha256(), digest, &length);
    m_fingerprint = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex(':').toUpper());
    // With SSL_VERIFY_NONE the handshake succeeds regardless; the verification result, including
    // the name or address check set above, is read only here.
    const long verified = SSL_get_verify_result(m_ssl);
    if (verified == X509_V_OK)
        return;
    // A remembered fingerprint must match exactly, so a changed certificate for the same host and
    // port is asked about again.
    if (m_memory && m_memory->acceptedFingerprint(host, port) == m_fingerprint)
        return;
    ServerCertificate question;
    question.host = host;
    question.port = port;
    question.reason = QString::fromUtf8(X509_verify_cert_error_string(verified));
    question.fingerprint = m_fingerprint;
    question.subject = nameText(X509_get_subject_name(certificate));
    question.issuer = nameText(X509_get_issuer_name(certificate));
    question.validFrom = timeOf(X509_get0_notBefore(certificate));
    question.validUntil = timeOf(X509_get0_notAfter(certificate));
    // The question is modal; the server waits meanwhile, nothing is sent.
    const bool accepted = m_dialogs && m_dialogs->acceptCertificate(question);
    // Refusal releases the connection and throws CertificateRefused rather than going through
    // fail.
    if (!accepted) {
        release();
        throw CertificateRefused(
            QStringLiteral("The certificate of %1 was refused: %2.").arg(host, question.reason));
    }
    if (m_memory)
        m_memory->rememberFingerprint(host, port, m_fingerprint);
    // The time the user took to answer does not count against the server.
    if (!m_deadline.isForever())
        m_deadline = QDeadlineTimer(m_connectTimeout);
}

void SocketConnection::receive()
{
    // One read takes at most 16384 bytes; receive returns after the first successful read, however
    // small.
    char chunk[16384];
    for (;;) {
        if (m_ssl) {
            size_t got = 0;
            errno = 0;
            // Records are decrypted into the chunk; a TLS read can also need the socket to be
            // writable, hence the POLLOUT case below.
            const int rc = SSL_read_ex(m_ssl, chunk, sizeof chunk, &got);
            if (rc == 1) {
                m_in.append(QByteArray(chunk, qsizetype(got)));
                m_lastHeard.restart();
                return;
            }
            // A close_notify, or an end of stream with no OpenSSL error queued and errno still
            // zero, counts as the server closing the connection.
            const int error = SSL_get_error(m_ssl, rc);
            if (error == SSL_ERROR_WANT_READ)
                waitFor(POLLIN);
            else if (error == SSL_ERROR_WANT_WRITE)
                waitFor(POLLOUT);
            else if (error == SSL_ERROR_ZERO_RETURN ||
                     (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno == 0))
                fail(QStringLiteral("The server closed the connection."));
            else
                fail(QStringLiteral("Reading from the server failed: %1.").arg(tlsError()));
        } else {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                m_in.append(QByteArray(chunk, qsizetype(got)));
                m_lastHeard.restart();
                return;
            }
            // recv returning 0 means the server closed its side.
            if (got == 0)
                fail(QStringLiteral("The server closed the connection."));
            // EINTR goes round the loop again and retries the read at once.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                waitFor(POLLIN);
            else if (errno != EINTR)
                fail(QStringLiteral("Reading from the server failed: %1.").arg(systemError(errno)));
        }
    }
}

QByteArray SocketConnection::readLine()
{
    if (!isOpen())
        throw Error(QStringLiteral("Not connected."));
    BusyGuard busy(*this);
    for (;;) {
        // Each pass first tries the buffer and reads more only when no whole line is there, so
        // lines already received come back without touching the socket.
        std::optional<QByteArray> line;
        try {
            line = m_in.takeLine();
        } catch (const Error &e) {
            // What follows the over-long line would be read out of step.
            fail(e.message());
        }
        if (line) {
            arrived();
            return *line;
        }
        receive();
    }
}

std::optional<QByteArray> SocketConnection::readDataLine(qint64 maxLength)
{
    if (!isOpen())
        throw Error(QStringLiteral("Not connected."));
    BusyGuard busy(*this);
    for (;;) {
        std::optional<QByteArray> line;
        try {
            line = m_in.takeLine(qsizetype(maxLength));
        } catch (const Error &) {
            // Longer than the caller can take: drop it as it comes, so the
            // buffer never holds more of it than one read brings.
            while (!m_in.skipLine())
                receive();
            // An empty optional tells the caller the line was dropped; unlike readLine, the
            // connection stays open and in step.
            return std::nullopt;
        }
        if (line) {
            arrived();
            return line;
        }
        receive();
    }
}

QByteArray SocketConnection::readBytes(qint64 count)
{
    if (!isOpen())
        throw Error(QStringLiteral("Not connected."));
    BusyGuard busy(*this);
    for (;;) {
        // An empty result means not all count bytes are buffered yet, so more is read.
        if (auto block = m_in.takeBytes(count)) {
            arrived();
            return *block;
        }
        receive();
    }
}

void SocketConnection::skipBytes(qint64 count)
{
    if (!isOpen())
        throw Error(QStringLiteral("Not connected."));
    BusyGuard busy(*this);
    for (;;) {
        // skipBytes returns how many buffered bytes it dropped; each request is capped at 1 << 30,
        // which fits a qsizetype even where that is 32 bits.
        count -= m_in.skipBytes(qsizetype(qMin<qint64>(count, 1 << 30)));
        if (count <= 0)
            return;
        receive();
    }
}

void SocketConnection::write(const QByteArray &bytes)
{
    if (!isOpen())
        throw Error(QStringLiteral("Not connected."));
    BusyGuard busy(*this);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const char *data = bytes.constData() + done;
        const size_t left = size_t(bytes.size() - done);
        if (m_ssl) {
            size_t written = 0;
            errno = 0;
            // With partial writes enabled, written can be less than left; the loop goes on from
            // done.
            const int rc = SSL_write_ex(m_ssl, data, left, &written);
            if (rc == 1) {
                done += qsizetype(written);
                continue;
            }
            const int error = SSL_get_error(m_ssl, rc);
            if (error == SSL_ERROR_WANT_WRITE)
                waitFor(POLLOUT);
            else if (error == SSL_ERROR_WANT_READ)
                waitFor(POLLIN);
            else
                fail(QStringLiteral("Writing to the server failed: %1.").arg(tlsError()));
        } else {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on the plain path; a short
            // send just advances done.
            const ssize_t written = ::send(m_fd, data, left, MSG_NOSIGNAL);
            if (written >= 0) {
                done += qsizetype(written);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitFor(POLLOUT);
            } else if (errno != EINTR) {
                fail(QStringLiteral("Writing to the server failed: %1.").arg(systemError(errno)));
            }
        }
    }
}

void SocketConnection::close()
{
    if (m_fd < 0)
        return;
    if (m_busy) {
        // Called from the idle hook while a wait is running: end that wait,
        // which closes the connection on its way out.
        m_aborted = true;
        return;
    }
    // Notices are given only for a connection that finished opening; a half-opened one is released
    // silently.
    const bool wasOpen = m_open;
    if (wasOpen)
        status(QStringLiteral("Disconnecting."));
    // One polite close_notify; the reply is not waited for.
    if (m_ssl && m_open)
        SSL_shutdown(m_ssl);
    release();
    if (wasOpen)
        status(QStringLiteral("Disconnected."));
}

} // namespace bf
