/*
 * Exercises SocketConnection against ScriptedServer, a local server that plays a script of lines
 * it sends (S:) and lines it expects (C:); each test requires finish() to return an empty list.
 * The tests cover status notices, line and counted-byte reads, refused connections, hang-ups,
 * over-long lines, time-outs, and cancelling through abort() from the idle hook or through
 * cancelAfterSilence(). The TLS tests use ScriptedDialogs to answer the certificate question and
 * SettingsCertificateMemory to remember accepted fingerprints. init() runs before each test and
 * points the trust file at an unrelated CA, so a test that wants a trusted server sets
 * SSL_CERT_FILE itself.
 */
#include "ScriptedDialogs.h"
#include "ScriptedServer.h"
#include "TestCertificate.h"
#include "common/Error.h"
#include "protocols/CertificateRefused.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using bf::SocketConnection;

// A loopback port on which nobody listens.
static quint16 closedPort()
{
    // Binding to port 0 makes the system pick a free port, and getsockname reads it back. The
    // socket is closed without ever listening, so a connect to that port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class TestSocketConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void statusNotices();
    void refusedConnection();
    void linesAndCountedBytes();
    void overLongLineCloses();
    void serverHangsUp();
    void abortFromIdleHook();
    void abortWhileConnecting();
    void trustedCertificate();
    void refusedCertificateSendsNothing();
    void acceptedCertificateIsRemembered();
    void otherCertificateAsksAgain();
    void hostNameMismatch_data();
    void hostNameMismatch();
    void noDialogsRefuses();
    void greetingTimeout_data();
    void greetingTimeout();
    void silenceAfterCancel();
    void dataLines();

private:
    // This object is created only once and then kept, so every test that does not set its own
    // trust file sees the same CA file path.
    std::unique_ptr<TestCertificate> m_stranger;
};

void TestSocketConnection::init()
{
    // By default OpenSSL trusts only a CA that signed none of the test
    // certificates, so that each test says which one it trusts.
    if (!m_stranger)
        m_stranger = std::make_unique<TestCertificate>();
    qputenv("SSL_CERT_FILE", QFile::encodeName(m_stranger->caFile()));
    // Clears any certificate directory inherited from the environment.
    qunsetenv("SSL_CERT_DIR");
}

void TestSocketConnection::statusNotices()
{
    ScriptedServer server;
    server.script(R"(
        S: hello
        C: bye
    )");
    server.start();
    SocketConnection connection;
    QStringList notices;
    connection.setStatusHandler([&](const QString &text) { notices << text; });
    connection.open(QStringLiteral("127.0.0.1"), server.port(), false);
    QVERIFY(connection.isOpen());
    QCOMPARE(connection.readLine(), QByteArray("hello"));
    connection.writeLine("bye");
    connection.close();
    QVERIFY(!connection.isOpen());
    QCOMPARE(server.finish(), QStringList());
    // There is one notice per stage, in this order, from resolving through to the disconnect
    // started by close().
    QCOMPARE(notices,
             (QStringList{QStringLiteral("Resolving hostname 127.0.0.1."),
                          QStringLiteral("Connecting to 127.0.0.1."), QStringLiteral("Connected."),
                          QStringLiteral("Disconnecting."), QStringLiteral("Disconnected.")}));
}

void TestSocketConnection::refusedConnection()
{
    const quint16 port = closedPort();
    SocketConnection connection;
    try {
        connection.open(QStringLiteral("127.0.0.1"), port, false);
        QFAIL("connected to a closed port");
    } catch (const bf::Error &e) {
        // The message names both the host and the port, and it ends with the system's text for the
        // refusal.
        QCOMPARE(e.message(), QStringLiteral("Could not connect to 127.0.0.1 (port %1): "
                                             "Connection refused.")
                                  .arg(port));
    }
    QVERIFY(!connection.isOpen());
}

