/*
 * Runs Imap4Client against the real test servers found through TestServers::fromEnvironment, and
 * skips every test when they are not available. Before each test the test CA is trusted again.
 * session fills a mailbox with three messages, reads headers and a whole message twice, flags two
 * as deleted, and then checks the server's message files. Further tests cover a wrong password,
 * user names and passwords that need quoting or a literal, and a certificate the user refuses
 * through ScriptedDialogs.
 */
#include "ScriptedDialogs.h"
#include "TestCertificate.h"
#include "TestServers.h"
#include "common/Error.h"
#include "protocols/Imap4Client.h"
#include "protocols/SocketConnection.h"

#include <QTest>

using bf::FetchedMessage;
using bf::Imap4Client;
using bf::SocketConnection;

// The IMAP4 client against the real Dovecot of scripts/test-servers.sh. This
// program owns the users DAVE and FRANK (and logs in as QUOTED and UTF8).
class TestRealImap4 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void session_data();
    void session();
    void wrongPassword_data();
    void wrongPassword();
    void unusualLogins_data();
    void unusualLogins();
    void untrustedCertificate();

private:
    TestServers m_servers;
};

// The body holds a line with a lone ")" and a line shaped like a tagged OK reply; a reader that
// ended the message at either line would lose the rest, and the comparisons in session would fail.
static QByteArray message(int i)
{
    return "From: Sender <sender@example.org>\r\n"
           "To: dave@localhost\r\n"
           "Subject: message " +
           QByteArray::number(i) +
           "\r\n"
           "\r\n"
           "Line one of " +
           QByteArray::number(i) +
           ".\r\n"
           ")\r\n"
           "C4 OK a line that looks like a reply\r\n"
           "\r\n"
           "last line\r\n";
}

// Messages flagged \Deleted: Dovecot keeps the flag as "T" in the file name.
static int deletedFiles(const QStringList &names)
{
    int count = 0;
    for (const QString &name : names) {
        // The flag letters follow ":2,": a name ending ":2,ST" counts, one ending ":2,S" does not,
        // and a name without ":2," never counts.
        const qsizetype info = name.indexOf(QLatin1String(":2,"));
        if (info >= 0 && name.mid(info + 3).contains(QLatin1Char('T')))
            ++count;
    }
    return count;
}

void TestRealImap4::initTestCase()
{
    m_servers = TestServers::fromEnvironment();
    if (!m_servers.available())
        QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
}

void TestRealImap4::init()
{
    // Runs before each test, so each starts with the test CA trusted, whatever an earlier test
    // set.
    m_servers.trustTestCa();
}

void TestRealImap4::session_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("userKey");
    // Each row has its own user, so clearing that user's mailbox leaves the other row's mail
    // alone.
    QTest::newRow("plain") << false << QStringLiteral("DAVE");
    QTest::newRow("tls") << true << QStringLiteral("FRANK");
}

void TestRealImap4::session()
{
    QFETCH(bool, tls);
    QFETCH(QString, userKey);
    const TestServers::User user = m_servers.user(userKey);
    m_servers.clearMailbox(user);
    for (int i = 1; i <= 3; ++i)
        m_servers.dropMessage(user, message(i));

    ScriptedDialogs dialogs; // a trusted certificate asks nothing
    SocketConnection connection(&dialogs);
    Imap4Client client(connection);
    // TLS connects by host name, plain IMAP by host; the certificate is checked against the name.
    const QString host = tls ? m_servers.hostName() : m_servers.host();
    const quint16 port = tls ? m_servers.imapsPort() : m_servers.imapPort();
    client.connectAndLogin(host, port, tls, user.name, user.password);
    // selectInbox gives the number of messages in the inbox.
    QCOMPARE(client.selectInbox(), 3);
    for (int i = 1; i <= 3; ++i) {
        const QByteArray header = client.fetchHeader(i);
        QVERIFY2(header.contains("Subject: message " + QByteArray::number(i) + "\r\n"), header);
        // fetchHeader must stop at the header and include none of the body.
        QVERIFY(!header.contains("Line one"));
    }
    // The first read of an unseen message makes Dovecot put FLAGS first; the
    // second read has RFC822 alone. Both must give the whole message, with
    // its ")" line.
    QCOMPARE(client.fetchMessage(2).text(), message(2));
    QCOMPARE(client.fetchMessage(2).text(), message(2));
    // Message 9 does not exist, so the fetch throws.
    QVERIFY_THROWS_EXCEPTION(bf::Error, client.fetchMessage(9));
    client.markDeleted({1, 3});
    client.logout();
    QVERIFY(!client.isConnected());

    // LOGOUT does not expunge: all three stay, two flagged as deleted.
    const QStringList files = m_servers.messageFiles(user);
    QCOMPARE(files.size(), 3);
    QCOMPARE(deletedFiles(files), 2);
    // Logging in again still shows three messages, because flagging does not remove anything.
    client.connectAndLogin(host, port, tls, user.name, user.password);
    QCOMPARE(client.selectInbox(), 3);
    client.logout();
}

