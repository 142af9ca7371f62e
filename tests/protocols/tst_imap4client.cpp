/*
 * Tests the IMAP4 client against two kinds of peer. One is a ScriptedServer on loopback, reached
 * through a real SocketConnection and given the dialogue as "S:" and "C:" lines. The other is a
 * FakeConnection built from the bytes the client will read; its written() and unread() show what
 * the client sent and what it left behind. Most tests run connectAndLogin, then selectInbox, then
 * a FETCH, STORE, EXPUNGE or LOGOUT, with tags counting up from C1. They check that each refusal
 * reaches the caller as bf::Error, that a failed fetch still reads to its tagged reply so the next
 * command stays in step, and which failures drop the connection and reset the state.
 */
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
    void messageGone_data();
    void messageGone();
    void longDataLines_data();
    void longDataLines();
    void messageTooLarge_data();
    void messageTooLarge();
    void expunge_data();
    void expunge();
    void expungeRefused();
    void greetingBeforeConnectedHandler();
};

// Shared opening for the loopback tests: a greeting, then LOGIN as C1 with both names as quoted
// strings. A test that builds on it goes on with its own script at tag C2.
static const char *loginScript = R"(
    S: * OK [CAPABILITY IMAP4rev1] ready
    C: C1 LOGIN "alice" "secret"
    S: C1 OK Logged in
)";

void TestImap4Client::wholeSession()
{
    ScriptedServer server;
    server.script(loginScript);
    // The literal counts include the CR LF that ends each script line. {27} is 14 for "Subject:
    // one", 11 for "From: a@b" and 2 for the empty line. {25} is 14 + 2 + 6 + 3, so the first ")"
    // line lies inside the literal and only the second one closes the FETCH.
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
    // Counted so the test can require that the handler runs exactly once for a greeting plus
    // log-in.
    client.setConnectedHandler([&] { ++connectedCalls; });
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false,
                           QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(connectedCalls, 1);
    QCOMPARE(client.state(), Imap4Client::State::Authenticated);
    // The result is the count from "* 3 EXISTS"; the FLAGS, RECENT and UIDVALIDITY lines around it
    // must not disturb it.
    QCOMPARE(client.selectInbox(), 3);
    QCOMPARE(client.state(), Imap4Client::State::Selected);
    // The header comes back without the empty line that ends it: the 27 literal bytes give 25.
    QCOMPARE(client.fetchHeader(1), QByteArray("Subject: one\r\nFrom: a@b\r\n"));
    const FetchedMessage message = client.fetchMessage(2);
    QCOMPARE(message.header, QByteArray("Subject: two\r\n"));
    // A body line ")" inside the literal does not end the message.
    QCOMPARE(message.body, QByteArray("body\r\n)\r\n"));
    // The whole text, the same whether the message is kept or let go.
    const QByteArray whole("Subject: two\r\n\r\nbody\r\n)\r\n");
    QCOMPARE(message.text(), whole);
    // message is const, so a copy is taken to exercise the rvalue text() while message stays
    // intact.
    FetchedMessage done = message;
    QCOMPARE(std::move(done).text(), whole);
    // Even empty parts join to the separating CR LF, since text() puts it between header and body.
    QCOMPARE(FetchedMessage().text(), QByteArray("\r\n"));
    // One STORE marks the whole set, written as a comma-separated list with the SILENT form.
    client.markDeleted({1, 2, 3});
    client.logout();
    // LOGOUT both closes the connection and resets the state to NonAuthenticated.
    QVERIFY(!client.isConnected());
    QCOMPARE(client.state(), Imap4Client::State::NonAuthenticated);
    // Every loopback test ends by requiring finish() to return an empty list.
    QCOMPARE(server.finish(), QStringList());
}

// A PREAUTH greeting skips LOGIN entirely: the first command is SELECT as C1, and the state is
// already Authenticated.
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
    // The script has no LOGOUT, so the test closes the connection itself before finish().
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

// For NO, BAD and BYE the error is the greeting's text after the status word. Any other greeting,
// here one from a POP3 server, gets a fixed message.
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
    // The server is given only this one line and no client lines to expect.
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
    // A refused greeting leaves the client disconnected.
    QVERIFY(!client.isConnected());
    QCOMPARE(server.finish(), QStringList());
}