void TestSocketConnection::linesAndCountedBytes()
{
    ScriptedServer server;
    // "{9}" announces nine raw bytes: a, b, CR, LF, ), CR, LF, c, d. readBytes takes exactly
    // these, line ends included, and line reading then resumes at "two".
    server.send("one\r\n{9}\r\nab\r\n)\r\ncdtwo\r\n");
    server.start();
    SocketConnection connection;
    connection.open(QStringLiteral("127.0.0.1"), server.port(), false);
    QCOMPARE(connection.readLine(), QByteArray("one"));
    QCOMPARE(connection.readLine(), QByteArray("{9}"));
    QCOMPARE(connection.readBytes(9), QByteArray("ab\r\n)\r\ncd"));
    QCOMPARE(connection.readLine(), QByteArray("two"));
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

void TestSocketConnection::overLongLineCloses()
{
    ScriptedServer server;
    // 16384 bytes before the line end is still accepted, while 16385 is not, so the limit lies
    // between the two. The third line is never read.
    server.sendLine(QByteArray(16384, 'a'));
    server.sendLine(QByteArray(16385, 'b'));
    server.sendLine("+OK never read");
    server.start();
    SocketConnection connection;
    connection.open(QStringLiteral("127.0.0.1"), server.port(), false);
    QCOMPARE(connection.readLine().size(), 16384);
    QVERIFY_THROWS_EXCEPTION(bf::Error, connection.readLine());
    // The over-long line closes the connection, so the next read fails with "Not connected."
    // rather than reading on.
    QVERIFY(!connection.isOpen());
    try {
        connection.readLine();
        QFAIL("read after the connection was closed");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Not connected."));
    }
    QCOMPARE(server.finish(), QStringList());
}

void TestSocketConnection::serverHangsUp()
{
    ScriptedServer server;
    // The bytes arrive without a line end before the hang-up, so readLine returns no partial line
    // and reports the close instead.
    server.send("partial");
    server.hangUp();
    server.start();
    SocketConnection connection;
    connection.open(QStringLiteral("127.0.0.1"), server.port(), false);
    try {
        connection.readLine();
        QFAIL("read a line from a closed connection");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("The server closed the connection."));
    }
    QVERIFY(!connection.isOpen());
    QCOMPARE(server.finish(), QStringList());
}

void TestSocketConnection::abortFromIdleHook()
{
    // The server never answers; the idle hook (where the window layer runs
    // its events, and so a Cancel button) aborts the wait.
    ScriptedServer server;
    // The server waits for WAIT and then sends nothing, so readLine can only end through the hook.
    server.script("C: WAIT");
    server.start();
    SocketConnection connection;
    int idleCalls = 0;
    connection.setIdleHook([&] {
        ++idleCalls;
        connection.abort();
    });
    connection.open(QStringLiteral("127.0.0.1"), server.port(), false);
    connection.writeLine("WAIT");
    try {
        connection.readLine();
        QFAIL("the wait was not aborted");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("The connection was cancelled."));
    }
    // The hook runs once while readLine waits. After abort() it is not called again, and the wait
    // ends with the cancellation error.
    QCOMPARE(idleCalls, 1);
    QVERIFY(!connection.isOpen());
    QCOMPARE(server.finish(), QStringList());

    // The same object connects again afterwards.
    ScriptedServer next;
    next.script("S: again");
    next.start();
    // An empty function removes the hook. The earlier abort does not carry over, so the next
    // open() on the same object works.
    connection.setIdleHook({});
    connection.open(QStringLiteral("127.0.0.1"), next.port(), false);
    QCOMPARE(connection.readLine(), QByteArray("again"));
    connection.close();
    QCOMPARE(next.finish(), QStringList());
}

void TestSocketConnection::abortWhileConnecting()
{
    // A listener whose queue is full drops new connection requests, so the
    // connect stays pending until it is given up.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0);
    // With a backlog of 0, the filler connection below fills the queue.
    QVERIFY(::listen(listener, 0) == 0);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(::connect(filler, reinterpret_cast<sockaddr *>(&address), length) == 0);

    SocketConnection connection;
    int idleCalls = 0;
    // Aborting only on the second call shows that the hook keeps running while the connect is
    // pending. The count of exactly 2 shows that it stops after the abort.
    connection.setIdleHook([&] {
        if (++idleCalls == 2)
            connection.abort();
    });
    try {
        connection.open(QStringLiteral("127.0.0.1"), ntohs(address.sin_port), false);
        QFAIL("the connection was made");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("The connection was cancelled."));
    }
    QCOMPARE(idleCalls, 2);
    QVERIFY(!connection.isOpen());
    ::close(filler);
    ::close(listener);
}