void TestRealImap4::wrongPassword_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

void TestRealImap4::wrongPassword()
{
    QFETCH(bool, tls);
    const TestServers::User user = m_servers.user(QStringLiteral("DAVE"));
    SocketConnection connection;
    Imap4Client client(connection);
    try {
        client.connectAndLogin(tls ? m_servers.hostName() : m_servers.host(),
                               tls ? m_servers.imapsPort() : m_servers.imapPort(), tls, user.name,
                               QStringLiteral("not the password"));
        QFAIL("logged in with a wrong password");
    } catch (const bf::Error &e) {
        // The error is the server's reply text, including its bracketed response code.
        QCOMPARE(e.message(), QStringLiteral("[AUTHENTICATIONFAILED] Authentication failed."));
    }
    QVERIFY(!client.isConnected());
    QCOMPARE(client.state(), Imap4Client::State::NonAuthenticated);
}

void TestRealImap4::unusualLogins_data()
{
    QTest::addColumn<QString>("userKey");
    // A blank in the name, blank, quote and backslash in the password.
    QTest::newRow("quoted strings") << QStringLiteral("QUOTED");
    // A password outside ASCII goes as a literal.
    QTest::newRow("literal") << QStringLiteral("UTF8");
}

void TestRealImap4::unusualLogins()
{
    QFETCH(QString, userKey);
    const TestServers::User user = m_servers.user(userKey);
    // The user must be configured in the environment for this row to mean anything.
    QVERIFY(user.isValid());
    SocketConnection connection;
    Imap4Client client(connection);
    client.connectAndLogin(m_servers.host(), m_servers.imapPort(), false, user.name, user.password);
    QCOMPARE(client.state(), Imap4Client::State::Authenticated);
    // Only the login matters here, so any count of zero or more is accepted.
    QVERIFY(client.selectInbox() >= 0);
    client.logout();
}

void TestRealImap4::untrustedCertificate()
{
    TestCertificate stranger;
    // SSL_CERT_FILE now names a CA that did not sign the server's certificate, so the certificate
    // is not trusted and the scripted dialog is asked about it, with false as its set answer.
    qputenv("SSL_CERT_FILE", QFile::encodeName(stranger.caFile()));
    const TestServers::User user = m_servers.user(QStringLiteral("FRANK"));
    ScriptedDialogs dialogs;
    dialogs.expectCertificate(m_servers.hostName(), m_servers.imapsPort(), false);
    SocketConnection connection(&dialogs);
    Imap4Client client(connection);
    bool greeted = false;
    client.setConnectedHandler([&] { greeted = true; });
    try {
        client.connectAndLogin(m_servers.hostName(), m_servers.imapsPort(), true, user.name,
                               user.password);
        QFAIL("connected with a refused certificate");
    } catch (const bf::Error &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The certificate of localhost was "
                                                       "refused: ")),
                 qPrintable(e.message()));
    }
    // The connected handler never ran: the refusal came before any greeting.
    QVERIFY(!greeted);
    QVERIFY(!client.isConnected());
}

QTEST_GUILESS_MAIN(TestRealImap4)
#include "tst_realimap4.moc"
