/*
 * Tests the send subcommand of the program named by BF_TOOL. Each test uses writeAccount() to
 * write account 1 into MailClient.ini in one temporary folder shared by the whole test case. It
 * then runs the tool through run(), with the body on standard input, and checks the exit code,
 * standard output and standard error. init() deletes the settings file before each test and data
 * row, and delivered() also deletes bfMail.mdb so the copy filed in Sent is message 1. The
 * refusals and the missing-password case need no mail server; the deliveries and the
 * authentication error use TestServers and skip when it reports the servers unavailable.
 */
#include "ParsedMail.h"
#include "TestServers.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// bfmail-tool send: option and account errors without a server, and real
// deliveries through the test Postfix. This program owns the users HEIDI
// (sender) and IVAN (recipient).
class TstSend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void refused_data();
    void refused();
    void delivered_data();
    void delivered();
    void serverErrorIsPrinted();
    void noStoredPassword();

private:
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &args, const QByteArray &input = QByteArray());
    // Writes account 1 of a settings file in the program folder.
    void writeAccount(const QString &realName, const QString &email, const QString &user,
                      const QString &password, const QString &incoming, const QString &outgoing,
                      const QString &port, bool ssl);

    // Path of the tool, read once in initTestCase; every run() starts it.
    QString m_tool;
    TestServers m_servers;
    // One folder for all tests; files in it outlive a test unless removed.
    QTemporaryDir m_dir;
};

void TstSend::initTestCase()
{
    m_tool = qEnvironmentVariable("BF_TOOL");
    QVERIFY2(!m_tool.isEmpty(), "BF_TOOL is not set");
    // Tests that need the servers check available() themselves and skip, so the refusals still run
    // without them.
    m_servers = TestServers::fromEnvironment();
}

void TstSend::init()
{
    // Each row starts without an account; rows that want one write it again, and the "no settings
    // file" row relies on its absence.
    QFile::remove(m_dir.filePath(QStringLiteral("MailClient.ini")));
}

TstSend::Run TstSend::run(const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.start(m_tool, QStringList{QStringLiteral("send")} + args);
    Run result;
    if (!process.waitForStarted())
        return result;
    process.write(input);
    process.closeWriteChannel();
    // A crash, a timeout or a start failure leaves exitCode at -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void TstSend::writeAccount(const QString &realName, const QString &email, const QString &user,
                           const QString &password, const QString &incoming,
                           const QString &outgoing, const QString &port, bool ssl)
{
    bf::Settings settings(m_dir.filePath(QStringLiteral("MailClient.ini")));
    // One account, in section "1", so ACCOUNT "1" finds it and "2" does not.
    settings.writeInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 1);
    const QString n = QStringLiteral("1");
    settings.writeString(n, QStringLiteral("RealN"), realName);
    settings.writeString(n, QStringLiteral("EM"), email);
    settings.writeString(n, QStringLiteral("UserNa"), user);
    settings.writeString(n, QStringLiteral("PW"), password);
    settings.writeString(n, QStringLiteral("IS"), incoming);
    settings.writeString(n, QStringLiteral("OS"), outgoing);
    // The incoming port is fixed at 110 and the account is POP; only the outgoing port comes from
    // the caller.
    settings.writeString(n, QStringLiteral("IP"), QStringLiteral("110"));
    settings.writeString(n, QStringLiteral("OP"), port);
    settings.writeBool(n, QStringLiteral("IsPop"), true);
    settings.writeBool(n, QStringLiteral("IsSSL"), ssl);
}

// The scrambled form of a password: twice each byte's code, then "*".
static QString scrambled(const QString &password)
{
    QString text;
    // Worked example: "pw" is bytes 112 and 119, giving "224*238*". The uchar cast keeps UTF-8
    // bytes above 127 positive, so they give 256 to 510.
    for (char c : password.toUtf8())
        text += QString::number(2 * int(uchar(c))) + QLatin1Char('*');
    return text;
}