void TestSocketConnection::trustedCertificate()
{
    TestCertificate certificate;
    // Trusts this certificate's CA for this test only; init() resets the trust file before the
    // next test.
    qputenv("SSL_CERT_FILE", QFile::encodeName(certificate.caFile()));
    ScriptedServer server;
    server.useTls(certificate);
    server.script(R"(
        S: +OK secure
        C: USER alice
    )");
    server.start();
    ScriptedDialogs dialogs; // no question expected
    SocketConnection connection(&dialogs);
    QStringList notices;
    connection.setStatusHandler([&](const QString &text) { notices << text; });
    connection.open(QStringLiteral("localhost"), server.port(), true);
    // The fingerprint of the server's certificate is available once open() has returned.
    QCOMPARE(connection.peerFingerprint(), certificate.fingerprint());
    QCOMPARE(connection.readLine(), QByteArray("+OK secure"));
    connection.writeLine("USER alice");
    connection.close();
    QCOMPARE(server.finish(), QStringList());
    // Only the first notice and the presence of "Connected." are checked here.
    QCOMPARE(notices.first(), QStringLiteral("Resolving hostname localhost."));
    QVERIFY(notices.contains(QStringLiteral("Connected.")));
}

void TestSocketConnection::refusedCertificateSendsNothing()
{
    // Its CA is not trusted because init() pointed the trust file at a different CA.
    TestCertificate certificate; // its CA is not trusted
    ScriptedServer server;
    server.useTls(certificate);
    server.script("S: +OK say your name");
    server.start();
    ScriptedDialogs dialogs;
    // The last argument is the answer given to the question: false refuses the certificate and
    // true accepts it.
    dialogs.expectCertificate(QStringLiteral("localhost"), server.port(), false);
    SocketConnection connection(&dialogs);
    try {
        connection.open(QStringLiteral("localhost"), server.port(), true);
        QFAIL("a refused certificate connected");
    } catch (const bf::CertificateRefused &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The certificate of localhost was "
                                                       "refused: ")),
                 qPrintable(e.message()));
    }
    QVERIFY(!connection.isOpen());
    QCOMPARE(dialogs.certificateFingerprint(), certificate.fingerprint());
    QVERIFY(!dialogs.certificateReason().isEmpty());
    // The question shows who the certificate is for, who signed it and
    // when it is valid.
    const bf::ServerCertificate &asked = dialogs.certificate();
    QCOMPARE(asked.subject, QStringLiteral("CN=localhost"));
    QCOMPARE(asked.issuer, QStringLiteral("CN=Brightfern Scripted CA"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(asked.validFrom.isValid() && asked.validFrom < now);
    // These bounds accept a certificate that became valid within the past two hours and expires
    // between one and three days from now.
    QVERIFY(asked.validFrom > now.addSecs(-7200));
    QVERIFY(asked.validUntil > now.addDays(1) && asked.validUntil < now.addDays(3));
    QVERIFY(asked.question().contains(QStringLiteral("Issued by: CN=Brightfern Scripted CA")));
    QCOMPARE(server.finish(), QStringList());
    // After the refusal the server received nothing at all from the client.
    QCOMPARE(server.received(), QList<QByteArray>());
}

void TestSocketConnection::acceptedCertificateIsRemembered()
{
    QTemporaryDir folder;
    // The settings file lives in a temporary folder, so the remembered fingerprint is gone after
    // the test.
    bf::Settings settings(folder.filePath(QStringLiteral("MailClient.ini")));
    bf::SettingsCertificateMemory memory(settings);
    TestCertificate certificate;

    ScriptedServer first;
    first.useTls(certificate);
    first.script("S: +OK first");
    first.start();
    const quint16 port = first.port();
    ScriptedDialogs dialogs;
    dialogs.expectCertificate(QStringLiteral("localhost"), port, true);
    SocketConnection connection(&dialogs, &memory);
    connection.open(QStringLiteral("localhost"), port, true);
    QCOMPARE(connection.readLine(), QByteArray("+OK first"));
    connection.close();
    QCOMPARE(first.finish(), QStringList());
    // The fingerprint accepted in the question is stored under the group "Certificates" with the
    // key "host:port", for example "localhost:40123".
    QCOMPARE(settings.readString(QStringLiteral("Certificates"),
                                 QStringLiteral("localhost:%1").arg(port), QString()),
             certificate.fingerprint());

    // The same certificate on the same host and port: no question.
    ScriptedServer second;
    second.useTls(certificate);
    second.script("S: +OK second");
    // The second server reuses the port of the first, so the remembered entry applies to it.
    second.start(port);
    // The host is spelled in capitals here, yet the remembered entry is still found and no second
    // question is asked.
    connection.open(QStringLiteral("LOCALHOST"), port, true);
    QCOMPARE(connection.readLine(), QByteArray("+OK second"));
    connection.close();
    QCOMPARE(second.finish(), QStringList());
    QVERIFY(dialogs.allUsed());
}

void TestSocketConnection::otherCertificateAsksAgain()
{
    QTemporaryDir folder;
    bf::Settings settings(folder.filePath(QStringLiteral("MailClient.ini")));
    bf::SettingsCertificateMemory memory(settings);
    TestCertificate remembered;
    TestCertificate presented;

    ScriptedServer server;
    server.useTls(presented);
    server.script("S: +OK");
    server.start();
    // A different fingerprint is remembered for this host and port, so the presented certificate
    // does not match and the question is asked again.
    memory.rememberFingerprint(QStringLiteral("localhost"), server.port(),
                               remembered.fingerprint());
    ScriptedDialogs dialogs;
    dialogs.expectCertificate(QStringLiteral("localhost"), server.port(), false);
    SocketConnection connection(&dialogs, &memory);
    QVERIFY_THROWS_EXCEPTION(bf::Error,
                             connection.open(QStringLiteral("localhost"), server.port(), true));
    QCOMPARE(server.finish(), QStringList());
    // Refusing keeps what was remembered before.
    QCOMPARE(memory.acceptedFingerprint(QStringLiteral("localhost"), server.port()),
             remembered.fingerprint());
}

void TestSocketConnection::hostNameMismatch_data()
{
    QTest::addColumn<QString>("subjectAltName");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("reason");
    const QString name = QStringLiteral("hostname mismatch");
    const QString address = QStringLiteral("IP address mismatch");
    // Each row sets the subject alternative name of the certificate and the host to dial. When
    // asks is true, verification fails, a question is expected, and reason is the text it must
    // carry.
    QTest::newRow("name matches") << QStringLiteral("DNS:localhost") << QStringLiteral("localhost")
                                  << false << QString();
    QTest::newRow("other name") << QStringLiteral("DNS:mail.example.org")
                                << QStringLiteral("localhost") << true << name;
    QTest::newRow("address matches")
        << QStringLiteral("IP:127.0.0.1") << QStringLiteral("127.0.0.1") << false << QString();
    QTest::newRow("name for an address")
        << QStringLiteral("DNS:localhost") << QStringLiteral("127.0.0.1") << true << address;
}

void TestSocketConnection::hostNameMismatch()
{
    QFETCH(QString, subjectAltName);
    QFETCH(QString, host);
    QFETCH(bool, asks);
    QFETCH(QString, reason);
    TestCertificate certificate(subjectAltName);
    // The certificate's CA is trusted, so the name check is the only thing that can fail.
    qputenv("SSL_CERT_FILE", QFile::encodeName(certificate.caFile()));
    ScriptedServer server;
    server.useTls(certificate);
    // The greeting is scripted only when the connection is meant to go through. A refused question
    // leaves the server without any steps.
    if (!asks)
        server.script("S: +OK");
    server.start();
    ScriptedDialogs dialogs;
    if (asks)
        dialogs.expectCertificate(host, server.port(), false);
    SocketConnection connection(&dialogs);
    try {
        connection.open(host, server.port(), true);
        // Reaching this line means open() succeeded, which is only correct when no question was
        // expected.
        QVERIFY(!asks);
        QCOMPARE(connection.readLine(), QByteArray("+OK"));
        connection.close();
    } catch (const bf::Error &e) {
        QVERIFY2(asks, qPrintable(e.message()));
        QCOMPARE(dialogs.certificateReason(), reason);
    }
    QCOMPARE(server.finish(), QStringList());
}

void TestSocketConnection::noDialogsRefuses()
{
    TestCertificate certificate;
    ScriptedServer server;
    server.useTls(certificate);
    server.start();
    // Without a dialog object no question can be asked, so the certificate from an untrusted CA is
    // refused outright.
    SocketConnection connection;
    QVERIFY_THROWS_EXCEPTION(bf::Error,
                             connection.open(QStringLiteral("localhost"), server.port(), true));
    QCOMPARE(server.finish(), QStringList());
}

// A server that accepts the connection but never greets (or never starts
// TLS) is given up after the connect time-out; the time counts from open().
void TestSocketConnection::greetingTimeout_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("no greeting") << false;
    QTest::newRow("no TLS handshake") << true;
}

