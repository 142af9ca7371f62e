#include "FakeConnection.h"
#include "ScriptedServer.h"
#include "common/Error.h"
#include "protocols/Imap4Client.h"
#include "protocols/SocketConnection.h"

#include <QTest>

using bf::FetchedMessage;
using bf::Imap4Client;
using bf::SocketConnection;

// Scripted exchanges with a loopback server for the exact wire, and the
// FETCH readers fed one byte at a time through a fake connection.
class TestImap4Client : public QObject
{
    Q_OBJECT

private slots:
    void wholeSession();
    void preauthGreeting();
    void refusedGreeting_data();
    void refusedGreeting();
    void refusedLogin();
    void quotedLogin();
    void literalLogin();
    void literalLoginRefused();
    void wrongState_data();
    void wrongState();
    void refusedSelect();
    void logoutFailureStillCloses();
    void fetchFailures_data();
    void fetchFailures();
    void fetchHeader_data();
    void fetchHeader();
    void fetchMessage_data();
    void fetchMessage();
    void connectionLostResetsState();
};

static const char *loginScript = R"(
    S: * OK [CAPABILITY IMAP4rev1] ready
    C: C1 LOGIN "alice" "secret"
    S: C1 OK Logged in
)";

void TestImap4Client::wholeSession()
{
    ScriptedServer server;
    server.script(loginScript);
    server.script(R"(
        C: C2 SELECT "INBOX"
        S: * FLAGS (\Answered \Flagged \Deleted \Seen \Draft)
        S: * 3 EXISTS
        S: * 0 RECENT
        S: * OK [UIDVALIDITY 1700000000] UIDs valid
        S: C2 OK [READ-WRITE] Select completed.
        C: C3 FETCH 1 (RFC822.HEADER)
        S: * 1 FETCH (RFC822.HEADER {27}
        S: Subject: one
        S: From: a@b
        S:
        S: )
        S: C3 OK Fetch completed.
        C: C4 FETCH 2 (RFC822)
        S: * 2 FETCH (FLAGS (\Seen) RFC822 {25}
        S: Subject: two
        S:
        S: body
        S: )
        S: )
        S: C4 OK Fetch completed.
        C: C5 STORE 1,2,3 +FLAGS.SILENT (\Deleted)
        S: C5 OK Store completed.
        C: C6 LOGOUT
        S: * BYE Logging out
        S: C6 OK Logout completed.
    )");
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    int connectedCalls = 0;
    client.setConnectedHandler([&] { ++connectedCalls; });
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                           QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(connectedCalls, 1);
    QCOMPARE(client.state(), Imap4Client::State::Authenticated);
    QCOMPARE(client.selectInbox(), 3);
    QCOMPARE(client.state(), Imap4Client::State::Selected);
    QCOMPARE(client.fetchHeader(1), QByteArray("Subject: one\r\nFrom: a@b\r\n"));
    const FetchedMessage message = client.fetchMessage(2);
    QCOMPARE(message.header, QByteArray("Subject: two\r\n"));
    // A body line ")" inside the literal does not end the message.
    QCOMPARE(message.body, QByteArray("body\r\n)\r\n"));
    client.markDeleted({1, 2, 3});
    client.logout();
    QVERIFY(!client.isConnected());
    QCOMPARE(client.state(), Imap4Client::State::NonAuthenticated);
    QCOMPARE(server.finish(), QStringList());
}

void TestImap4Client::preauthGreeting()
{
    ScriptedServer server;
    server.script(R"(
        S: * PREAUTH welcome back
        C: C1 SELECT "INBOX"
        S: * 0 EXISTS
        S: C1 OK done
    )");
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                           QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(client.state(), Imap4Client::State::Authenticated);
    QCOMPARE(client.selectInbox(), 0);
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

void TestImap4Client::refusedGreeting_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QString>("error");
    QTest::newRow("no") << QByteArray("* NO not now") << QStringLiteral("not now");
    QTest::newRow("bad") << QByteArray("* BAD what") << QStringLiteral("what");
    QTest::newRow("bye") << QByteArray("* BYE too many connections")
                         << QStringLiteral("too many connections");
    QTest::newRow("pop3") << QByteArray("+OK POP3 ready")
                          << QStringLiteral("Unrecognized IMAP4 Response Header.");
}

