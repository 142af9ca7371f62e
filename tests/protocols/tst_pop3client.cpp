/*
 * Tests Pop3Client in two ways. ScriptedServer plays the "S:" lines of a script over a real
 * loopback SocketConnection and checks that the client sends the "C:" lines in order;
 * FakeConnection serves a fixed reply stream and records what the client writes. Each test first
 * calls connectAndLogin, which reads the greeting and sends USER and PASS, then calls header (TOP
 * n 0), messageSize (LIST n), retrieve (RETR), deleteMessage (DELE), messageCount (STAT) or quit.
 * The tests check parsed results, error texts, and that after an error the client is either closed
 * or still in step with the replies. Each scripted test ends by requiring finish() to return an
 * empty list.
 */
#include "FakeConnection.h"
#include "ScriptedServer.h"
#include "common/Error.h"
#include "protocols/Pop3Client.h"
#include "protocols/SocketConnection.h"

#include <QTest>

using bf::FetchedMessage;
using bf::Pop3Client;
using bf::SocketConnection;

// Scripted exchanges with a loopback server for the exact wire, and the
// message readers fed one byte at a time through a fake connection.
class TestPop3Client : public QObject
{
    Q_OBJECT

private slots:
    void wholeSession();
    void lowerCaseGreeting();
    void refusedLogin_data();
    void refusedLogin();
    void unrecognizedReply();
    void topErrors();
    void retrErrIsFailureAnswer();
    void overLongLineCloses();
    void longDataLines();
    void messageTooLarge_data();
    void messageTooLarge();
    void quitWithoutConnection();
    void header_data();
    void header();
    void retrieve_data();
    void retrieve();
};

// The session's first three replies, for the byte-at-a-time rows.
static const QByteArray loggedIn = "+OK\r\n+OK\r\n+OK\r\n";

// One session through greeting, USER, PASS, STAT, TOP, LIST, RETR, DELE and QUIT, in the order the
// script fixes.
void TestPop3Client::wholeSession()
{
    ScriptedServer server;
    server.script(R"(
        S: +OK POP3 ready
        C: USER alice
        S: +OK
        C: PASS secret
        S: +OK Logged in.
        C: STAT
        S: +OK 3 4711
        C: TOP 1 0
        S: +OK
        S: Subject: one
        S: From: a@example.org
        S:
        S: .
        C: LIST 1
        S: +OK 2 1500
        C: RETR 2
        S: +OK 1500 octets
        S: Subject: two
        S:
        S: ..dot line
        S:
        S: last
        S: .
        C: DELE 2
        S: +OK Marked to be deleted.
        C: QUIT
        S: +OK Logging out, messages deleted.
    )");
    server.start();
    SocketConnection connection;
    Pop3Client client(connection);
    // The connected handler runs once the greeting has come, before USER.
    bool connectedBeforeLogin = false;
    // The handler records whether the connection was open while the server had still received
    // nothing, that is, before USER was sent.
    client.setConnectedHandler(
        [&] { connectedBeforeLogin = connection.isOpen() && server.received().isEmpty(); });
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                           QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(connectedBeforeLogin);
    QVERIFY(client.isConnected());
    // STAT's "+OK 3 4711" gives the first number, 3.
    QCOMPARE(client.messageCount(), 3);
    // The header stops before the empty line that ends it, and the terminating "." is not
    // included.
    QCOMPARE(client.header(1), QByteArray("Subject: one\r\nFrom: a@example.org\r\n"));
    // LIST's "+OK 2 1500" gives its second number as the size.
    QCOMPARE(client.messageSize(1), qint64(1500));
    const auto message = client.retrieve(2);
    QVERIFY(message);
    // The header ends at the first empty line; the body keeps later empty lines and has "..dot
    // line" unstuffed to ".dot line".
    QCOMPARE(message->header, QByteArray("Subject: two\r\n"));
    QCOMPARE(message->body, QByteArray(".dot line\r\n\r\nlast\r\n"));
    client.deleteMessage(2);
    client.quit();
    QVERIFY(!client.isConnected());
    QCOMPARE(server.finish(), QStringList());
}

