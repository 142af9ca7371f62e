/*
 * Tests SmtpClient offline against SmtpScriptConnection, which holds an ordered script of server
 * lines and the client lines each must be answered with. greeting(), login() and transaction()
 * build the usual parts of that script, and VERIFY_SCRIPT checks afterwards that every line
 * matched and the whole script was used up. The cases pin the exact wire dialogue, how the AUTH
 * list is read from EHLO, the HELO fallback, reuse of a connection, and how failures are reported.
 * Several of them also check the scripted connection's record of opens, closes and written lines.
 */
#include "SmtpScriptConnection.h"
#include "protocols/SmtpClient.h"

#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using bf::AddressItem;
using bf::MailMessage;
using bf::SmtpClient;

namespace
{

// The body has a lone "." and a line starting with dots, to exercise dot-stuffing.
MailMessage lunchMessage()
{
    MailMessage m;
    m.from = {QStringLiteral("Ann Smith"), QStringLiteral("ann@example.com")};
    m.subject = QStringLiteral("Lunch");
    m.to = {{QString(), QStringLiteral("bob@example.com")}};
    m.date = QDateTime(QDate(2009, 3, 3), QTime(14, 5, 9), Qt::UTC);
    m.body = {QStringLiteral("Hello Bob,"), QStringLiteral("."), QStringLiteral("...and more")};
    return m;
}

// The DATA lines of lunchMessage(), as they must appear on the wire.
QByteArray lunchData(const QByteArray &extraHeader = QByteArray())
{
    // Header order is From, Subject, To, then any extra header, Date and the fixed X- lines.
    // Dot-stuffing adds one dot to each line that starts with a dot: "." becomes ".." and "...and
    // more" becomes "....and more". The Date shows +0000 because initTestCase() forces UTC.
    return "From: \"Ann Smith\" <ann@example.com>\r\n"
           "Subject: Lunch\r\n"
           "To: bob@example.com\r\n" +
           extraHeader +
           "Date: Tue, 3 Mar 2009 14:05:09 +0000\r\n"
           "X-Priority: 3\r\n"
           "X-Library: Indy 9.00.10\r\n"
           "X-Mailer: Brightfern MailClient v.2\r\n"
           "\r\n"
           "Hello Bob,\r\n"
           "..\r\n"
           "....and more\r\n";
}

// The client must answer the 220 greeting with EHLO and the local host name set in client().
void greeting(SmtpScriptConnection &c, const QList<QByteArray> &ehloReply)
{
    c.server("220 mail.example.com ESMTP").client("EHLO client.example.com");
    for (const QByteArray &line : ehloReply)
        c.server(line);
}

void login(SmtpScriptConnection &c)
{
    // Name and password each go out as base64 after a 334 prompt.
    c.client("AUTH LOGIN")
        .server("334 VXNlcm5hbWU6")
        .client("YW5u") // "ann"
        .server("334 UGFzc3dvcmQ6")
        .client("c8O8w59l") // "süße"
        .server("235 2.7.0 Authentication successful");
}

void transaction(SmtpScriptConnection &c, bool withLogin)
{
    // Every transaction starts with RSET, the first one included, and comes before any log-in.
    c.client("RSET").server("250 2.0.0 Ok");
    if (withLogin)
        login(c);
    // After the DATA block the client sends a lone "." and waits for the queued reply.
    c.client("MAIL FROM:<ann@example.com>")
        .server("250 2.1.0 Ok")
        .client("RCPT TO:<bob@example.com>")
        .server("250 2.1.5 Ok")
        .client("DATA")
        .server("354 End data with <CR><LF>.<CR><LF>")
        .clientBlock(lunchData())
        .client(".")
        .server("250 2.0.0 Ok: queued as 4711");
}

} // namespace