// The tagged NO's text, response code included, becomes the error message. The client then
// disconnects and stays NonAuthenticated.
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

// A space needs only the surrounding quotes; a double quote and a backslash each get a backslash
// put before them.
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
    // The literal's 9 counts bytes, not characters: 1 + 2 + 6 for the UTF-8 password. expect() is
    // given the raw bytes with no "C:" prefix.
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

// Here the user name is the non-ASCII one, so LOGIN stops after its literal length {5} and waits.
// A tagged BAD instead of a "+" continuation becomes the error, and the client disconnects.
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

// Each row names a command by number and the state the client is in when that command is refused.
// The error text names that state as "Non Authenticated" or "Authenticated".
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
    // Without log-in the connection holds no bytes; with log-in it holds only a greeting and a
    // tagged C1 OK.
    FakeConnection connection(loggedIn ? "* OK\r\nC1 OK\r\n" : "");
    Imap4Client client(connection);
    if (loggedIn)
        client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    // Taken after log-in, so the final compare isolates the refused command.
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

// A refused SELECT is an ordinary command failure: unlike a refused LOGIN, the state stays
// Authenticated and the connection stays open.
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

// Even a BAD answer to LOGOUT closes the connection and resets the state, while the error text
// still reaches the caller.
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

// Server bytes for the greeting, C1 OK for LOGIN and C2 OK for a SELECT of 5 messages; the fetch
// under test is then tag C3.
static const QByteArray selected = "* OK\r\nC1 OK\r\n* 5 EXISTS\r\nC2 OK\r\n";

// Four ways a header fetch for message 4 fails: a tagged NO, OK with no data, data only for
// another message, and RFC822.HEADER with no value. Only the NO carries server text; the other
// three get fixed messages naming message 4.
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
    // The follow-up reply gives the header as a quoted string rather than a literal, which yields
    // just the text between the quotes with no line end added.
    QCOMPARE(client.fetchHeader(1), QByteArray("A: 1"));
    // Nothing left unread shows that the failed fetch consumed up to its C3 line and the next one
    // up to C4.
    QCOMPARE(connection.unread(), QByteArray());
}

// Literal sizes count CR LF: {14} is 6 + 6 + 2, and the trailing empty line is dropped from the
// result.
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
    // Untagged lines before and after the wanted response, including a FETCH for another message
    // with no header, must be skipped until the tagged reply.
    QTest::newRow("untagged news in between")
        << QByteArray("* 6 EXISTS\r\n* 1 FETCH (FLAGS (\\Seen))\r\n* 2 FETCH (RFC822.HEADER "
                      "{6}\r\nA: 1\r\n)\r\n* 7 EXISTS\r\n")
        << QByteArray("A: 1\r\n");
    // {18} is 6 + 12, so a line that looks like the tagged reply lies inside the literal and is
    // taken as header data.
    QTest::newRow("tag-like line inside literal")
        << QByteArray("* 2 FETCH (RFC822.HEADER {18}\r\nA: 1\r\nC3 OK fake\r\n)\r\n")
        << QByteArray("A: 1\r\nC3 OK fake\r\n");
    // Without a literal the header lines come one per line until the ")" line, and the empty line
    // among them is not kept.
    QTest::newRow("without literal, line by line")
        << QByteArray("* 2 FETCH (RFC822.HEADER\r\nA: 1\r\n\r\nB: 2\r\n)\r\n")
        << QByteArray("A: 1\r\nB: 2\r\n");
    // Lower-case FETCH and item names are accepted, as is the lower-case tag c3 that the test
    // appends to every row.
    QTest::newRow("lower case reply")
        << QByteArray("* 2 fetch (rfc822.header {6}\r\nA: 1\r\n)\r\n") << QByteArray("A: 1\r\n");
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
    // The exact bytes written: tags count up from C1 and each command ends in CR LF.
    QCOMPARE(connection.written(), QByteArray("C1 LOGIN \"u\" \"p\"\r\nC2 SELECT \"INBOX\"\r\n"
                                              "C3 FETCH 2 (RFC822.HEADER)\r\n"));
    QCOMPARE(connection.unread(), QByteArray());
}