// The status word is matched without regard to case: "+ok" and "+Ok" are accepted.
void TestPop3Client::lowerCaseGreeting()
{
    ScriptedServer server;
    server.script(R"(
        S: +ok hello
        C: USER bob
        S: +ok
        C: PASS pw
        S: +Ok
        C: STAT
        S: +OK
    )");
    server.start();
    SocketConnection connection;
    Pop3Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false, QStringLiteral("bob"),
                           QStringLiteral("pw"));
    QCOMPARE(client.messageCount(), 0); // an empty reply text counts 0
    // The script ends after STAT, so the test closes the connection itself instead of calling
    // quit.
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

// Login may fail at the greeting, at USER or at PASS; the error is the server's text after "-ERR".
// A greeting from another protocol gives the unrecognized-header error with the whole line quoted.
void TestPop3Client::refusedLogin_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("error");
    QTest::newRow("greeting") << QByteArray("S: -ERR too busy") << QStringLiteral("too busy");
    QTest::newRow("user") << QByteArray("S: +OK\nC: USER bob\nS: -ERR [AUTH] who?")
                          << QStringLiteral("[AUTH] who?");
    QTest::newRow("password")
        << QByteArray("S: +OK\nC: USER bob\nS: +OK\nC: PASS pw\nS: -ERR [AUTH] Authentication "
                      "failed.")
        << QStringLiteral("[AUTH] Authentication failed.");
    QTest::newRow("greeting of another protocol")
        << QByteArray("S: * OK IMAP4rev1 ready")
        << QStringLiteral("Unrecognized POP3 Response Header:\n\"* OK IMAP4rev1 ready\"");
}

void TestPop3Client::refusedLogin()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, error);
    ScriptedServer server;
    server.script(script.constData());
    server.start();
    SocketConnection connection;
    Pop3Client client(connection);
    QStringList notices;
    // The status handler collects connection notices; the last one must report the disconnection.
    connection.setStatusHandler([&](const QString &text) { notices << text; });
    try {
        client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                               QStringLiteral("bob"), QStringLiteral("pw"));
        QFAIL("the log-in did not fail");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), error);
    }
    // A failed log-in closes the connection (without QUIT).
    QVERIFY(!client.isConnected());
    QCOMPARE(notices.last(), QStringLiteral("Disconnected."));
    QCOMPARE(server.finish(), QStringList());
}

void TestPop3Client::unrecognizedReply()
{
    // Three "+OK" lines answer the greeting, USER and PASS; the STAT reply starts with neither
    // "+OK" nor "-ERR".
    FakeConnection connection("+OK\r\n+OK\r\n+OK\r\n* 3 4711\r\n");
    Pop3Client client(connection);
    client.connectAndLogin(QString(), 110, false, QStringLiteral("u"), QStringLiteral("p"));
    try {
        client.messageCount();
        QFAIL("an unknown status word was accepted");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Unrecognized POP3 Response Header:\n\"* 3 4711\""));
    }
}

void TestPop3Client::topErrors()
{
    // "-ERR" to TOP is an error with the server's text; the session goes on.
    ScriptedServer server;
    server.script(R"(
        S: +OK
        C: USER u
        S: +OK
        C: PASS p
        S: +OK
        C: TOP 9 0
        S: -ERR no such message
        C: LIST 9
        S: -ERR no such message
        C: TOP 1 0
        S: +OK
        S: Subject: x
        S: .
    )");
    server.start();
    SocketConnection connection;
    Pop3Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false, QStringLiteral("u"),
                           QStringLiteral("p"));
    try {
        client.header(9);
        QFAIL("TOP -ERR gave a header");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("no such message"));
    }
    // A "-ERR" to LIST is an error too.
    QVERIFY_THROWS_EXCEPTION(bf::Error, client.messageSize(9));
    // After two failed commands the next TOP gets its own reply; this header ends directly at "."
    // with no empty line.
    QCOMPARE(client.header(1), QByteArray("Subject: x\r\n"));
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

// Unlike TOP and LIST, a "-ERR" to RETR makes retrieve return an empty result instead of throwing.
void TestPop3Client::retrErrIsFailureAnswer()
{
    ScriptedServer server;
    server.script(R"(
        S: +OK
        C: USER u
        S: +OK
        C: PASS p
        S: +OK
        C: RETR 4
        S: -ERR message is locked
        C: DELE 5
        S: +OK
    )");
    server.start();
    SocketConnection connection;
    Pop3Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false, QStringLiteral("u"),
                           QStringLiteral("p"));
    QVERIFY(!client.retrieve(4));
    client.deleteMessage(5); // nothing of the failed RETR was left to read
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