// An empty failure() means every client line matched its script step; finished() means no step is
// left over. The do-while(false) makes the macro act as a single statement.
#define VERIFY_SCRIPT(c)                                                                           \
    do {                                                                                           \
        QVERIFY2((c).failure().isEmpty(), qPrintable((c).failure()));                              \
        QVERIFY2((c).finished(),                                                                   \
                 qPrintable(QStringLiteral("script left at: ") + (c).remaining()));                \
    } while (false)

class TstSmtpClient : public QObject
{
    Q_OBJECT

    SmtpClient client(SmtpScriptConnection &c)
    {
        // Port 587 and the local host name end up in opened() and in the EHLO/HELO line. The
        // password is not ASCII, so its base64 covers its UTF-8 bytes.
        SmtpClient smtp(c);
        smtp.setHost(QStringLiteral("mail.example.com"));
        smtp.setPort(587);
        smtp.setUserName(QStringLiteral("ann"));
        smtp.setPassword(QStringLiteral("süße"));
        smtp.setLocalHostName(QStringLiteral("client.example.com"));
        return smtp;
    }

private slots:
    void initTestCase()
    {
        // Setting TZ and calling tzset() fixes local time to UTC, so the Date header does not
        // depend on the machine.
        qputenv("TZ", "UTC0");
        tzset();
    }

    // The whole dialogue of one message to To, Cc and Bcc recipients, then
    // QUIT without waiting for its reply.
    void exactExchange()
    {
        SmtpScriptConnection c;
        greeting(
            c, {"250-mail.example.com", "250-PIPELINING", "250-AUTH PLAIN LOGIN", "250 8BITMIME"});
        c.client("RSET").server("250 2.0.0 Ok");
        login(c);
        // A 251 reply counts as success. The five RCPT commands come in order: To, both Cc and
        // both Bcc.
        c.client("MAIL FROM:<ann@example.com>")
            .server("250 2.1.0 Ok")
            .client("RCPT TO:<bob@example.com>")
            .server("250 2.1.5 Ok")
            .client("RCPT TO:<cy@example.com>")
            .server("251 2.1.5 User not local; will forward")
            .client("RCPT TO:<dan@example.com>")
            .server("250 2.1.5 Ok")
            .client("RCPT TO:<eve@example.com>")
            .server("250 2.1.5 Ok")
            .client("RCPT TO:<fay@example.com>")
            .server("250 2.1.5 Ok")
            .client("DATA")
            .server("354 End data with <CR><LF>.<CR><LF>")
            .clientBlock(lunchData("Cc: \"Cy\" <cy@example.com>, dan@example.com\r\n"))
            .client(".")
            .server("250 2.0.0 Ok: queued as 4711")
            .client("QUIT");

        SmtpClient smtp = client(c);
        smtp.connectToServer();
        QCOMPARE(c.opened(), QStringList{QStringLiteral("mail.example.com:587")});
        // Schemes keep the order of the AUTH line.
        QCOMPARE(smtp.authSchemes(),
                 (QStringList{QStringLiteral("PLAIN"), QStringLiteral("LOGIN")}));
        MailMessage m = lunchMessage();
        m.cc = {{QStringLiteral("Cy"), QStringLiteral("cy@example.com")},
                {QString(), QStringLiteral("dan@example.com")}};
        m.bcc = {{QString(), QStringLiteral("eve@example.com")},
                 {QString(), QStringLiteral("fay@example.com")}};
        // Neither this raw Bcc line nor the bcc list may reach DATA: the expected block carries
        // only the extra Cc line.
        m.rawHeaderLines = {QStringLiteral("Bcc: eve@example.com, fay@example.com")};
        smtp.send(m);
        QVERIFY(smtp.isAuthenticated());
        // QUIT is written, but no reply is scripted, so the client must not read one.
        smtp.disconnectFromServer();
        VERIFY_SCRIPT(c);
        QVERIFY(!smtp.isConnected());
        // Disconnecting clears the authenticated state too.
        QVERIFY(!smtp.isAuthenticated());
    }