void TestImap4Client::refusedGreeting()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QString, error);
    ScriptedServer server;
    server.sendLine(greeting);
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    try {
        client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                               QStringLiteral("alice"), QStringLiteral("secret"));
        QFAIL("a refusing greeting was accepted");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), error);
    }
    QVERIFY(!client.isConnected());
    QCOMPARE(server.finish(), QStringList());
}

void TestImap4Client::refusedLogin()
{
    ScriptedServer server;
    server.script(R"(
        S: * OK ready
        C: C1 LOGIN "alice" "wrong"
        S: C1 NO [AUTHENTICATIONFAILED] Authentication failed.
    )");
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    try {
        client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                               QStringLiteral("alice"), QStringLiteral("wrong"));
        QFAIL("a refused log-in succeeded");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("[AUTHENTICATIONFAILED] Authentication failed."));
    }
    QVERIFY(!client.isConnected());
    QCOMPARE(client.state(), Imap4Client::State::NonAuthenticated);
    QCOMPARE(server.finish(), QStringList());
}

void TestImap4Client::quotedLogin()
{
    ScriptedServer server;
    server.script(R"(
        S: * OK ready
        C: C1 LOGIN "john doe" "se cr\"et\\pw"
        S: C1 OK Logged in
    )");
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                           QStringLiteral("john doe"), QStringLiteral("se cr\"et\\pw"));
    QCOMPARE(client.state(), Imap4Client::State::Authenticated);
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

void TestImap4Client::literalLogin()
{
    // A password outside ASCII cannot be a quoted string: it goes as a
    // literal after the server's continuation.
    ScriptedServer server;
    server.script(R"(
        S: * OK ready
        C: C1 LOGIN "dora" {9}
        S: + OK
    )");
    server.expect("p\xc3\xa4sswort");
    server.script("S: C1 OK Logged in");
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                           QStringLiteral("dora"), QString::fromUtf8("p\xc3\xa4sswort"));
    QCOMPARE(client.state(), Imap4Client::State::Authenticated);
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

void TestImap4Client::literalLoginRefused()
{
    ScriptedServer server;
    server.script(R"(
        S: * OK ready
        C: C1 LOGIN {5}
        S: C1 BAD literals not welcome
    )");
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    try {
        client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                               QString::fromUtf8("j\xc3\xb8rn"), QStringLiteral("pw"));
        QFAIL("a refused literal logged in");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("literals not welcome"));
    }
    QVERIFY(!client.isConnected());
    QCOMPARE(server.finish(), QStringList());
}

void TestImap4Client::wrongState_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("command"); // 0 SELECT, 1 FETCH header, 2 FETCH, 3 STORE
    QTest::addColumn<QString>("state");
    const QString none = QStringLiteral("Non Authenticated");
    const QString authenticated = QStringLiteral("Authenticated");
    QTest::newRow("select before login") << false << 0 << none;
    QTest::newRow("header before login") << false << 1 << none;
    QTest::newRow("fetch before select") << true << 2 << authenticated;
    QTest::newRow("store before select") << true << 3 << authenticated;
}