void TestPop3Client::overLongLineCloses()
{
    // A status line past 16384 characters is an error. What the server sends
    // after it is never read, because the connection is closed: no reply can
    // be taken for the wrong command.
    ScriptedServer server;
    server.script(R"(
        S: +OK
        C: USER u
        S: +OK
        C: PASS p
        S: +OK
        C: RETR 1
    )");
    // "+OK " and 16381 characters make 16385 characters, one past the limit.
    server.sendLine("+OK " + QByteArray(16381, 'x'));
    server.script(R"(
        S: Subject: long
        S: .
        S: +OK stray reply
    )");
    server.start();
    SocketConnection connection;
    Pop3Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false, QStringLiteral("u"),
                           QStringLiteral("p"));
    try {
        client.retrieve(1);
        QFAIL("an over-long status line was accepted");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Max line length exceeded."));
    }
    QVERIFY(!client.isConnected());
    // Once the connection is closed, further commands throw.
    QVERIFY_THROWS_EXCEPTION(bf::Error, client.deleteMessage(1));
    client.quit(); // harmless on a closed connection
    QCOMPARE(server.finish(), QStringList());
}

void TestPop3Client::longDataLines()
{
    // Lines of message data have no limit of their own: an HTML newsletter
    // with a 20,000-character line, a header with a long References line.
    const QByteArray html = "<p>" + QByteArray(20000, 'x') + "</p>";
    const QByteArray references = "References: " + QByteArray(17000, 'r');
    ScriptedServer server;
    server.script(R"(
        S: +OK
        C: USER u
        S: +OK
        C: PASS p
        S: +OK
        C: TOP 1 0
        S: +OK
    )");
    server.sendLine(references);
    server.script(R"(
        S: .
        C: RETR 1
        S: +OK
        S: Subject: long
        S:
    )");
    server.sendLine(html);
    server.script(R"(
        S: .
        C: DELE 1
        S: +OK
    )");
    server.start();
    SocketConnection connection;
    Pop3Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false, QStringLiteral("u"),
                           QStringLiteral("p"));
    QCOMPARE(client.header(1), references + "\r\n");
    const auto message = client.retrieve(1);
    QVERIFY(message);
    QCOMPARE(message->body, html + "\r\n");
    client.deleteMessage(1);
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

// Each row is over the 100-byte limit set in the test: one 300-byte line, twenty 12-byte lines
// (240 bytes), or eight such lines and then a 50000-byte line and a dot-stuffed ".." line. The
// test adds each row's terminating ".".
void TestPop3Client::messageTooLarge_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("one long line") << QByteArray("A: 1\r\n\r\n" + QByteArray(300, 'y') + "\r\n");
    QTest::newRow("many lines") << QByteArray("A: 1\r\n\r\n" +
                                              QByteArray("0123456789\r\n").repeated(20));
    QTest::newRow("long line at the end")
        << QByteArray("A: 1\r\n\r\n" + QByteArray("0123456789\r\n").repeated(8) +
                      QByteArray(50000, 'z') + "\r\n..\r\n");
}

void TestPop3Client::messageTooLarge()
{
    // A message past the limit is read to its end and dropped; the session
    // goes on in step. The reply is fed one byte at a time.
    QFETCH(QByteArray, data);
    // After the login replies the stream holds the RETR 1 reply, the same data again as the TOP
    // reply, and then a small message for RETR 2.
    FakeConnection connection(loggedIn + "+OK\r\n" + data + ".\r\n" + "+OK\r\n" + data +
                              ".\r\n+OK\r\nA: 2\r\n\r\nsmall\r\n.\r\n");
    Pop3Client client(connection);
    client.setMessageLimit(100);
    client.connectAndLogin(QString(), 110, false, QStringLiteral("u"), QStringLiteral("p"));
    try {
        client.retrieve(1);
        QFAIL("a message past the limit was taken");
    } catch (const bf::MessageTooLarge &e) {
        QCOMPARE(e.message(), QStringLiteral("The message is larger than 100 bytes."));
    }
    QVERIFY(client.isConnected());
    // TOP is held to the same limit, so header throws too.
    QVERIFY_THROWS_EXCEPTION(bf::MessageTooLarge, client.header(1));
    const auto message = client.retrieve(2);
    QVERIFY(message);
    QCOMPARE(message->body, QByteArray("small\r\n"));
    // Nothing left unread shows that both oversized replies were read through their terminating
    // dots.
    QCOMPARE(connection.unread(), QByteArray());
}

