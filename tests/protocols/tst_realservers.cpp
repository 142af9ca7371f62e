/*
 * Checks the live test servers directly through SocketConnection, with no protocol client. One
 * data-driven case opens each named port, plain or with implicit TLS, and compares the first line
 * with the protocol's greeting prefix. The other speaks SMTP by hand through two helpers: reply()
 * reads a multi-line reply, and command() writes a line and throws bf::Error when the reply has
 * the wrong code. It walks through refusals before and after authentication and one accepted
 * delivery, which must then appear as a single file in the user's mailbox.
 */
#include "TestServers.h"
#include "common/Error.h"
#include "protocols/SocketConnection.h"

#include <QTest>

using bf::SocketConnection;

// The test servers themselves, as every server test relies on them: each port
// answers, and Postfix takes authenticated mail for a local user, delivers it
// into the Dovecot Maildir and refuses every other destination. This program
// owns the user GRACE.
class TestRealServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void greetings_data();
    void greetings();
    void smtpDelivers_data();
    void smtpDelivers();

private:
    TestServers m_servers;
};

void TestRealServers::initTestCase()
{
    m_servers = TestServers::fromEnvironment();
    if (!m_servers.available())
        QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
    // Trusted once for the whole program, since no case here changes trust.
    m_servers.trustTestCa();
}

void TestRealServers::greetings_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("greeting");
    // Rows give the port's name for m_servers.port(), the TLS flag and the expected prefix. SMTP
    // and LMTP expect "220 " with a space, which marks a one-line greeting.
    QTest::newRow("pop3") << QStringLiteral("POP3_PORT") << false << QByteArray("+OK");
    QTest::newRow("pop3s") << QStringLiteral("POP3S_PORT") << true << QByteArray("+OK");
    QTest::newRow("imap") << QStringLiteral("IMAP_PORT") << false << QByteArray("* OK");
    QTest::newRow("imaps") << QStringLiteral("IMAPS_PORT") << true << QByteArray("* OK");
    QTest::newRow("smtp") << QStringLiteral("SMTP_PORT") << false << QByteArray("220 ");
    QTest::newRow("smtps") << QStringLiteral("SMTPS_PORT") << true << QByteArray("220 ");
    QTest::newRow("lmtp") << QStringLiteral("LMTP_PORT") << false << QByteArray("220 ");
}

void TestRealServers::greetings()
{
    QFETCH(QString, portName);
    QFETCH(bool, tls);
    QFETCH(QByteArray, greeting);
    SocketConnection connection;
    connection.open(tls ? m_servers.hostName() : m_servers.host(), m_servers.port(portName), tls);
    const QByteArray line = connection.readLine();
    QVERIFY2(line.startsWith(greeting), line.constData());
    connection.close();
}

// Reads an SMTP reply (RFC 5321 section 4.2: "250-..." lines, then "250 ...")
// and returns its last line.
static QByteArray reply(SocketConnection &connection)
{
    QByteArray line = connection.readLine();
    // Index 3 holds '-' on continuation lines, so "250-mail" is skipped and "250 8BITMIME" is
    // returned. A line of three characters or fewer also ends the loop.
    while (line.size() > 3 && line.at(3) == '-')
        line = connection.readLine();
    return line;
}

static void command(SocketConnection &connection, const QByteArray &line, const QByteArray &code)
{
    connection.writeLine(line);
    const QByteArray answer = reply(connection);
    // Only a prefix is compared, so the code "5" accepts any permanent failure.
    if (!answer.startsWith(code))
        throw bf::Error(
            QStringLiteral("%1 -> %2").arg(QString::fromUtf8(line), QString::fromUtf8(answer)));
}

void TestRealServers::smtpDelivers_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("implicit tls") << true;
}

void TestRealServers::smtpDelivers()
{
    QFETCH(bool, tls);
    const TestServers::User user = m_servers.user(QStringLiteral("GRACE"));
    m_servers.clearMailbox(user);
    SocketConnection connection;
    connection.open(tls ? m_servers.hostName() : m_servers.host(),
                    tls ? m_servers.smtpsPort() : m_servers.smtpPort(), tls);
    QVERIFY(reply(connection).startsWith("220 "));
    command(connection, "EHLO client.localhost", "250");
    // No authentication, no relaying, not even to a local user.
    command(connection, "MAIL FROM:<" + user.address().toUtf8() + ">", "250");
    // Before authentication even a local recipient gets 554. RSET then drops the open transaction
    // before AUTH.
    command(connection, "RCPT TO:<" + user.address().toUtf8() + ">", "554");
    command(connection, "RSET", "250");
    // AUTH LOGIN sends the name and then the password as base64 lines; each is answered with 334,
    // and acceptance is 235.
    command(connection, "AUTH LOGIN", "334");
    command(connection, user.name.toUtf8().toBase64(), "334");
    command(connection, user.password.toUtf8().toBase64(), "235");
    command(connection, "MAIL FROM:<" + user.address().toUtf8() + ">", "250");
    command(connection, "RCPT TO:<somebody@example.org>", "5"); // nothing leaves the machine
    command(connection, "RCPT TO:<nobody-here@localhost>", "550");
    command(connection, "RCPT TO:<" + user.address().toUtf8() + ">", "250");
    command(connection, "DATA", "354");
    // The body goes out raw with its closing dot line. Its reply is read separately, because
    // command() would write another line.
    connection.write("Subject: delivered\r\n\r\nHello, Grace.\r\n.\r\n");
    QVERIFY(reply(connection).startsWith("250 "));
    command(connection, "QUIT", "221");
    connection.close();

    // Postfix hands the message to Dovecot's LMTP after it has answered.
    QTRY_COMPARE(m_servers.messageFiles(user).size(), 1);
}

QTEST_GUILESS_MAIN(TestRealServers)
#include "tst_realservers.moc"
