/*
 * Runs the POP3 client against live test servers found through the environment, and skips every
 * case when they are absent. Each case opens a SocketConnection, wraps it in a Pop3Client and
 * drives it through log-in, listing, header and size queries, retrieval, deletion and QUIT. The
 * session case seeds the mailbox with three known messages and checks that deletions outlast a
 * reconnect. Other cases cover a wrong password, a user name with a blank, and a certificate
 * OpenSSL cannot verify, which goes through scripted dialogs and a certificate memory kept in a
 * temporary settings file.
 */
#include "ScriptedDialogs.h"
#include "TestCertificate.h"
#include "TestServers.h"
#include "common/Error.h"
#include "protocols/Pop3Client.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"
#include "settings/Settings.h"

#include <QTemporaryDir>
#include <QTest>

using bf::Pop3Client;
using bf::SocketConnection;

// The POP3 client against the real Dovecot of scripts/test-servers.sh. This
// program owns the users CAROL and ERIN (and logs in as QUOTED).
class TestRealPop3 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void session_data();
    void session();
    void wrongPassword_data();
    void wrongPassword();
    void nameWithBlank();
    void untrustedCertificate();

private:
    TestServers m_servers;
};

// Builds message i with CRLF line ends. It has a line that starts with a dot and a line of two
// dots, so retrieve() must undo POP3 dot-stuffing to hand back exactly these bytes. The test also
// expects messageSize(i) to equal this byte count.
static QByteArray message(int i)
{
    return "From: Sender <sender@example.org>\r\n"
           "To: carol@localhost\r\n"
           "Subject: message " +
           QByteArray::number(i) +
           "\r\n"
           "\r\n"
           "Line one of " +
           QByteArray::number(i) +
           ".\r\n"
           ".a line that starts with a dot\r\n"
           "..\r\n"
           "\r\n"
           "last line\r\n";
}

void TestRealPop3::initTestCase()
{
    m_servers = TestServers::fromEnvironment();
    if (!m_servers.available())
        QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
}

// Renews trust in the test CA before every case, because untrustedCertificate changes
// SSL_CERT_FILE while it runs.
void TestRealPop3::init()
{
    m_servers.trustTestCa();
}

// The two rows log in as different users, so their mailboxes never overlap. Plain uses host() and
// the POP3 port; tls uses hostName() and the POP3S port.
void TestRealPop3::session_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("userKey");
    QTest::newRow("plain") << false << QStringLiteral("CAROL");
    QTest::newRow("tls") << true << QStringLiteral("ERIN");
}

void TestRealPop3::session()
{
    QFETCH(bool, tls);
    QFETCH(QString, userKey);
    const TestServers::User user = m_servers.user(userKey);
    // Clearing first makes the count exactly 3, whatever an earlier run left behind.
    m_servers.clearMailbox(user);
    for (int i = 1; i <= 3; ++i)
        m_servers.dropMessage(user, message(i));

    ScriptedDialogs dialogs; // a trusted certificate asks nothing
    SocketConnection connection(&dialogs);
    Pop3Client client(connection);
    const QString host = tls ? m_servers.hostName() : m_servers.host();
    const quint16 port = tls ? m_servers.pop3sPort() : m_servers.pop3Port();
    client.connectAndLogin(host, port, tls, user.name, user.password);
    QCOMPARE(client.messageCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        // header(i) must give the header block only: the Subject line is there, but the body's
        // first line is not.
        const QByteArray header = client.header(i);
        QVERIFY2(header.contains("Subject: message " + QByteArray::number(i) + "\r\n"), header);
        QVERIFY(!header.contains("Line one"));
        QCOMPARE(client.messageSize(i), qint64(message(i).size()));
    }
    const auto second = client.retrieve(2);
    QVERIFY(second);
    QCOMPARE(second->text(), message(2));
    // Only messages 1 to 3 exist. For 9, retrieve returns an empty optional instead of throwing.
    QVERIFY(!client.retrieve(9)); // "-ERR" is a failure answer
    // Deleting 1 and 3 leaves message 2 alone. After the reconnect it is renumbered to 1, which is
    // what the check below relies on.
    client.deleteMessage(1);
    client.deleteMessage(3);
    client.quit();
    QVERIFY(!client.isConnected());

    // The server removes the deleted messages when it takes QUIT, which the
    // client does not wait for; wait on the mailbox itself.
    QTRY_COMPARE(m_servers.messageFiles(user).size(), 1);
    // The same client and connection are reused after quit(). A fresh log-in must work on them.
    client.connectAndLogin(host, port, tls, user.name, user.password);
    QCOMPARE(client.messageCount(), 1);
    QVERIFY(client.header(1).contains("Subject: message 2\r\n"));
    client.quit();
}