    void ehloVariants_data()
    {
        QTest::addColumn<QList<QByteArray>>("reply");
        QTest::addColumn<QStringList>("schemes");
        QTest::addColumn<bool>("login");
        // The rows cover: the "AUTH=" form, both forms merged without duplicates, lower case
        // turned to upper case, a list without LOGIN, no AUTH at all, and AUTHORITY, which must
        // not count as the AUTH keyword.
        QTest::newRow("auth= form")
            << QList<QByteArray>{"250-mail", "250-AUTH=LOGIN", "250 SIZE 100"}
            << QStringList{QStringLiteral("LOGIN")} << true;
        QTest::newRow("both forms, no duplicates")
            << QList<QByteArray>{"250-mail", "250-AUTH LOGIN PLAIN", "250 AUTH=LOGIN PLAIN"}
            << QStringList{QStringLiteral("LOGIN"), QStringLiteral("PLAIN")} << true;
        QTest::newRow("lower case") << QList<QByteArray>{"250-mail", "250 auth login"}
                                    << QStringList{QStringLiteral("LOGIN")} << true;
        QTest::newRow("no login") << QList<QByteArray>{"250-mail", "250 AUTH PLAIN CRAM-MD5"}
                                  << QStringList{QStringLiteral("PLAIN"),
                                                 QStringLiteral("CRAM-MD5")}
                                  << false;
        QTest::newRow("no auth") << QList<QByteArray>{"250 mail"} << QStringList{} << false;
        QTest::newRow("authority is no auth")
            << QList<QByteArray>{"250-mail", "250 AUTHORITY LOGIN"} << QStringList{} << false;
    }

    void ehloVariants()
    {
        QFETCH(QList<QByteArray>, reply);
        QFETCH(QStringList, schemes);
        QFETCH(bool, login);
        SmtpScriptConnection c;
        greeting(c, reply);
        // The login flag decides whether the script expects AUTH LOGIN after RSET.
        transaction(c, login);
        SmtpClient smtp = client(c);
        smtp.connectToServer();
        QCOMPARE(smtp.authSchemes(), schemes);
        smtp.send(lunchMessage());
        VERIFY_SCRIPT(c);
        QCOMPARE(smtp.isAuthenticated(), login);
    }

    // A server that refuses EHLO gets HELO and no authentication attempt.
    void heloFallback()
    {
        SmtpScriptConnection c;
        // A 502 reply to EHLO makes the client retry with HELO.
        c.server("220 old.example.com")
            .client("EHLO client.example.com")
            .server("502 5.5.2 Error: command not recognized")
            .client("HELO client.example.com")
            .server("250 old.example.com");
        transaction(c, false);
        SmtpClient smtp = client(c);
        smtp.connectToServer();
        QVERIFY(smtp.authSchemes().isEmpty());
        smtp.send(lunchMessage());
        VERIFY_SCRIPT(c);
        QVERIFY(!smtp.isAuthenticated());
    }

    // A second message on the same connection starts with RSET and does not
    // authenticate again; after a reconnect it does.
    void secondMessageAndReconnect()
    {
        SmtpScriptConnection c;
        greeting(c, {"250-mail", "250 AUTH LOGIN"});
        // The script covers the first message with log-in, the second without, QUIT, then a new
        // greeting and a log-in after the reconnect.
        transaction(c, true);
        transaction(c, false);
        c.client("QUIT");
        greeting(c, {"250-mail", "250 AUTH LOGIN"});
        transaction(c, true);
        SmtpClient smtp = client(c);
        smtp.connectToServer();
        smtp.send(lunchMessage());
        smtp.send(lunchMessage());
        smtp.disconnectFromServer();
        smtp.connectToServer();
        smtp.send(lunchMessage());
        VERIFY_SCRIPT(c);
        QCOMPARE(c.opened().size(), 2);
    }