// {20} covers 6 + 2 + 3 + 6 + 3 bytes, so two ")" lines are body and only the third closes the
// response.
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
    // {6} holds just "A: 1" and its CR LF, with no empty line after it, giving an empty body.
    QTest::newRow("no body") << QByteArray("* 2 FETCH (RFC822 {6}\r\nA: 1\r\n)\r\n")
                             << QByteArray("A: 1\r\n") << QByteArray();
    QTest::newRow("flags first")
        << QByteArray("* 2 FETCH (FLAGS (\\Seen \\Recent) RFC822 {11}\r\nA: 1\r\n\r\nb\r\n)\r\n")
        << QByteArray("A: 1\r\n") << QByteArray("b\r\n");
    QTest::newRow("without literal, line by line")
        << QByteArray("* 2 FETCH (RFC822\r\nA: 1\r\n\r\nx\r\n\r\ny\r\n)\r\n")
        << QByteArray("A: 1\r\n") << QByteArray("x\r\n\r\ny\r\n");
    // Without a literal, the first ")" line ends the body.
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

// The literal promises 100 bytes but the bytes run out after "cut short". The failed read must
// drop the connection and reset the state, and a later logout must not throw.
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

// A message that another session expunged comes back as NIL, an empty
// string or an empty literal, with OK: it is gone, not an empty message.
void TestImap4Client::messageGone_data()
{
    QTest::addColumn<bool>("headerOnly");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("message NIL") << false << QByteArray("* 2 FETCH (RFC822 NIL)\r\n");
    QTest::newRow("message empty literal") << false << QByteArray("* 2 FETCH (RFC822 {0}\r\n)\r\n");
    QTest::newRow("message empty string") << false << QByteArray("* 2 FETCH (RFC822 \"\")\r\n");
    QTest::newRow("message nothing line by line")
        << false << QByteArray("* 2 FETCH (RFC822\r\n)\r\n");
    QTest::newRow("header NIL") << true << QByteArray("* 2 FETCH (RFC822.HEADER NIL)\r\n");
    QTest::newRow("header empty literal")
        << true << QByteArray("* 2 FETCH (RFC822.HEADER {0}\r\n)\r\n");
}

// MessageGone is caught by its own type. Because the reply was OK, the session stays connected and
// the next fetch, tag C4, reads message 3.
void TestImap4Client::messageGone()
{
    QFETCH(bool, headerOnly);
    QFETCH(QByteArray, reply);
    FakeConnection connection(selected + reply + "C3 OK Fetch completed.\r\n" +
                              "* 3 FETCH (RFC822 {6}\r\nA: 1\r\n)\r\nC4 OK\r\n");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    client.selectInbox();
    try {
        if (headerOnly)
            client.fetchHeader(2);
        else
            client.fetchMessage(2);
        QFAIL("an empty answer was taken for a message");
    } catch (const bf::MessageGone &e) {
        QCOMPARE(e.message(), QStringLiteral("The server no longer has message 2; another program "
                                             "may have deleted it."));
    }
    // In step: the next command reads its own reply.
    QVERIFY(client.isConnected());
    QCOMPARE(client.fetchMessage(3).header, QByteArray("A: 1\r\n"));
    QCOMPARE(connection.unread(), QByteArray());
}

// Lines of message data have no length limit of their own (an HTML
// newsletter with a 20,000-character line), whether in a literal or sent
// line by line; status lines keep theirs.
void TestImap4Client::longDataLines_data()
{
    QTest::addColumn<bool>("literal");
    QTest::newRow("literal") << true;
    QTest::newRow("line by line") << false;
}

// text is 6 + 2 + 20007 + 2 = 20017 bytes, so the literal row announces {20017}. The line-by-line
// row sends the 20007-byte HTML line as a single line.
void TestImap4Client::longDataLines()
{
    QFETCH(bool, literal);
    const QByteArray html = "<p>" + QByteArray(20000, 'x') + "</p>";
    const QByteArray text = "A: 1\r\n\r\n" + html + "\r\n";
    const QByteArray reply =
        literal ? "* 2 FETCH (RFC822 {" + QByteArray::number(text.size()) + "}\r\n" + text + ")\r\n"
                : "* 2 FETCH (RFC822\r\n" + text + ")\r\n";
    FakeConnection connection(selected + reply + "C3 OK\r\n");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    client.selectInbox();
    const FetchedMessage message = client.fetchMessage(2);
    QCOMPARE(message.body, html + "\r\n");
    QCOMPARE(connection.unread(), QByteArray());
}