void TestSocketConnection::greetingTimeout()
{
    QFETCH(bool, tls);
    ScriptedServer server; // silent: no step at all
    server.start();
    SocketConnection connection;
    // The message gives the time in whole seconds, so the 300 ms limit shows as 1.
    connection.setConnectTimeout(300);
    QElapsedTimer clock;
    clock.start();
    try {
        // With plain text, open() succeeds and readLine times out. With TLS, the handshake never
        // completes. Either way the limit counts from open().
        connection.open(QStringLiteral("127.0.0.1"), server.port(), tls);
        connection.readLine();
        QFAIL("a silent server greeted");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("The server did not answer within 1 seconds."));
    }
    // The lower bound leaves room for timer slack. The upper bound shows that the 300 ms limit
    // applied and no longer default.
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!connection.isOpen());
    // The plain server takes the TLS client hello for a line it did not expect.
    const QStringList failures = server.finish();
    if (!tls)
        QCOMPARE(failures, QStringList());
}

// Cancelling gently: replies still come in and are read; a silent server is
// cut off after the silence limit.
void TestSocketConnection::silenceAfterCancel()
{
    ScriptedServer server;
    server.script(R"(
        S: one
        S: two
    )");
    server.start();
    SocketConnection connection;
    connection.open(QStringLiteral("127.0.0.1"), server.port(), false);
    QCOMPARE(connection.readLine(), QByteArray("one"));
    // After this call, replies that arrive are still read. Only 300 ms of silence ends the
    // connection.
    connection.cancelAfterSilence(300);
    QCOMPARE(connection.readLine(), QByteArray("two"));
    QElapsedTimer clock;
    clock.start();
    try {
        connection.readLine();
        QFAIL("a silent server answered");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("The server did not answer, so the connection was cut."));
    }
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!connection.isOpen());
    // The silence cut is not reported as an abort, unlike a call to abort().
    QVERIFY(!connection.isAborted());
    QCOMPARE(server.finish(), QStringList());
}