    void connectFailures_data()
    {
        QTest::addColumn<QList<QByteArray>>("script"); // alternating S and C lines, S first
        QTest::addColumn<QString>("error");
        // The expected error is the reply text without its code. A greeting with no code is quoted
        // instead.
        QTest::newRow("greeting refused")
            << QList<QByteArray>{"554 5.3.2 mail.example.com Service not available"}
            << QStringLiteral("5.3.2 mail.example.com Service not available");
        QTest::newRow("helo refused")
            << QList<QByteArray>{"220 mail", "EHLO client.example.com", "500 no",
                                 "HELO client.example.com", "501 5.5.4 Syntax: HELO hostname"}
            << QStringLiteral("5.5.4 Syntax: HELO hostname");
        QTest::newRow("garbage greeting") << QList<QByteArray>{"hello there"}
                                          << QStringLiteral("Invalid SMTP reply: \"hello there\"");
    }

    // Errors while greeting close the connection before they are reported.
    void connectFailures()
    {
        QFETCH(QList<QByteArray>, script);
        QFETCH(QString, error);
        SmtpScriptConnection c;
        for (qsizetype i = 0; i < script.size(); ++i)
            i % 2 == 0 ? c.server(script.at(i)) : c.client(script.at(i));
        SmtpClient smtp = client(c);
        try {
            smtp.connectToServer();
            QFAIL("connected");
        } catch (const bf::Error &e) {
            QCOMPARE(e.message(), error);
        }
        VERIFY_SCRIPT(c);
        QVERIFY(!smtp.isConnected());
        // Exactly one close must happen, before the error is thrown.
        QCOMPARE(c.closeCount(), 1);
    }

    void openFailure()
    {
        SmtpScriptConnection c;
        c.refuseOpen(QStringLiteral("Connection refused."));
        SmtpClient smtp = client(c);
        smtp.setUseTls(true);
        QVERIFY_THROWS_EXCEPTION(bf::Error, smtp.connectToServer());
        // The open is recorded with its "tls" suffix even though it is refused.
        QCOMPARE(c.opened(), QStringList{QStringLiteral("mail.example.com:587 tls")});
    }

    void sendFailures_data()
    {
        QTest::addColumn<QByteArray>("failingCommand");
        QTest::addColumn<QList<QByteArray>>("reply");
        QTest::addColumn<QString>("error");
        // failingCommand is the client line that receives the failing reply; "." stands for the
        // end of DATA.
        QTest::newRow("password refused")
            << QByteArray("c8O8w59l") << QList<QByteArray>{"535 5.7.8 Error: authentication failed"}
            << QStringLiteral("5.7.8 Error: authentication failed");
        QTest::newRow("sender refused")
            << QByteArray("MAIL FROM:<ann@example.com>")
            << QList<QByteArray>{"553 5.7.1 <ann@example.com>: Sender address rejected"}
            << QStringLiteral("5.7.1 <ann@example.com>: Sender address rejected");
        QTest::newRow("recipient refused, multi-line")
            << QByteArray("RCPT TO:<bob@example.com>")
            << QList<QByteArray>{"550-5.1.1 <bob@example.com>: Recipient address rejected:",
                                 "550 5.1.1 User unknown"}
            << QStringLiteral(
                   "5.1.1 <bob@example.com>: Recipient address rejected:\n5.1.1 User unknown");
        QTest::newRow("data refused")
            << QByteArray("DATA") << QList<QByteArray>{"554 5.5.1 Error: no valid recipients"}
            << QStringLiteral("5.5.1 Error: no valid recipients");
        QTest::newRow("message refused")
            << QByteArray(".") << QList<QByteArray>{"552 5.3.4 Message too big"}
            << QStringLiteral("5.3.4 Message too big");
    }