void TestRealPop3::wrongPassword_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

void TestRealPop3::wrongPassword()
{
    QFETCH(bool, tls);
    const TestServers::User user = m_servers.user(QStringLiteral("CAROL"));
    SocketConnection connection;
    Pop3Client client(connection);
    try {
        client.connectAndLogin(tls ? m_servers.hostName() : m_servers.host(),
                               tls ? m_servers.pop3sPort() : m_servers.pop3Port(), tls, user.name,
                               QStringLiteral("not the password"));
        QFAIL("logged in with a wrong password");
    } catch (const bf::Error &e) {
        // The message is the server's own text, with its bracketed response code kept.
        QCOMPARE(e.message(), QStringLiteral("[AUTH] Authentication failed."));
    }
    // A failed log-in must not leave the connection open.
    QVERIFY(!client.isConnected());
}

void TestRealPop3::nameWithBlank()
{
    // POP3 has no quoting: USER takes the rest of the line.
    const TestServers::User user = m_servers.user(QStringLiteral("QUOTED"));
    SocketConnection connection;
    Pop3Client client(connection);
    client.connectAndLogin(m_servers.host(), m_servers.pop3Port(), false, user.name, user.password);
    // Only proves that the log-in succeeded; any non-negative count passes.
    QVERIFY(client.messageCount() >= 0);
    client.quit();
}

void TestRealPop3::untrustedCertificate()
{
    // OpenSSL trusts another CA: the servers' certificate cannot be verified.
    TestCertificate stranger;
    // This changes the process environment for the rest of the run; init() renews trust before the
    // next case.
    qputenv("SSL_CERT_FILE", QFile::encodeName(stranger.caFile()));
    const TestServers::User user = m_servers.user(QStringLiteral("ERIN"));
    const QString host = m_servers.hostName();
    const quint16 port = m_servers.pop3sPort();
    QTemporaryDir folder;
    // A settings file in a temporary folder keeps remembered fingerprints away from other runs.
    bf::Settings settings(folder.filePath(QStringLiteral("MailClient.ini")));
    bf::SettingsCertificateMemory memory(settings);

    {
        // Refused: the log-in never starts.
        ScriptedDialogs dialogs;
        // The dialogs expect one certificate question for this host and port, and answer it with a
        // refusal.
        dialogs.expectCertificate(host, port, false);
        SocketConnection connection(&dialogs, &memory);
        Pop3Client client(connection);
        bool greeted = false;
        // The flag shows whether the client ever reached the greeting; after a refusal it must
        // stay false.
        client.setConnectedHandler([&] { greeted = true; });
        try {
            client.connectAndLogin(host, port, true, user.name, user.password);
            QFAIL("connected with a refused certificate");
        } catch (const bf::Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The certificate of localhost was "
                                                           "refused: ")),
                     qPrintable(e.message()));
        }
        QVERIFY(!greeted);
        QVERIFY(!client.isConnected());
        // A refused certificate must not be remembered.
        QVERIFY(memory.acceptedFingerprint(host, port).isEmpty());
    }
    {
        // Accepted: remembered, and the next connection does not ask.
        ScriptedDialogs dialogs;
        dialogs.expectCertificate(host, port, true);
        SocketConnection connection(&dialogs, &memory);
        Pop3Client client(connection);
        client.connectAndLogin(host, port, true, user.name, user.password);
        client.quit();
        // Accepting stores the fingerprint of the certificate this connection actually saw.
        QCOMPARE(memory.acceptedFingerprint(host, port), connection.peerFingerprint());
        // The same dialogs object is still attached; this log-in must rely on the remembered
        // fingerprint.
        client.connectAndLogin(host, port, true, user.name, user.password);
        client.quit();
    }
}

QTEST_GUILESS_MAIN(TestRealPop3)
#include "tst_realpop3.moc"