// A message past the limit is read to its end and dropped; the session goes
// on in step with the next command.
void TestImap4Client::messageTooLarge_data()
{
    QTest::addColumn<QByteArray>("reply");
    // big is 8 + 80 + 2 = 90 bytes, past the limit of 60 set in the test.
    const QByteArray big = "A: 1\r\n\r\n" + QByteArray(80, 'y') + "\r\n";
    QTest::newRow("literal") << "* 2 FETCH (RFC822 {" + QByteArray::number(big.size()) + "}\r\n" +
                                    big + ")\r\n";
    QTest::newRow("line by line") << "* 2 FETCH (RFC822\r\n" + big + ")\r\n";
    // Each line is only 10 bytes, but the whole is 8 + 12 × 10 = 128: the limit applies to the
    // whole message, not to each line.
    QTest::newRow("many short lines")
        << "* 2 FETCH (RFC822\r\nA: 1\r\n\r\n" + QByteArray("abcdefgh\r\n").repeated(12) + ")\r\n";
}

void TestImap4Client::messageTooLarge()
{
    QFETCH(QByteArray, reply);
    FakeConnection connection(selected + reply + "C3 OK\r\n" +
                              "* 3 FETCH (RFC822 {6}\r\nB: 2\r\n)\r\nC4 OK\r\n");
    Imap4Client client(connection);
    // Set before connecting; 60 is the figure the expected error text quotes.
    client.setMessageLimit(60);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    client.selectInbox();
    try {
        client.fetchMessage(2);
        QFAIL("a message past the limit was taken");
    } catch (const bf::MessageTooLarge &e) {
        QCOMPARE(e.message(), QStringLiteral("The message is larger than 60 bytes."));
    }
    QVERIFY(client.isConnected());
    // The dropped message was read through its ")" and C3 OK, so C4's reply is the next thing
    // read.
    QCOMPARE(client.fetchMessage(3).header, QByteArray("B: 2\r\n"));
    QCOMPARE(connection.unread(), QByteArray());
}

// After the STORE, the flagged messages are removed: exactly ours by UID
// where the server offers UIDPLUS (RFC 4315), else with EXPUNGE. The
// capabilities come from the log-in reply, the greeting of a PREAUTH
// session, or a CAPABILITY command when neither told them.
void TestImap4Client::expunge_data()
{
    // Each row is one whole dialogue for the loopback server, with script lines separated by
    // single newlines.
    QTest::addColumn<QByteArray>("script");
    const QByteArray store =
        "C: C3 STORE 1,3 +FLAGS.SILENT (\\Deleted)\nS: C3 OK Store completed.\n";
    // UIDs are fetched for just the marked numbers and UID EXPUNGE names only those. The untagged
    // EXPUNGE lines before the tagged OK are read past.
    const QByteArray byUid = "C: C4 FETCH 1,3 (UID)\n"
                             "S: * 1 FETCH (UID 11)\n"
                             "S: * 3 FETCH (FLAGS (\\Deleted) UID 13)\n"
                             "S: C4 OK Fetch completed.\n"
                             "C: C5 UID EXPUNGE 11,13\n"
                             "S: * 3 EXPUNGE\n"
                             "S: * 1 EXPUNGE\n"
                             "S: C5 OK Expunge completed.\n";
    const QByteArray select = "C: C2 SELECT \"INBOX\"\nS: * 3 EXISTS\nS: C2 OK\n";
    // The capability code on the LOGIN reply is what counts here: the greeting lacks UIDPLUS and
    // the LOGIN reply has it.
    QTest::newRow("UIDPLUS told at log-in")
        << "S: * OK [CAPABILITY IMAP4rev1 LOGIN-REFERRALS] ready\n"
           "C: C1 LOGIN \"u\" \"p\"\n"
           "S: C1 OK [CAPABILITY IMAP4rev1 IDLE UIDPLUS MOVE] Logged in\n" +
               select + store + byUid;
    // The LOGIN reply lists capabilities without UIDPLUS, so a plain EXPUNGE follows with no
    // CAPABILITY command.
    QTest::newRow("no UIDPLUS")
        << "S: * OK ready\n"
           "C: C1 LOGIN \"u\" \"p\"\n"
           "S: C1 OK [CAPABILITY IMAP4rev1 IDLE] Logged in\n" +
               select + store +
               "C: C4 EXPUNGE\nS: * 3 EXPUNGE\nS: * 1 EXPUNGE\nS: C4 OK Expunge completed.\n";
    // The greeting lists UIDPLUS, yet with no code on the LOGIN reply the client still asks with
    // CAPABILITY. It recognises "uidplus" in lower case.
    QTest::newRow("asked for") << "S: * OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\n"
                                  "C: C1 LOGIN \"u\" \"p\"\n"
                                  "S: C1 OK Logged in\n" +
                                      select + store +
                                      "C: C4 CAPABILITY\n"
                                      "S: * CAPABILITY IMAP4rev1 uidplus\n"
                                      "S: C4 OK done\n"
                                      "C: C5 FETCH 1,3 (UID)\n"
                                      "S: * 1 FETCH (UID 11)\n"
                                      "S: * 3 FETCH (UID 13)\n"
                                      "S: C5 OK Fetch completed.\n"
                                      "C: C6 UID EXPUNGE 11,13\n"
                                      "S: C6 OK Expunge completed.\n";
}