void TestImap4Client::wrongState()
{
    QFETCH(bool, loggedIn);
    QFETCH(int, command);
    QFETCH(QString, state);
    FakeConnection connection(loggedIn ? "* OK\r\nC1 OK\r\n" : "");
    Imap4Client client(connection);
    if (loggedIn)
        client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    const QByteArray before = connection.written();
    try {
        switch (command) {
        case 0:
            client.selectInbox();
            break;
        case 1:
            client.fetchHeader(1);
            break;
        case 2:
            client.fetchMessage(1);
            break;
        case 3:
            client.markDeleted({1});
            break;
        }
        QFAIL("a command ran in the wrong state");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to execute command, wrong connection state;"
                                             "Current connection state: %1.")
                                  .arg(state));
    }
    QCOMPARE(connection.written(), before); // nothing was sent
}

void TestImap4Client::refusedSelect()
{
    FakeConnection connection("* OK\r\nC1 OK\r\nC2 NO Mailbox doesn't exist: INBOX\r\n");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    try {
        client.selectInbox();
        QFAIL("a refused SELECT succeeded");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Mailbox doesn't exist: INBOX"));
    }
    QCOMPARE(client.state(), Imap4Client::State::Authenticated);
    QVERIFY(client.isConnected());
}

void TestImap4Client::logoutFailureStillCloses()
{
    ScriptedServer server;
    server.script(loginScript);
    server.script(R"(
        C: C2 LOGOUT
        S: C2 BAD not now
    )");
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                           QStringLiteral("alice"), QStringLiteral("secret"));
    try {
        client.logout();
        QFAIL("a refused LOGOUT succeeded");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("not now"));
    }
    QVERIFY(!client.isConnected());
    QCOMPARE(client.state(), Imap4Client::State::NonAuthenticated);
    QCOMPARE(server.finish(), QStringList());
}

static const QByteArray selected = "* OK\r\nC1 OK\r\n* 5 EXISTS\r\nC2 OK\r\n";

void TestImap4Client::fetchFailures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << QByteArray("C3 NO Invalid messageset\r\n")
                             << QStringLiteral("Invalid messageset");
    QTest::newRow("no data") << QByteArray("C3 OK Fetch completed.\r\n")
                             << QStringLiteral("The server sent no RFC822.HEADER for message 4.");
    QTest::newRow("other message only")
        << QByteArray("* 3 FETCH (RFC822.HEADER {3}\r\nA: \r\n)\r\nC3 OK\r\n")
        << QStringLiteral("The server sent no RFC822.HEADER for message 4.");
    QTest::newRow("malformed") << QByteArray("* 4 FETCH (RFC822.HEADER)\r\nC3 OK\r\n")
                               << QStringLiteral("The server sent a malformed FETCH response.");
}

void TestImap4Client::fetchFailures()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    // A failed fetch reads on to its tagged reply: the next command is in step.
    FakeConnection connection(selected + reply + "* 1 FETCH (RFC822.HEADER \"A: 1\")\r\nC4 OK\r\n");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    client.selectInbox();
    try {
        client.fetchHeader(4);
        QFAIL("a failed fetch gave a header");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), error);
    }
    QCOMPARE(client.fetchHeader(1), QByteArray("A: 1"));
    QCOMPARE(connection.unread(), QByteArray());
}

void TestImap4Client::fetchHeader_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("literal") << QByteArray(
                                    "* 2 FETCH (RFC822.HEADER {14}\r\nA: 1\r\nB: 2\r\n\r\n)\r\n")
                             << QByteArray("A: 1\r\nB: 2\r\n");
    QTest::newRow("other items first")
        << QByteArray("* 2 FETCH (UID 9 FLAGS (\\Seen) RFC822.HEADER {6}\r\nA: 1\r\n)\r\n")
        << QByteArray("A: 1\r\n");
    QTest::newRow("untagged news in between")
        << QByteArray("* 6 EXISTS\r\n* 1 FETCH (FLAGS (\\Seen))\r\n* 2 FETCH (RFC822.HEADER "
                      "{6}\r\nA: 1\r\n)\r\n* 7 EXISTS\r\n")
        << QByteArray("A: 1\r\n");
    QTest::newRow("tag-like line inside literal")
        << QByteArray("* 2 FETCH (RFC822.HEADER {18}\r\nA: 1\r\nC3 OK fake\r\n)\r\n")
        << QByteArray("A: 1\r\nC3 OK fake\r\n");
    QTest::newRow("without literal, line by line")
        << QByteArray("* 2 FETCH (RFC822.HEADER\r\nA: 1\r\n\r\nB: 2\r\n)\r\n")
        << QByteArray("A: 1\r\nB: 2\r\n");
    QTest::newRow("lower case reply")
        << QByteArray("* 2 fetch (rfc822.header {6}\r\nA: 1\r\n)\r\n") << QByteArray("A: 1\r\n");
    QTest::newRow("nil") << QByteArray("* 2 FETCH (RFC822.HEADER NIL)\r\n") << QByteArray();
}