void TstSend::refused_data()
{
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const QString dir = m_dir.path();
    const QString to = QStringLiteral("--to");
    const QString subject = QStringLiteral("--subject");
    const QString bob = QStringLiteral("bob@localhost");
    const QString hi = QStringLiteral("Hi");
    // Several rows repeat the same arguments but check different parts of standard error, such as
    // the usage line and the named reason.
    QTest::newRow("no subject") << true << QStringList{dir, QStringLiteral("1"), to, bob} << 2
                                << QStringLiteral("usage: bfmail-tool send DIR ACCOUNT");
    QTest::newRow("no subject, said so")
        << true << QStringList{dir, QStringLiteral("1"), to, bob} << 2
        << QStringLiteral("bfmail-tool send: the option --subject is missing.");
    QTest::newRow("unknown option, named")
        << true
        << QStringList{dir, QStringLiteral("1"), to, bob, subject, hi, QStringLiteral("--x"), hi}
        << 2 << QStringLiteral("Unknown option 'x'.");
    QTest::newRow("unknown option")
        << true
        << QStringList{dir, QStringLiteral("1"), to, bob, subject, hi, QStringLiteral("--x"), hi}
        << 2 << QStringLiteral("usage: bfmail-tool send");
    QTest::newRow("option without value")
        << true << QStringList{dir, QStringLiteral("1"), to, bob, subject} << 2
        << QStringLiteral("usage: bfmail-tool send");
    // A non-numeric ACCOUNT is a usage error with exit 2, while a number with no account behind it
    // exits with 1.
    QTest::newRow("account not a number")
        << true << QStringList{dir, QStringLiteral("one"), to, bob, subject, hi} << 2
        << QStringLiteral("usage: bfmail-tool send");
    // withAccount is false, so init() has left no settings file at all.
    QTest::newRow("no settings file")
        << false << QStringList{dir, QStringLiteral("1"), to, bob, subject, hi} << 1
        << QStringLiteral("There is no settings file");
    QTest::newRow("no such account")
        << true << QStringList{dir, QStringLiteral("2"), to, bob, subject, hi} << 1
        << QStringLiteral("There is no account 2.");
    // A subject of blanks only counts as empty.
    QTest::newRow("blank subject")
        << true << QStringList{dir, QStringLiteral("1"), to, bob, subject, QStringLiteral("  ")}
        << 1 << QStringLiteral("The From, To and Subject fields has to be filled in!");
    QTest::newRow("outside address")
        << true
        << QStringList{dir, QStringLiteral("1"), to, QStringLiteral("Bob <bob>@localhost"), subject,
                       hi}
        << 1 << QStringLiteral("@ Outside address");
    QTest::newRow("missing attachment")
        << true
        << QStringList{dir,
                       QStringLiteral("1"),
                       to,
                       bob,
                       subject,
                       hi,
                       QStringLiteral("--attach"),
                       m_dir.filePath(QStringLiteral("missing.pdf"))}
        << 1
        << QStringLiteral("Cannot open file \"") + m_dir.filePath(QStringLiteral("missing.pdf"));
    // Port 1 on loopback: nothing listens there.
    QTest::newRow("connection refused")
        << true << QStringList{dir, QStringLiteral("1"), to, bob, subject, hi} << 1
        << QStringLiteral("Could not connect to 127.0.0.1 (port 1)");
}

// Every refusal gives a message on standard error and a non-zero exit;
// nothing is written to standard output.
void TstSend::refused()
{
    QFETCH(bool, withAccount);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    if (withAccount)
        writeAccount(QStringLiteral("Heidi"), QStringLiteral("heidi@localhost"),
                     QStringLiteral("heidi"), scrambled(QStringLiteral("pw")),
                     QStringLiteral("127.0.0.1"), QString(), QStringLiteral("1"), false);
    // Every row sends the same body on standard input.
    const Run r = run(args, "body\n");
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(!r.err.isEmpty());
    // The full standard error is shown when the expected text is missing.
    QVERIFY2(QString::fromUtf8(r.err).contains(error), r.err.constData());
}