// Lines of message data: any length up to the caller's limit; a longer one
// is dropped and the next read in step; a literal too large to keep is
// skipped.
void TestSocketConnection::dataLines()
{
    // The line is 20007 bytes long, within the 30000 limit passed below.
    const QByteArray html = "<p>" + QByteArray(20000, 'x') + "</p>";
    ScriptedServer server;
    server.sendLine(html);
    server.sendLine(QByteArray(100000, 'y'));
    server.sendLine("short");
    server.send("{70000}\r\n" + QByteArray(70000, 'z') + ")\r\n");
    server.start();
    SocketConnection connection;
    connection.open(QStringLiteral("127.0.0.1"), server.port(), false);
    QCOMPARE(connection.readDataLine(30000), std::optional<QByteArray>(html));
    // The 100000-byte line is over the 1000 limit, so nullopt is returned. The whole line is
    // consumed, so the next read gets "short".
    QCOMPARE(connection.readDataLine(1000), std::nullopt);
    QCOMPARE(connection.readDataLine(1000), std::optional<QByteArray>("short"));
    QCOMPARE(connection.readLine(), QByteArray("{70000}"));
    // skipBytes discards the announced 70000 bytes without returning them, which leaves ")" as the
    // next line.
    connection.skipBytes(70000);
    QCOMPARE(connection.readLine(), QByteArray(")"));
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

QTEST_GUILESS_MAIN(TestSocketConnection)
#include "tst_socketconnection.moc"
