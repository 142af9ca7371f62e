/*
 * Sends mail with SmtpClient through the live Postfix and fetches it back over POP3 from Dovecot,
 * so each check covers the whole path. configure() points a client at the SMTP or SMTPS port with
 * a user's credentials. fetchOnly() waits until a message file appears, then retrieves the newest
 * message by POP3. ParsedMail checks headers, body and attachments. init() clears both users'
 * mailboxes before every case, so each fetch finds that case's mail.
 */
#include "ParsedMail.h"
#include "TestServers.h"
#include "common/Error.h"
#include "protocols/Pop3Client.h"
#include "protocols/SmtpClient.h"
#include "protocols/SocketConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using bf::MailMessage;
using bf::MessagePart;
using bf::SmtpClient;
using bf::SocketConnection;

// The SMTP client against the real Postfix of scripts/test-servers.sh; what
// it delivers is fetched back with our POP3 client from Dovecot and read with
// GMime. This program owns the users ALICE and BOB.
class TestRealSmtp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void twoMessagesOneConnection();
    void refusals_data();
    void refusals();

private:
    // Sets the host, port, TLS flag and credentials; hostName() is used for plain and TLS alike.
    void configure(SmtpClient &smtp, bool tls, const TestServers::User &user) const;
    // Waits for the one message in the user's mailbox and fetches it by POP3.
    QByteArray fetchOnly(const TestServers::User &user, bool tls) const;

    TestServers m_servers;
};

// A fixed linear congruential sequence, taking the top byte of each state. It gives the same bytes
// on every run, so the fetched attachment can be compared byte for byte.
static QByteArray fileBytes(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes += char(x >> 24);
    }
    return bytes;
}

static QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // qFatal ends the whole test program, not just the case.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the attachment fixture");
    return path;
}

void TestRealSmtp::initTestCase()
{
    m_servers = TestServers::fromEnvironment();
    if (!m_servers.available())
        QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
}

void TestRealSmtp::init()
{
    m_servers.trustTestCa();
    m_servers.clearMailbox(m_servers.user(QStringLiteral("ALICE")));
    m_servers.clearMailbox(m_servers.user(QStringLiteral("BOB")));
}

void TestRealSmtp::configure(SmtpClient &smtp, bool tls, const TestServers::User &user) const
{
    smtp.setHost(m_servers.hostName());
    smtp.setPort(tls ? m_servers.smtpsPort() : m_servers.smtpPort());
    smtp.setUseTls(tls);
    smtp.setUserName(user.name);
    smtp.setPassword(user.password);
}

QByteArray TestRealSmtp::fetchOnly(const TestServers::User &user, bool tls) const
{
    // The QTRY macros return from the function that holds them. The lambda takes that plain
    // return, since fetchOnly returns a value, and currentTestFailed() then reports a timeout
    // (20000 ms).
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_servers.messageFiles(user).size() >= 1, 20000); }();
    if (QTest::currentTestFailed())
        return {};
    SocketConnection connection;
    bf::Pop3Client pop(connection);
    pop.connectAndLogin(m_servers.hostName(), tls ? m_servers.pop3sPort() : m_servers.pop3Port(),
                        tls, user.name, user.password);
    // The newest message is the last one. Under load a POP3 session of the
    // previous case may still be settling the mailbox we cleared, so an older
    // message can linger for a moment; it never comes after ours.
    const int count = pop.messageCount();
    // With an empty mailbox nothing is asked; the empty optional below becomes an empty result.
    const auto fetched = count >= 1 ? pop.retrieve(count) : std::nullopt;
    pop.quit();
    // An empty array makes the caller's own checks fail.
    if (!fetched)
        return {};
    // What the POP3 client hands on is the message as stored, dots undone.
    return fetched->text();
}

void TestRealSmtp::roundTrip_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("implicit tls") << true;
}