void TstSend::delivered_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("scramble");
    QTest::addColumn<bool>("outgoingBlank");
    QTest::addColumn<bool>("copy");
    // The first row uses TLS on the SMTPS port, a scrambled password and a filed copy. The second
    // uses the plain SMTP port, the password as written, a blank outgoing host so the incoming
    // host is used, and --no-copy.
    QTest::newRow("tls, scrambled password") << true << true << false << true;
    QTest::newRow("plain, hand-written password, incoming host, no copy")
        << false << false << true << false;
}

// The message arrives as "Send now" builds it: From from the account's label,
// the body from standard input, the attachments, Cc and Bcc recipients.
void TstSend::delivered()
{
    if (!m_servers.available())
        QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
    QFETCH(bool, tls);
    QFETCH(bool, scramble);
    QFETCH(bool, outgoingBlank);
    QFETCH(bool, copy);
    m_servers.trustTestCa();
    // Deleting the store makes the Sent copy message 1, the number the output and the query
    // expect.
    QFile::remove(m_dir.filePath(QStringLiteral("bfMail.mdb")));
    const TestServers::User heidi = m_servers.user(QStringLiteral("HEIDI"));
    const TestServers::User ivan = m_servers.user(QStringLiteral("IVAN"));
    // Both maildirs are emptied so that each receives exactly one file, as the loop below
    // requires.
    m_servers.clearMailbox(heidi);
    m_servers.clearMailbox(ivan);
    const QString host = m_servers.hostName();
    // The label has a non-ASCII letter, which must come back in the delivered From as "Heidi
    // Ötzi".
    writeAccount(QStringLiteral("Heidi Ötzi"), heidi.address(), heidi.name,
                 scramble ? scrambled(heidi.password) : heidi.password, host,
                 outgoingBlank ? QStringLiteral("  ") : host,
                 QString::number(tls ? m_servers.smtpsPort() : m_servers.smtpPort()), tls);
    // The length 16 is given because the bytes start with a NUL, which would end a length taken
    // from the string; the data also holds 0xff.
    const QByteArray attachment("\x00\x01\x02 attachment \xff", 16);
    const QString path = m_dir.filePath(QStringLiteral("Anhang ä.bin"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(attachment);
    }
    // Heidi sends to Ivan with a Bcc to herself, so both maildirs get the message while neither
    // may show a Bcc header.
    QStringList args{m_dir.path(), QStringLiteral("1"), QStringLiteral("--to"), ivan.address(),
                     QStringLiteral("--subject"), QStringLiteral("Grüße aus Köln"),
                     QStringLiteral("--bcc"), heidi.address(), QStringLiteral("--attach"), path};
    if (!copy)
        args.append(QStringLiteral("--no-copy"));
    // The body holds a line with a single dot, which must arrive unchanged.
    const Run r = run(args, QStringLiteral("Hallo Ivan,\n.\nschöne Grüße\n").toUtf8());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The copy in Sent, as the composer files it: the account's label as the
    // From text, the raw Bcc line, the full path of the attachment.
    QCOMPARE(r.out, copy ? QByteArray("Message sent.\nCopy filed in Sent as message 1.\n")
                         : QByteArray("Message sent.\n"));
    {
        bf::TDataForm data(m_dir.path());
        bf::Statement st(data.database(),
                         QStringLiteral("SELECT Hdrs, Msg, HasAttc FROM SentMBX WHERE ID = 1"));
        // With --no-copy the Sent query finds no row.
        QCOMPARE(st.step(), copy);
        if (copy) {
            QVERIFY2(st.text(0).startsWith(QStringLiteral("Bcc: ") + heidi.address() +
                                           QStringLiteral("\r\nFrom: Heidi Ötzi <") +
                                           heidi.address() + QStringLiteral(">\r\n")),
                     qPrintable(st.text(0)));
            // In Sent the LF line ends become CRLF and the final line end is dropped.
            QCOMPARE(st.text(1), QStringLiteral("Hallo Ivan,\r\n.\r\nschöne Grüße"));
            QCOMPARE(st.integer(2), 1);
            // The attachment list holds the full path followed by CRLF.
            QCOMPARE(bf::MessageRecord::attachmentList(data, QStringLiteral("Sent"), 1),
                     path + QStringLiteral("\r\n"));
        }
    }
    for (const TestServers::User &user : {ivan, heidi}) {
        // The maildir is polled for up to 20 seconds, since the message is not there yet when the
        // tool exits.
        QTRY_COMPARE_WITH_TIMEOUT(m_servers.messageFiles(user).size(), 1, 20000);
        const QString name = m_servers.messageFiles(user).first();
        QFile file(user.maildir + QStringLiteral("/new/") + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray text = file.readAll();
        ParsedMail parsed(text);
        QCOMPARE(parsed.subject(), QStringLiteral("Grüße aus Köln"));
        QCOMPARE(parsed.from().size(), 1);
        QCOMPARE(parsed.from().at(0).name, QStringLiteral("Heidi Ötzi"));
        QCOMPARE(parsed.from().at(0).address, heidi.address());
        // The Bcc line stays in the Sent copy but must not reach either recipient.
        QVERIFY(!text.contains("\nBcc:"));
        QString body = parsed.text();
        // Line ends are made LF before comparing; unlike the Sent copy, the delivered body keeps
        // its final line end.
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(body, QStringLiteral("Hallo Ivan,\n.\nschöne Grüße\n"));
        const auto attachments = parsed.attachments();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.at(0).fileName, QStringLiteral("Anhang ä.bin"));
        // The binary bytes and the non-ASCII file name come back unchanged.
        QCOMPARE(attachments.at(0).bytes, attachment);
    }
}

void TstSend::serverErrorIsPrinted()
{
    if (!m_servers.available())
        QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
    m_servers.trustTestCa();
    const TestServers::User heidi = m_servers.user(QStringLiteral("HEIDI"));
    // A wrong password, scrambled, with no incoming host and the real server as outgoing host.
    writeAccount(QString(), heidi.address(), heidi.name, scrambled(QStringLiteral("wrong")),
                 QString(), m_servers.hostName(), QString::number(m_servers.smtpPort()), false);
    const Run r = run({m_dir.path(), QStringLiteral("1"), QStringLiteral("--to"),
                       m_servers.user(QStringLiteral("IVAN")).address(),
                       QStringLiteral("--subject"), QStringLiteral("x")},
                      "x\n");
    QCOMPARE(r.exitCode, 1);
    // The server's refusal reaches standard error with exit code 1.
    QVERIFY2(r.err.contains("authentication failed"), r.err.constData());
}

// The tool cannot show the password prompt, so an account that keeps no
// password is refused with a message, before any connection.
void TstSend::noStoredPassword()
{
    // A password of blanks counts as none. Port 1 on loopback has no listener, so a connection
    // attempt would give a different message, which the exact comparison of standard error would
    // catch.
    writeAccount(QStringLiteral("Heidi"), QStringLiteral("heidi@localhost"),
                 QStringLiteral("heidi"), QStringLiteral("  "), QStringLiteral("127.0.0.1"),
                 QString(), QStringLiteral("1"), false);
    const Run r =
        run({m_dir.path(), QStringLiteral("1"), QStringLiteral("--to"),
             QStringLiteral("bob@localhost"), QStringLiteral("--subject"), QStringLiteral("x")},
            "x\n");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err,
             QByteArray("Account 1 keeps no password, and bfmail-tool cannot ask for one.\n"));
}

QTEST_GUILESS_MAIN(TstSend)
#include "tst_send.moc"