void TestImap4Client::fetchHeader()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, header);
    FakeConnection connection(selected + reply + "c3 OK Fetch completed.\r\n");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    QCOMPARE(client.selectInbox(), 5);
    QCOMPARE(client.fetchHeader(2), header);
    QCOMPARE(connection.written(), QByteArray("C1 LOGIN \"u\" \"p\"\r\nC2 SELECT \"INBOX\"\r\n"
                                              "C3 FETCH 2 (RFC822.HEADER)\r\n"));
    QCOMPARE(connection.unread(), QByteArray());
}

void TestImap4Client::fetchMessage_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("literal") << QByteArray("* 2 FETCH (RFC822 {15}\r\nA: 1\r\n\r\nHello\r\n)\r\n")
                             << QByteArray("A: 1\r\n") << QByteArray("Hello\r\n");
    QTest::newRow("paren line in body")
        << QByteArray("* 2 FETCH (RFC822 {20}\r\nA: 1\r\n\r\n)\r\nmore\r\n)\r\n)\r\n")
        << QByteArray("A: 1\r\n") << QByteArray(")\r\nmore\r\n)\r\n");
    QTest::newRow("no body") << QByteArray("* 2 FETCH (RFC822 {6}\r\nA: 1\r\n)\r\n")
                             << QByteArray("A: 1\r\n") << QByteArray();
    QTest::newRow("flags first")
        << QByteArray("* 2 FETCH (FLAGS (\\Seen \\Recent) RFC822 {11}\r\nA: 1\r\n\r\nb\r\n)\r\n")
        << QByteArray("A: 1\r\n") << QByteArray("b\r\n");
    QTest::newRow("without literal, line by line")
        << QByteArray("* 2 FETCH (RFC822\r\nA: 1\r\n\r\nx\r\n\r\ny\r\n)\r\n")
        << QByteArray("A: 1\r\n") << QByteArray("x\r\n\r\ny\r\n");
    QTest::newRow("without literal, paren line ends body")
        << QByteArray("* 2 FETCH (RFC822\r\nA: 1\r\n\r\nx\r\n)\r\n") << QByteArray("A: 1\r\n")
        << QByteArray("x\r\n");
}

void TestImap4Client::fetchMessage()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);
    FakeConnection connection(selected + reply + "C3 OK Fetch completed.\r\n");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    client.selectInbox();
    const FetchedMessage message = client.fetchMessage(2);
    QCOMPARE(message.header, header);
    QCOMPARE(message.body, body);
    QCOMPARE(connection.unread(), QByteArray());
}

void TestImap4Client::connectionLostResetsState()
{
    FakeConnection connection(selected + "* 2 FETCH (RFC822 {100}\r\ncut short");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    client.selectInbox();
    QVERIFY_THROWS_EXCEPTION(bf::Error, client.fetchMessage(2));
    QVERIFY(!client.isConnected());
    QCOMPARE(client.state(), Imap4Client::State::NonAuthenticated);
    client.logout(); // nothing to do, no error
}

QTEST_GUILESS_MAIN(TestImap4Client)
#include "tst_imap4client.moc"