// A message with attachments, a subject and body beyond ASCII and a blind
// copy goes through Postfix into Dovecot and comes back intact.
void TestRealSmtp::roundTrip()
{
    QFETCH(bool, tls);
    const TestServers::User alice = m_servers.user(QStringLiteral("ALICE"));
    const TestServers::User bob = m_servers.user(QStringLiteral("BOB"));
    QTemporaryDir dir;
    const QByteArray binary = fileBytes(150000);
    const QByteArray text = QStringLiteral("Строка один\r\nLine two\r\n").toUtf8();

    MailMessage m;
    m.from = {QStringLiteral("Алиса Ливанова"), alice.address()};
    m.subject = QStringLiteral("Отчёт за квартал: 会议通知 und Grüße");
    m.to = {{QStringLiteral("Bob"), bob.address()}};
    // A blind copy goes to the sender herself: she must receive the mail, yet no copy may show a
    // Bcc header.
    m.bcc = {{QString(), alice.address()}};
    // The lone "." and the line starting with a dot test dot-stuffing both ways. The empty line,
    // the long line (repeated 8 times, trailing blank trimmed) and the "-- " line with its
    // trailing blank must all come back unchanged.
    m.body = {QStringLiteral("Здравствуйте, Боб!"),
              QStringLiteral("."),
              QStringLiteral(".Точка в начале строки"),
              QString(),
              QStringLiteral("Длинная строка без переносов ").repeated(8).trimmed(),
              QStringLiteral("-- "),
              QStringLiteral("Алиса")};
    // The text part comes first. Then come three attachments: binary data, a file name beyond
    // ASCII, and an empty file.
    m.parts = {MessagePart::textPart(),
               MessagePart::attachment(writeFile(dir, QStringLiteral("data.bin"), binary)),
               MessagePart::attachment(writeFile(dir, QStringLiteral("Отчёт №1.txt"), text)),
               MessagePart::attachment(writeFile(dir, QStringLiteral("empty"), QByteArray()))};

    SocketConnection connection;
    SmtpClient smtp(connection);
    configure(smtp, tls, alice);
    smtp.connectToServer();
    // SmtpClient authenticates only when LOGIN is offered, as the ehloVariants rows of the unit
    // test show.
    QVERIFY(smtp.authSchemes().contains(QStringLiteral("LOGIN")));
    smtp.send(m);
    QVERIFY(smtp.isAuthenticated());
    smtp.disconnectFromServer();

    // Bob receives the mail through To, and Alice through the blind copy; both copies must be the
    // same.
    for (const TestServers::User &user : {bob, alice}) {
        const QByteArray fetched = fetchOnly(user, tls);
        QVERIFY(!fetched.isEmpty());
        ParsedMail parsed(fetched);
        QVERIFY(parsed.isValid());
        QCOMPARE(parsed.subject(), m.subject);
        QCOMPARE(parsed.from().size(), 1);
        QCOMPARE(parsed.from().at(0).name, m.from.name);
        QCOMPARE(parsed.from().at(0).address, alice.address());
        QCOMPARE(parsed.to().size(), 1);
        QCOMPARE(parsed.to().at(0).address, bob.address());
        QVERIFY(parsed.header("Bcc").isEmpty());
        // Checked on the raw bytes as well, in case the parser hides a header.
        QVERIFY(!fetched.contains("\nBcc:"));
        QCOMPARE(parsed.header("X-Mailer"), QStringLiteral("Brightfern MailClient v.2"));
        QString body = parsed.text();
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Line ends are normalised to LF. The expected body is the lines joined, plus a final
        // newline.
        QCOMPARE(body, m.body.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        const auto attachments = parsed.attachments();
        // The text part is the body, not an attachment, so three remain.
        QCOMPARE(attachments.size(), 3);
        QCOMPARE(attachments.at(0).fileName, QStringLiteral("data.bin"));
        QCOMPARE(attachments.at(0).bytes, binary);
        QCOMPARE(attachments.at(1).fileName, QStringLiteral("Отчёт №1.txt"));
        QCOMPARE(attachments.at(1).bytes, text);
        QCOMPARE(attachments.at(2).fileName, QStringLiteral("empty"));
        QCOMPARE(attachments.at(2).bytes, QByteArray());
    }
}

// The second message on a connection starts with RSET and needs no second
// log-in; the server takes both.
void TestRealSmtp::twoMessagesOneConnection()
{
    const TestServers::User alice = m_servers.user(QStringLiteral("ALICE"));
    const TestServers::User bob = m_servers.user(QStringLiteral("BOB"));
    SocketConnection connection;
    SmtpClient smtp(connection);
    // The mail is sent over TLS but fetched back over plain POP3, since fetchOnly gets false.
    configure(smtp, true, bob);
    smtp.connectToServer();
    MailMessage m;
    m.from.address = bob.address();
    m.to = {{QString(), alice.address()}};
    m.subject = QStringLiteral("First");
    m.body = {QStringLiteral("one")};
    smtp.send(m);
    m.subject = QStringLiteral("Second");
    // The second mail reuses the message with a new subject and recipient; each mailbox must then
    // hold one message.
    m.to = {{QString(), bob.address()}};
    smtp.send(m);
    smtp.disconnectFromServer();
    QCOMPARE(ParsedMail(fetchOnly(alice, false)).subject(), QStringLiteral("First"));
    QCOMPARE(ParsedMail(fetchOnly(bob, false)).subject(), QStringLiteral("Second"));
}

void TestRealSmtp::refusals_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("error");
    // An empty password keeps Alice's right one from configure(). The error column is a substring,
    // matched without regard to case.
    QTest::newRow("wrong password") << QStringLiteral("wrong") << QStringLiteral("bob@localhost")
                                    << QStringLiteral("authentication failed");
    QTest::newRow("outside address") << QString() << QStringLiteral("someone@example.com")
                                     << QStringLiteral("<someone@example.com>");
    QTest::newRow("unknown local user")
        << QString() << QStringLiteral("nobody-here@localhost") << QStringLiteral("User unknown");
}

// Refusals carry Postfix's own text, and the connection goes on to send
// the next message once the password is right.
void TestRealSmtp::refusals()
{
    QFETCH(QString, password);
    QFETCH(QString, recipient);
    QFETCH(QString, error);
    const TestServers::User alice = m_servers.user(QStringLiteral("ALICE"));
    const TestServers::User bob = m_servers.user(QStringLiteral("BOB"));
    SocketConnection connection;
    SmtpClient smtp(connection);
    configure(smtp, false, alice);
    if (!password.isEmpty())
        smtp.setPassword(password);
    smtp.connectToServer();
    MailMessage m;
    m.from.address = alice.address();
    m.to = {{QString(), recipient}};
    m.subject = QStringLiteral("Refused");
    m.body = {QStringLiteral("x")};
    try {
        smtp.send(m);
        QFAIL("sent");
    } catch (const bf::Error &e) {
        QVERIFY2(e.message().contains(error, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // The same client goes on: after a failed AUTH it must log in again, and after a refused
    // recipient it stays logged in.
    smtp.setPassword(alice.password);
    m.to = {{QString(), bob.address()}};
    m.subject = QStringLiteral("Accepted");
    smtp.send(m);
    smtp.disconnectFromServer();
    QCOMPARE(ParsedMail(fetchOnly(bob, false)).subject(), QStringLiteral("Accepted"));
}

QTEST_GUILESS_MAIN(TestRealSmtp)
#include "tst_realsmtp.moc"