void TestPop3Client::quitWithoutConnection()
{
    FakeConnection connection;
    Pop3Client client(connection);
    // quit on a client that never connected writes nothing.
    client.quit();
    QCOMPARE(connection.written(), QByteArray());
}

// Empty lines are never part of the header, whether before or after the header lines; folded lines
// stay, dot-stuffing is undone, and lines ending in a bare LF come back ending in CRLF.
void TestPop3Client::header_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("with empty line")
        << QByteArray("+OK\r\nA: 1\r\nB: 2\r\n\r\n.\r\n") << QByteArray("A: 1\r\nB: 2\r\n");
    QTest::newRow("ends directly with dot")
        << QByteArray("+OK\r\nA: 1\r\n\tfolded\r\n.\r\n") << QByteArray("A: 1\r\n\tfolded\r\n");
    QTest::newRow("empty lines skipped")
        << QByteArray("+OK\r\n\r\nA: 1\r\n\r\n\r\n.\r\n") << QByteArray("A: 1\r\n");
    QTest::newRow("dot-stuffed") << QByteArray("+OK\r\n..A: 1\r\n.\r\n") << QByteArray(".A: 1\r\n");
    QTest::newRow("lone lf line ends") << QByteArray("+OK\nA: 1\n.\n") << QByteArray("A: 1\r\n");
    QTest::newRow("empty header") << QByteArray("+OK\r\n.\r\n") << QByteArray();
}

void TestPop3Client::header()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, header);
    // "+OK after" follows the reply and must stay unread, so reading stops at the terminating ".".
    FakeConnection connection(loggedIn + reply + "+OK after\r\n");
    Pop3Client client(connection);
    client.connectAndLogin(QString(), 110, false, QStringLiteral("u"), QStringLiteral("p"));
    QCOMPARE(client.header(3), header);
    QCOMPARE(connection.written(), QByteArray("USER u\r\nPASS p\r\nTOP 3 0\r\n"));
    QCOMPARE(connection.unread(), QByteArray("+OK after\r\n"));
}

// The header ends at the first empty line; with no empty line the whole message is header. Later
// empty lines stay in the body, "..\r\n" becomes ".", and a line holding one blank is not empty,
// so it stays in the header.
void TestPop3Client::retrieve_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("plain") << QByteArray("+OK\r\nA: 1\r\n\r\nHello\r\n.\r\n")
                           << QByteArray("A: 1\r\n") << QByteArray("Hello\r\n");
    QTest::newRow("no body") << QByteArray("+OK\r\nA: 1\r\nB: 2\r\n.\r\n")
                             << QByteArray("A: 1\r\nB: 2\r\n") << QByteArray();
    QTest::newRow("empty body") << QByteArray("+OK\r\nA: 1\r\n\r\n.\r\n") << QByteArray("A: 1\r\n")
                                << QByteArray();
    QTest::newRow("body keeps empty lines")
        << QByteArray("+OK\r\nA: 1\r\n\r\n\r\nx\r\n\r\n.\r\n") << QByteArray("A: 1\r\n")
        << QByteArray("\r\nx\r\n\r\n");
    QTest::newRow("dot lines") << QByteArray("+OK\r\nA: 1\r\n\r\n..\r\n...x\r\n.\r\n")
                               << QByteArray("A: 1\r\n") << QByteArray(".\r\n..x\r\n");
    QTest::newRow("line of one blank is not empty")
        << QByteArray("+OK\r\nA: 1\r\n \r\n\r\nb\r\n.\r\n") << QByteArray("A: 1\r\n \r\n")
        << QByteArray("b\r\n");
}

void TestPop3Client::retrieve()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);
    FakeConnection connection(loggedIn + reply);
    Pop3Client client(connection);
    client.connectAndLogin(QString(), 110, false, QStringLiteral("u"), QStringLiteral("p"));
    const auto message = client.retrieve(7);
    QVERIFY(message);
    QCOMPARE(message->header, header);
    QCOMPARE(message->body, body);
    // All of the reply must have been read, through its final ".".
    QCOMPARE(connection.unread(), QByteArray());
}

QTEST_GUILESS_MAIN(TestPop3Client)
#include "tst_pop3client.moc"