    // The first unexpected reply ends the transaction with the server's text.
    void sendFailures()
    {
        QFETCH(QByteArray, failingCommand);
        QFETCH(QList<QByteArray>, reply);
        QFETCH(QString, error);
        // The successful dialogue up to the failing command, then the
        // failing reply.
        SmtpScriptConnection c;
        greeting(c, {"250-mail", "250 AUTH LOGIN"});
        const QList<QPair<char, QByteArray>> steps = {
            {'C', "RSET"},
            {'S', "250 Ok"},
            {'C', "AUTH LOGIN"},
            {'S', "334 VXNlcm5hbWU6"},
            {'C', "YW5u"},
            {'S', "334 UGFzc3dvcmQ6"},
            {'C', "c8O8w59l"},
            {'S', "235 Ok"},
            {'C', "MAIL FROM:<ann@example.com>"},
            {'S', "250 Ok"},
            {'C', "RCPT TO:<bob@example.com>"},
            {'S', "250 Ok"},
            {'C', "DATA"},
            {'S', "354 Go ahead"},
        };
        // Client lines are added until the failing one, which then gets the failing reply, and the
        // loop stops. For example, with "DATA" the script ends DATA, 554.
        for (const auto &[who, line] : steps) {
            if (who == 'C')
                c.client(line);
            if (who == 'C' && line == failingCommand) {
                for (const QByteArray &r : reply)
                    c.server(r);
                break;
            }
            if (who == 'S')
                c.server(line);
        }
        // "." is not among the steps, so the loop runs through 354. The data block, the dot and
        // the failing reply are added here.
        if (failingCommand == ".") {
            c.clientBlock(lunchData()).client(".");
            for (const QByteArray &r : reply)
                c.server(r);
        }
        SmtpClient smtp = client(c);
        smtp.connectToServer();
        try {
            smtp.send(lunchMessage());
            QFAIL("sent");
        } catch (const bf::Error &e) {
            QCOMPARE(e.message(), error);
        }
        VERIFY_SCRIPT(c);
    }

    // An attachment that cannot be read fails the send before any command:
    // nothing reaches the server, and the connection stays usable.
    void unreadableAttachment()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.pdf"));
        SmtpScriptConnection c;
        greeting(c, {"250-mail", "250 AUTH LOGIN"});
        transaction(c, true);
        SmtpClient smtp = client(c);
        smtp.connectToServer();
        MailMessage m = lunchMessage();
        m.parts = {bf::MessagePart::textPart(), bf::MessagePart::attachment(missing)};
        try {
            smtp.send(m);
            QFAIL("sent");
        } catch (const bf::Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot open file \"") + missing +
                                            QStringLiteral("\". ")),
                     qPrintable(e.message()));
        }
        // Only EHLO was written; the failed send wrote nothing, not even RSET. The next send then
        // uses the scripted transaction.
        QCOMPARE(c.written().size(), 1); // EHLO only
        smtp.send(lunchMessage());
        VERIFY_SCRIPT(c);
    }

    // Addresses are typed by users: a line break in one must not become a
    // command of its own.
    void lineBreakInAddress()
    {
        SmtpScriptConnection c;
        greeting(c, {"250 mail"});
        c.client("RSET").server("250 Ok");
        SmtpClient smtp = client(c);
        smtp.connectToServer();
        MailMessage m = lunchMessage();
        // A CR LF inside the address would make the rest a command of its own. The script ends
        // after RSET, so nothing further may be written.
        m.from.address = QStringLiteral("ann@example.com>\r\nRCPT TO:<eve@example.com");
        QVERIFY_THROWS_EXCEPTION(bf::Error, smtp.send(m));
        VERIFY_SCRIPT(c);
    }

    void notConnected()
    {
        SmtpScriptConnection c;
        SmtpClient smtp = client(c);
        // With no connection opened, send throws and nothing is written.
        QVERIFY_THROWS_EXCEPTION(bf::Error, smtp.send(lunchMessage()));
        smtp.disconnectFromServer(); // nothing to say, nothing fails
        VERIFY_SCRIPT(c);
    }
};

QTEST_GUILESS_MAIN(TstSmtpClient)
#include "tst_smtpclient.moc"