void TestImap4Client::expunge()
{
    QFETCH(QByteArray, script);
    ScriptedServer server;
    server.script(script.constData());
    server.start();
    SocketConnection connection;
    Imap4Client client(connection);
    client.connectAndLogin(QStringLiteral("127.0.0.1"), server.port(), false, QStringLiteral("u"),
                           QStringLiteral("p"));
    QCOMPARE(client.selectInbox(), 3);
    client.markDeleted({1, 3});
    // The same numbers that were marked; with UIDPLUS they are first turned into UIDs by a FETCH.
    client.expunge({1, 3});
    client.expunge({}); // nothing to remove: nothing sent
    connection.close();
    QCOMPARE(server.finish(), QStringList());
}

// A refused expunge throws with the session still open and selected.
void TestImap4Client::expungeRefused()
{
    // The LOGIN reply's capabilities lack UIDPLUS, so the expunge is a plain EXPUNGE as C3,
    // refused by a tagged NO. The "* BYE" and C4 OK lines then serve the logout.
    FakeConnection connection("* OK ready\r\nC1 OK [CAPABILITY IMAP4rev1] in\r\n* 2 EXISTS\r\n"
                              "C2 OK\r\nC3 NO [CANNOT] Mailbox is read-only\r\n* BYE\r\nC4 OK\r\n");
    Imap4Client client(connection);
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    client.selectInbox();
    try {
        client.expunge({2});
        QFAIL("a refused EXPUNGE went unnoticed");
    } catch (const bf::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("[CANNOT] Mailbox is read-only"));
    }
    QVERIFY(client.isConnected());
    QCOMPARE(client.state(), Imap4Client::State::Selected);
    client.logout();
    // Logout still works after the refusal and uses the next tag, C4.
    QVERIFY(connection.written().endsWith("C3 EXPUNGE\r\nC4 LOGOUT\r\n"));
}

// The connected handler (which shows "Authenticating, please wait.") runs
// only once the greeting has come: a server that never greets never gets
// that far.
void TestImap4Client::greetingBeforeConnectedHandler()
{
    // With no bytes to read, the greeting never arrives, so connectAndLogin throws before the
    // handler is reached.
    FakeConnection connection("");
    Imap4Client client(connection);
    int calls = 0;
    client.setConnectedHandler([&] { ++calls; });
    QVERIFY_THROWS_EXCEPTION(
        bf::Error,
        client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p")));
    QCOMPARE(calls, 0);
    // The same client, now given a greeting and C1 OK, succeeds on the retry and runs the handler
    // once.
    connection.setServerBytes("* OK ready\r\nC1 OK\r\n");
    client.connectAndLogin(QString(), 143, false, QStringLiteral("u"), QStringLiteral("p"));
    QCOMPARE(calls, 1);
}

QTEST_GUILESS_MAIN(TestImap4Client)
#include "tst_imap4client.moc"
