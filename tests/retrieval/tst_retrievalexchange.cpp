/*
 * Runs whole check-mail exchanges through the POP3 and IMAP4 sources and RetrievalRun, with each
 * server reply scripted as raw bytes and each client command checked byte for byte. Most tests
 * build a server script, wrap it in a FakeConnection (or WriteLog, which also records when each
 * write happened), hand it to a Pop3Source or Imap4Source, then call listHeaders() before
 * getAndDelete() or download(), because rows exist only after listing. A Fixture gives each test
 * its own temporary database, settings file and scripted dialogs. Dialog texts must be announced
 * through expect… calls before the step that shows them. Stored and committed message counts are
 * read back from the InMBX table to check what reached the store, and when.
 */
#include "TestMail.h"

#include "retrieval/RetrievalRun.h"
#include "retrieval/ServerMailSource.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include "protocols/SocketConnection.h"

#include "FakeConnection.h"
#include "ScriptedDialogs.h"
#include "ScriptedServer.h"
#include "TestCertificate.h"

#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// Keeps every write apart, with the number of stored messages at the time.
class WriteLog : public FakeConnection
{
public:
    // The callback is called once per write, so it can report how many messages the store held at
    // the moment each command went out.
    WriteLog(const QByteArray &server, std::function<int()> stored)
        : FakeConnection(server), m_stored(std::move(stored))
    {
    }
    // One entry per call to write(), so commands sent together in one write stay together in one
    // entry, which is what the pipelining tests compare.
    QByteArrayList writes;
    // Parallel to writes: entry i is the callback's value when writes[i] was sent.
    QList<int> storedAtWrite;
    // The write is logged before it is passed on, so the count reflects the store before the fake
    // server answers the command.
    void write(const QByteArray &bytes) override
    {
        writes.append(bytes);
        storedAtWrite.append(m_stored());
        FakeConnection::write(bytes);
    }

private:
    // Called on every write; the lambdas given to it capture the Fixture by reference, so the
    // Fixture must outlive this connection.
    std::function<int()> m_stored;
};

// A whole check-mail run through the real POP3 and IMAP4 clients, with the
// server's side played from a script: the exact bytes the run sends.
class TstRetrievalExchange : public QObject
{
    Q_OBJECT

    static QByteArray headerOf(const QByteArray &message)
    {
        // Keeps the header lines up to and including the last line's CRLF, without the blank
        // separator line; the IMAP scripts add that blank line back when they build a header
        // literal.
        return message.left(message.indexOf("\r\n\r\n") + 2);
    }
    static QList<QByteArray> messages()
    {
        return {TestMail::plain("one"), TestMail::plain("two"), TestMail::plain("three")};
    }
    static QByteArray literal(const QByteArray &data)
    {
        // Builds an IMAP literal, the byte count in braces followed by CRLF and the data, e.g.
        // "abc" becomes "{3}\r\nabc".
        return "{" + QByteArray::number(data.size()) + "}\r\n" + data;
    }

    static IncomingServer popAccount()
    {
        // Host "h", user "u", password "p" on port 110; the IMAP4 tests build the same account
        // with the leading flag false and port 143.
        return {true, QStringLiteral("h"), 110, false, QStringLiteral("u"), QStringLiteral("p")};
    }
    // The server's side of USER, PASS, STAT and the listing of the messages,
    // LIST n answering 100 n.
    static QByteArray pop3Listed(const QList<QByteArray> &m)
    {
        // Greeting, USER, PASS, then the STAT reply giving the message count and a fixed total of
        // 900, whatever the messages' sizes.
        QByteArray server = "+OK\r\n+OK\r\n+OK\r\n+OK " + QByteArray::number(m.size()) + " 900\r\n";
        // Each message gets a TOP reply (header, then the terminating dot line) followed by its
        // LIST reply, so message 2 is listed as "+OK 2 200".
        for (qsizetype i = 0; i < m.size(); ++i)
            server += "+OK\r\n" + headerOf(m[i]) + ".\r\n+OK " + QByteArray::number(i + 1) + " " +
                      QByteArray::number(100 * (i + 1)) + "\r\n";
        return server;
    }

    // Members are built in declaration order, so the temporary directory exists before the store
    // and the settings file are created inside it, and is removed only after both are destroyed.
    struct Fixture {
        QTemporaryDir dir;
        TDataForm data{dir.path()};
        Settings settings{dir.filePath(QStringLiteral("MailClient.ini"))};
        ScriptedDialogs dialogs;
    };

    static QStringList bodies(Fixture &f)
    {
        // ID order is insertion order, so the list follows the order in which the run stored the
        // messages.
        Statement st(f.data.database(), QStringLiteral("SELECT Msg FROM InMBX ORDER BY ID"));
        QStringList out;
        while (st.step())
            out.append(st.text(0));
        return out;
    }

    static int stored(Fixture &f)
    {
        // Runs on the store's own connection, so it also counts rows not yet committed;
        // committed() counts only what another connection sees.
        Statement st(f.data.database(), QStringLiteral("SELECT COUNT(*) FROM InMBX"));
        st.step();
        return int(st.integer(0));
    }

private slots:
    // Default rules, the second of three rows unticked.
    void pop3()
    {
        const QList<QByteArray> m = messages();
        // Greeting, USER, PASS, STAT, then a TOP and LIST pair per message, with LIST giving the
        // message's real byte size.
        QByteArray server = "+OK POP3 ready\r\n+OK\r\n+OK\r\n+OK 3 900\r\n";
        for (int i = 0; i < 3; ++i)
            server += "+OK\r\n" + headerOf(m[i]) + ".\r\n+OK " + QByteArray::number(i + 1) + " " +
                      QByteArray::number(m[i].size()) + "\r\n";
        // Only the ticked rows are retrieved; every row, ticked or not, is deleted under the
        // default rules.
        server += "+OK\r\n" + m[0] + ".\r\n+OK\r\n"; // RETR 1, DELE 1
        // Row 2 is unticked, so the server sees only a DELE for it, never a RETR.
        server += "+OK\r\n";                         // DELE 2
        server += "+OK\r\n" + m[2] + ".\r\n+OK\r\n"; // RETR 3, DELE 3
        FakeConnection connection(server);
        Pop3Source source(connection, popAccount());
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        // Listing sends TOP n 0 and LIST n for each message, filling rows with subject and size.
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(run.rows()[2].subject, QStringLiteral("three"));
        QCOMPARE(run.rows()[2].size, m[2].size());
        // Rows are returned by reference, so unticking here changes what getAndDelete() retrieves.
        run.rows()[1].ticked = false;
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        // Pins the order: all listing first, then each ticked message's RETR before its DELE, and
        // QUIT last.
        QCOMPARE(connection.written(),
                 QByteArray("USER u\r\nPASS p\r\nSTAT\r\n"
                            "TOP 1 0\r\nLIST 1\r\nTOP 2 0\r\nLIST 2\r\nTOP 3 0\r\nLIST 3\r\n"
                            "RETR 1\r\nDELE 1\r\nDELE 2\r\nRETR 3\r\nDELE 3\r\nQUIT\r\n"));
        // Two stored: messages 1 and 3; message 2 was deleted without being retrieved.
        QCOMPARE(stored(f), 2);
        // An empty unread buffer shows that every scripted reply was consumed, so the client read
        // exactly as many replies as commands it sent.
        QVERIFY(connection.unread().isEmpty());
    }

    void imap4()
    {
        const QList<QByteArray> m = messages();
        // The LOGIN reply advertises UIDPLUS in its response code, so the client later expunges by
        // UID without sending CAPABILITY.
        QByteArray server = "* OK IMAP4rev1 ready\r\n"
                            "C1 OK [CAPABILITY IMAP4rev1 UIDPLUS] LOGIN completed\r\n"
                            "* 3 EXISTS\r\n* 0 RECENT\r\nC2 OK [READ-WRITE] SELECT completed\r\n";
        // Header fetches are tagged C3 to C5, one per message; the literal carries the header plus
        // its blank line.
        for (int i = 0; i < 3; ++i)
            server += "* " + QByteArray::number(i + 1) + " FETCH (RFC822.HEADER " +
                      literal(headerOf(m[i]) + "\r\n") + ")\r\nC" + QByteArray::number(3 + i) +
                      " OK FETCH completed\r\n";
        server += "* 1 FETCH (RFC822 " + literal(m[0]) + ")\r\nC6 OK FETCH completed\r\n";
        server += "* 3 FETCH (RFC822 " + literal(m[2]) + ")\r\nC7 OK FETCH completed\r\n";
        // One STORE flags all three messages, the unticked one included, just as POP3 deletes
        // unticked rows.
        server += "C8 OK STORE completed\r\n";
        // With UIDPLUS, the UIDs are fetched so the expunge touches only the messages this run
        // flagged: 101, 102, 103.
        server += "* 1 FETCH (UID 101)\r\n* 2 FETCH (UID 102)\r\n* 3 FETCH (UID 103)\r\n"
                  "C9 OK FETCH completed\r\n";
        // The script sends the EXPUNGE replies in descending order, the order a server reports
        // them in as the numbers shift.
        server += "* 3 EXPUNGE\r\n* 2 EXPUNGE\r\n* 1 EXPUNGE\r\nC10 OK Expunge completed\r\n";
        server += "* BYE\r\nC11 OK LOGOUT completed\r\n";
        FakeConnection connection(server);
        Imap4Source source(connection, {false, QStringLiteral("h"), 143, false, QStringLiteral("u"),
                                        QStringLiteral("p")});
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        // Only RFC822.HEADER is fetched, with no size item, and the row's size reads 9999.
        QCOMPARE(run.rows()[0].size, 9999);
        // The unticked message 2 gets no RFC822 fetch, so C6 and C7 fetch messages 1 and 3.
        run.rows()[1].ticked = false;
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QCOMPARE(connection.written(),
                 QByteArray("C1 LOGIN \"u\" \"p\"\r\nC2 SELECT \"INBOX\"\r\n"
                            "C3 FETCH 1 (RFC822.HEADER)\r\nC4 FETCH 2 (RFC822.HEADER)\r\nC5 FETCH "
                            "3 (RFC822.HEADER)\r\n"
                            "C6 FETCH 1 (RFC822)\r\nC7 FETCH 3 (RFC822)\r\n"
                            "C8 STORE 1,2,3 +FLAGS.SILENT (\\Deleted)\r\n"
                            "C9 FETCH 1,2,3 (UID)\r\nC10 UID EXPUNGE 101,102,103\r\n"
                            "C11 LOGOUT\r\n"));
        QCOMPARE(stored(f), 2);
        QVERIFY(connection.unread().isEmpty());
    }

    // The FETCH commands are pipelined, and a server may answer them
    // interleaved: the data of later fetches, even a later command's tagged
    // refusal, before the earlier command's tagged reply (as Dovecot does).
    void imap4InterleavedReplies()
    {
        const QList<QByteArray> m = messages();
        // The replies carry no CAPABILITY response code, so the client has no UIDPLUS to go on
        // when it comes to expunging.
        QByteArray server = "* OK ready\r\nC1 OK\r\n* 3 EXISTS\r\nC2 OK\r\n";
        server += "* 1 FETCH (RFC822.HEADER " + literal(headerOf(m[0]) + "\r\n") + ")\r\n";
        // An extra FLAGS item before the header must be skipped while the header literal is still
        // found.
        server += "* 3 FETCH (FLAGS (\\Recent) RFC822.HEADER " + literal(headerOf(m[2]) + "\r\n") +
                  ")\r\n";
        // The BAD for C4 arrives before the OK for C3, so tagged replies must be matched by tag,
        // not by arrival order.
        server += "C4 BAD Error in IMAP command FETCH: Invalid messageset\r\nC3 OK\r\nC5 OK\r\n";
        server += "* 1 FETCH (RFC822 " + literal(m[0]) + ")\r\n* 3 FETCH (RFC822 " + literal(m[2]) +
                  ")\r\n";
        server += "C6 OK\r\nC7 OK\r\nC8 OK\r\n";
        // CAPABILITY is asked here because login told nothing; without UIDPLUS the run falls back
        // to a plain EXPUNGE.
        server += "* CAPABILITY IMAP4rev1 IDLE\r\nC9 OK\r\n"; // no UIDPLUS
        server += "* 3 EXPUNGE\r\n* 1 EXPUNGE\r\nC10 OK\r\nC11 OK\r\n";
        FakeConnection connection(server);
        Imap4Source source(connection, {false, QStringLiteral("h"), 143, false, QStringLiteral("u"),
                                        QStringLiteral("p")});
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        // The refused fetch of message 2 drops that row, leaving two.
        QCOMPARE(run.rows().size(), 2);
        QCOMPARE(run.rows()[0].subject, QStringLiteral("one"));
        // The row keeps the server's message number 3, not its position in the list, so later
        // commands address the right message.
        QCOMPARE(run.rows()[1].number, 3);
        QCOMPARE(run.rows()[1].subject, QStringLiteral("three"));
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QCOMPARE(connection.written(),
                 QByteArray("C1 LOGIN \"u\" \"p\"\r\nC2 SELECT \"INBOX\"\r\n"
                            "C3 FETCH 1 (RFC822.HEADER)\r\nC4 FETCH 2 (RFC822.HEADER)\r\nC5 FETCH "
                            "3 (RFC822.HEADER)\r\n"
                            "C6 FETCH 1 (RFC822)\r\nC7 FETCH 3 (RFC822)\r\n"
                            "C8 STORE 1,3 +FLAGS.SILENT (\\Deleted)\r\nC9 CAPABILITY\r\n"
                            "C10 EXPUNGE\r\nC11 LOGOUT\r\n"));
        QCOMPARE(stored(f), 2);
        QVERIFY(connection.unread().isEmpty());
    }

    // More messages than the pipelining window: the replies still pair up.
    void imap4LongPipeline()
    {
        const int count = 40;
        // Tags run C1 LOGIN, C2 SELECT, C3 to C42 header fetches, C43 to C82 message fetches, then
        // C83 to C86.
        QByteArray server =
            "* OK ready\r\nC1 OK\r\n* " + QByteArray::number(count) + " EXISTS\r\nC2 OK\r\n";
        QList<QByteArray> m;
        for (int i = 1; i <= count; ++i)
            m.append(TestMail::plain("message " + QByteArray::number(i)));
        // Header fetch i carries tag 2 + i; for i = 40 that is C42.
        for (int i = 1; i <= count; ++i)
            server += "* " + QByteArray::number(i) + " FETCH (RFC822.HEADER " +
                      literal(headerOf(m[i - 1]) + "\r\n") + ")\r\nC" + QByteArray::number(2 + i) +
                      " OK\r\n";
        // Message fetch i carries tag 2 + count + i; for i = 1 that is C43, for i = 40 that is
        // C82.
        for (int i = 1; i <= count; ++i)
            server += "* " + QByteArray::number(i) + " FETCH (RFC822 " + literal(m[i - 1]) +
                      ")\r\nC" + QByteArray::number(2 + count + i) + " OK\r\n";
        // STORE, CAPABILITY (none told), EXPUNGE, LOGOUT.
        for (int tag = 3 + 2 * count; tag <= 6 + 2 * count; ++tag)
            server += "C" + QByteArray::number(tag) + " OK\r\n";
        FakeConnection connection(server);
        Imap4Source source(connection, {false, QStringLiteral("h"), 143, false, QStringLiteral("u"),
                                        QStringLiteral("p")});
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(run.rows().size(), count);
        QCOMPARE(run.rows()[count - 1].subject, QStringLiteral("message %1").arg(count));
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QCOMPARE(stored(f), count);
        QVERIFY(connection.unread().isEmpty());
        // With count 40, LOGOUT is tag 6 + 80 = 86, directly after the EXPUNGE.
        QVERIFY(connection.written().endsWith(" EXPUNGE\r\nC" + QByteArray::number(6 + 2 * count) +
                                              " LOGOUT\r\n"));
    }

    // A refused TOP leaves that message out; a refused RETR keeps it on the
    // server; the numbers of the others stay their own. No size is asked of
    // the refused header, although the commands are pipelined.
    void pop3Refusals()
    {
        const QList<QByteArray> m = messages();
        QByteArray server = "+OK\r\n+OK\r\n+OK\r\n+OK 3 900\r\n";
        // Message 1 is listed normally, with LIST giving size 100.
        server += "+OK\r\n" + headerOf(m[0]) + ".\r\n+OK 1 100\r\n";
        // TOP 2 is refused, so no LIST 2 may be sent for it.
        server += "-ERR no such message\r\n";
        server += "+OK\r\n" + headerOf(m[2]) + ".\r\n+OK 3 300\r\n";
        // RETR 1 is refused, so no DELE 1 follows and message 1 stays on the server.
        server += "-ERR busy\r\n";                   // RETR 1
        server += "+OK\r\n" + m[2] + ".\r\n+OK\r\n"; // RETR 3, DELE 3
        FakeConnection connection(server);
        Pop3Source source(connection, popAccount());
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        // The refused header leaves only messages 1 and 3 as rows.
        QCOMPARE(run.rows().size(), 2);
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        // LIST 2 is absent, and DELE appears only for message 3.
        QCOMPARE(connection.written(),
                 QByteArray("USER u\r\nPASS p\r\nSTAT\r\nTOP 1 0\r\nLIST 1\r\nTOP 2 0\r\n"
                            "TOP 3 0\r\nLIST 3\r\nRETR 1\r\nRETR 3\r\nDELE 3\r\nQUIT\r\n"));
        // Only message 3 reached the store; message 1's RETR was refused.
        QCOMPARE(stored(f), 1);
        // The second row is message 3 and keeps the size 300 from "+OK 3 300".
        QCOMPARE(run.rows()[1].size, 300);
    }

    // The commands go out ahead of the replies, in the order they would go
    // one by one: a LIST with the next TOP once the header was answered, the
    // messages to keep in one write, while a DELE waits until its message is
    // stored, and the RETR after it for its reply.
    void pop3Pipelining_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QByteArrayList>("writes");
        QTest::addColumn<QList<int>>("storedAtWrite");
        // Each TOP reply lets LIST n and TOP n+1 go out together as one write; the last listing
        // write is LIST 3 alone.
        const QByteArray login[] = {"USER u\r\n",
                                    "PASS p\r\n",
                                    "STAT\r\n",
                                    "TOP 1 0\r\n",
                                    "LIST 1\r\nTOP 2 0\r\n",
                                    "LIST 2\r\nTOP 3 0\r\n",
                                    "LIST 3\r\n"};
        QByteArrayList start(std::begin(login), std::end(login));
        // When deleting, each message is its own RETR write followed by its DELE once stored: the
        // counts run 0 through the seven listing writes and RETR 1, then 1,1,2,2,3,3 through the
        // DELEs, the next RETRs and QUIT.
        QTest::newRow("deleting") << true << start + QByteArrayList{"RETR 1\r\n", "DELE 1\r\n",
                                                                    "RETR 2\r\n", "DELE 2\r\n",
                                                                    "RETR 3\r\n", "DELE 3\r\n",
                                                                    "QUIT\r\n"}
                                  << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3};
        // When keeping, all three RETRs go out in one write with nothing stored yet; QUIT goes out
        // after all three are stored.
        QTest::newRow("keeping") << false
                                 << start +
                                        QByteArrayList{"RETR 1\r\nRETR 2\r\nRETR 3\r\n", "QUIT\r\n"}
                                 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 3};
    }
    void pop3Pipelining()
    {
        QFETCH(bool, deleting);
        QFETCH(QByteArrayList, writes);
        QFETCH(QList<int>, storedAtWrite);
        const QList<QByteArray> m = messages();
        // Lists with sizes 100, 200 and 300 from pop3Listed.
        QByteArray server = pop3Listed(m);
        for (int i = 0; i < 3; ++i)
            server += "+OK\r\n" + m[i] + ".\r\n" + (deleting ? "+OK\r\n" : "");
        Fixture f;
        // Switches deleting off or on for this row through the same setting the run reads.
        f.settings.writeBool(QStringLiteral("CITransferToMailBox"),
                             QStringLiteral("DeleteFromServer"), deleting);
        // Counts through the store's own connection, so the log shows messages stored, not yet
        // committed, at each write.
        WriteLog connection(server, [&] { return stored(f); });
        Pop3Source source(connection, popAccount());
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(run.rows()[2].size, 300);
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QCOMPARE(connection.writes, writes);
        // Proves each DELE went out only after its message was in the store.
        QCOMPARE(connection.storedAtWrite, storedAtWrite);
        QCOMPARE(stored(f), 3);
        QVERIFY(connection.unread().isEmpty());
    }

    // The messages another connection sees: the committed ones.
    static int committed(Fixture &f)
    {
        // A second, read-only connection opened on the existing store file sees only committed
        // rows, unlike stored().
        Database other;
        other.open(f.data.databasePath(), Database::OpenMode::MustExist,
                   Database::Access::ReadOnly);
        Statement st(other, QStringLiteral("SELECT COUNT(*) FROM InMBX"));
        st.step();
        return int(st.integer(0));
    }

    // Messages are committed in groups, yet nothing is deleted on the server
    // before its message is committed: POP3 carries out its DELEs at QUIT,
    // which goes out only once all three are committed; IMAP4 flags them
    // with the STORE, which waits for the commit as well.
    void deletionWaitsForCommit_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::newRow("POP3") << true;
        QTest::newRow("IMAP4") << false;
    }
    void deletionWaitsForCommit()
    {
        QFETCH(bool, pop);
        const QList<QByteArray> m = messages();
        QByteArray server;
        if (pop) {
            // Each message is followed by its DELE reply, since deleting is the default.
            server = pop3Listed(m);
            for (int i = 0; i < 3; ++i)
                server += "+OK\r\n" + m[i] + ".\r\n+OK\r\n";
        } else {
            server = "* OK ready\r\nC1 OK\r\n* 3 EXISTS\r\nC2 OK\r\n";
            for (int i = 0; i < 3; ++i)
                server += "* " + QByteArray::number(i + 1) + " FETCH (RFC822.HEADER " +
                          literal(headerOf(m[i]) + "\r\n") + ")\r\nC" + QByteArray::number(3 + i) +
                          " OK\r\n";
            for (int i = 0; i < 3; ++i)
                server += "* " + QByteArray::number(i + 1) + " FETCH (RFC822 " + literal(m[i]) +
                          ")\r\nC" + QByteArray::number(6 + i) + " OK\r\n";
            // Tags C9 to C12 follow the three header fetches C3 to C5 and the three message
            // fetches C6 to C8.
            server +=
                "C9 OK\r\nC10 OK\r\nC11 OK\r\nC12 OK\r\n"; // STORE, CAPABILITY, EXPUNGE, LOGOUT
        }
        Fixture f;
        // Unlike pop3Pipelining, the log records committed counts, so it shows when the group was
        // committed relative to each write.
        WriteLog connection(server, [&] { return committed(f); });
        // RetrievalRun takes the source through MailSource, so one test body serves both
        // protocols.
        std::unique_ptr<MailSource> source;
        if (pop)
            source = std::make_unique<Pop3Source>(connection, popAccount());
        else
            source = std::make_unique<Imap4Source>(
                connection, IncomingServer{false, QStringLiteral("h"), 143, false,
                                           QStringLiteral("u"), QStringLiteral("p")});
        RetrievalRun run(*source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QCOMPARE(committed(f), 3);
        QVERIFY(connection.unread().isEmpty());
        // For POP3 the last command is QUIT, where deletions are carried out; for IMAP4 it is the
        // STORE that flags the messages.
        const QByteArray last = pop ? "QUIT\r\n" : "C9 STORE 1,2,3 +FLAGS.SILENT (\\Deleted)\r\n";
        const qsizetype at = connection.writes.indexOf(last);
        QVERIFY(at >= 0);
        // All three were committed by the time that command went out.
        QCOMPARE(connection.storedAtWrite[at], 3);
        // Nothing had been committed while the messages came in: one group.
        QCOMPARE(connection.storedAtWrite[at - 1], 0);
    }

    // More messages than the window: the replies still pair up.
    void pop3LongPipeline()
    {
        // Seventy messages, more than the IMAP4 long test, so the POP3 pipeline also has to wrap
        // around its window.
        const int count = 70;
        QList<QByteArray> m;
        for (int i = 1; i <= count; ++i)
            m.append(TestMail::plain("message " + QByteArray::number(i)));
        QByteArray server = pop3Listed(m);
        for (int i = 1; i <= count; ++i)
            server += "+OK\r\n" + m[i - 1] + ".\r\n";
        FakeConnection connection(server);
        Pop3Source source(connection, popAccount());
        Fixture f;
        // Keeping the messages means the script has no DELE replies and the end is RETR 70 then
        // QUIT.
        f.settings.writeBool(QStringLiteral("CITransferToMailBox"),
                             QStringLiteral("DeleteFromServer"), false);
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(run.rows().size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(run.rows()[i].subject, QStringLiteral("message %1").arg(i + 1));
            // Sizes come from pop3Listed's LIST replies: row i shows 100 × (i + 1), e.g. row 69
            // shows 7000.
            QCOMPARE(run.rows()[i].size, (i + 1) * 100);
        }
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QCOMPARE(stored(f), count);
        QVERIFY(connection.unread().isEmpty());
        QVERIFY(connection.written().endsWith("RETR 70\r\nQUIT\r\n"));
    }

    // A refused DELE ends the run: nothing after it was sent ahead, and the
    // message stays stored, committed.
    void pop3RefusedDelete()
    {
        const QList<QByteArray> m = messages();
        // Only the first two messages are listed.
        QByteArray server = pop3Listed(m.mid(0, 2));
        // RETR 1 succeeds and DELE 1 is refused; there is no reply for a RETR 2.
        server += "+OK\r\n" + m[0] + ".\r\n-ERR mailbox locked\r\n";
        FakeConnection connection(server);
        Pop3Source source(connection, popAccount());
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        QString error;
        try {
            // download() is called directly, and the refusal surfaces as an Error thrown out of
            // it.
            run.download();
        } catch (const Error &e) {
            error = e.message();
        }
        // The error message is the server's text after -ERR.
        QCOMPARE(error, QStringLiteral("mailbox locked"));
        // RETR 2 was not sent ahead of the DELE reply, so nothing follows DELE 1.
        QVERIFY(connection.written().endsWith("LIST 2\r\nRETR 1\r\nDELE 1\r\n"));
        QCOMPARE(stored(f), 1);
        // Message 1 was committed before the exception left the run.
        QCOMPARE(committed(f), 1); // committed although the run ended with an error
        QVERIFY(connection.unread().isEmpty());
    }

    // Replies still on their way are read before QUIT: closing a socket with
    // unread data resets it, and the server might never carry out the QUIT.
    void pop3QuitReadsPendingReplies()
    {
        const QList<QByteArray> m = messages();
        QByteArray server = "+OK\r\n+OK\r\n+OK\r\n";
        for (int i = 0; i < 3; ++i)
            server += "+OK\r\n" + m[i] + ".\r\n";
        FakeConnection connection(server);
        Pop3Source source(connection, popAccount());
        // Consumes the greeting and the USER and PASS replies, leaving the three message replies.
        source.connectAndLogin();
        // Announces messages 1 to 3, so the first retrieve can send all three RETRs at once.
        source.expectMessages({1, 2, 3}, {});
        // Only message 1 is read; the replies for 2 and 3 are still pending when disconnect() is
        // called.
        QVERIFY(source.retrieve(1));
        source.disconnect();
        // QUIT is the last command, written after the three pipelined RETRs.
        QCOMPARE(connection.written(),
                 QByteArray("USER u\r\nPASS p\r\nRETR 1\r\nRETR 2\r\nRETR 3\r\nQUIT\r\n"));
        QVERIFY(connection.unread().isEmpty());
    }

    // The server goes away in the middle of a message: the message before it
    // stays stored, no QUIT is sent (so the server deletes nothing), and the
    // user is told.
    void pop3ConnectionLost()
    {
        const QList<QByteArray> m = messages();
        QByteArray server = pop3Listed(m.mid(0, 2));
        server += "+OK\r\n" + m[0] + ".\r\n+OK\r\n";
        // Message 2 is cut short after 40 bytes, so the connection ends mid-message.
        server += "+OK\r\n" + m[1].left(40); // cut off
        FakeConnection connection(server);
        Pop3Source source(connection, popAccount());
        Fixture f;
        QStringList status;
        // The first callback collects status lines; the other two are left empty.
        RetrievalRun run(source, f.data, f.settings, f.dialogs,
                         {[&](const QString &l) { status.append(l); }, {}, {}});
        run.listHeaders();
        f.dialogs.expectInformation(QStringLiteral(
            "The connection to the server was lost. The 1 message(s) stored before that are kept; "
            "nothing was deleted on the server, so they will be listed again next time."));
        // getAndDelete() reports the lost connection in its outcome instead of throwing.
        const RetrievalRun::Outcome outcome = run.getAndDelete();
        QVERIFY(outcome.connectionLost);
        // Nothing follows RETR 2: no DELE 2 and no QUIT.
        QVERIFY(connection.written().endsWith("RETR 2\r\n"));
        // Only message 1 was stored; its DELE was answered, but with no QUIT sent the server
        // carries out no deletions.
        QCOMPARE(stored(f), 1);
    }

    void imapSelectRefused()
    {
        // LOGIN succeeds and SELECT is refused; C3 answers the LOGOUT that close() sends.
        FakeConnection connection("* OK ready\r\nC1 OK\r\nC2 NO [NONEXISTENT] Mailbox doesn't "
                                  "exist: INBOX\r\n* BYE\r\nC3 OK\r\n");
        Imap4Source source(connection, {false, QStringLiteral("h"), 143, false, QStringLiteral("u"),
                                        QStringLiteral("p")});
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        f.dialogs.expectMessage(QStringLiteral("Error selecting INBOX"),
                                QStringLiteral("Brightfern mail"), Dialogs::Icon::None, Dialogs::Ok,
                                Dialogs::Ok);
        // A refused SELECT is its own listing outcome and leaves the connection open.
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::SelectRefused);
        QVERIFY(source.isConnected());
        // close() ends the still-open session with LOGOUT as the next tag, C3.
        run.close();
        QVERIFY(connection.written().endsWith("C3 LOGOUT\r\n"));
    }

    void pop3WrongPassword()
    {
        // Greeting and USER accepted, PASS refused.
        FakeConnection connection("+OK ready\r\n+OK\r\n-ERR [AUTH] Authentication failed.\r\n");
        Pop3Source source(connection, popAccount());
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        // The dialog text is the server's text after -ERR, behind a fixed prefix.
        f.dialogs.expectInformation(
            QStringLiteral("An error occured: [AUTH] Authentication failed."));
        // A failed login counts as ConnectFailed, and the source is left disconnected.
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::ConnectFailed);
        QVERIFY(!source.isConnected());
    }

    // IMAP4 without UIDPLUS, and the server refuses the EXPUNGE: the status
    // box says so, nothing is lost, the run ends with LOGOUT as usual.
    void imap4ExpungeRefused()
    {
        const QList<QByteArray> m = messages();
        QByteArray server = "* OK ready\r\nC1 OK [CAPABILITY IMAP4rev1 IDLE] Logged in\r\n"
                            "* 1 EXISTS\r\nC2 OK\r\n";
        server += "* 1 FETCH (RFC822.HEADER " + literal(headerOf(m[0]) + "\r\n") + ")\r\nC3 OK\r\n";
        server += "* 1 FETCH (RFC822 " + literal(m[0]) + ")\r\nC4 OK\r\nC5 OK\r\n";
        // STORE (C5) is accepted, EXPUNGE (C6) is refused, and LOGOUT (C7) still follows.
        server += "C6 NO [CANNOT] Mailbox is read-only\r\n* BYE\r\nC7 OK\r\n";
        FakeConnection connection(server);
        Imap4Source source(connection, {false, QStringLiteral("h"), 143, false, QStringLiteral("u"),
                                        QStringLiteral("p")});
        Fixture f;
        QStringList status;
        RetrievalRun run(source, f.data, f.settings, f.dialogs,
                         {[&](const QString &l) { status.append(l); }, {}, {}});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QVERIFY(connection.written().endsWith(
            "C5 STORE 1 +FLAGS.SILENT (\\Deleted)\r\nC6 EXPUNGE\r\nC7 LOGOUT\r\n"));
        // The server's refusal text, with its response code, is quoted in the last status line.
        QCOMPARE(status.last(),
                 QStringLiteral("The server did not remove the messages marked as deleted "
                                "([CANNOT] Mailbox is read-only); they stay on the server, marked "
                                "as deleted."));
        QCOMPARE(stored(f), 1);
        QVERIFY(connection.unread().isEmpty());
    }

    // A message with a 20,000-character line (as some HTML newsletters
    // have) is stored whole, and the run goes on to the next one.
    void pop3LongLine()
    {
        // The line is 6 + 20000 + 5 = 20011 characters.
        const QByteArray line = "Start " + QByteArray(20000, 'w') + " end.";
        QList<QByteArray> m = {TestMail::plain("long", line + "\n"), TestMail::plain("after")};
        QByteArray server = pop3Listed(m);
        // RETR 1, DELE 1, RETR 2, DELE 2, in that order.
        server += "+OK\r\n" + m[0] + ".\r\n+OK\r\n+OK\r\n" + m[1] + ".\r\n+OK\r\n";
        FakeConnection connection(server);
        Pop3Source source(connection, popAccount());
        Fixture f;
        RetrievalRun run(source, f.data, f.settings, f.dialogs, {});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        const QStringList b = bodies(f);
        QCOMPARE(b.size(), 2);
        // The Msg column holds the body, here the long line ending in CRLF, whole.
        QCOMPARE(b[0], QString::fromLatin1(line + "\r\n"));
        QVERIFY(connection.written().endsWith("RETR 1\r\nDELE 1\r\nRETR 2\r\nDELE 2\r\nQUIT\r\n"));
        QVERIFY(connection.unread().isEmpty());
    }

    // A message past the account's limit is skipped with a status line and
    // left on the server; the run goes on to the next and ends with QUIT.
    void pop3TooLarge()
    {
        QList<QByteArray> m = {TestMail::plain("one"),
                               TestMail::plain("big", QByteArray("0123456789\n").repeated(300)),
                               TestMail::plain("three")};
        QByteArray server = pop3Listed(m);
        server += "+OK\r\n" + m[0] + ".\r\n+OK\r\n";
        // RETR 2 still went out pipelined, so its whole reply is scripted and must be read even
        // though it is skipped; no DELE reply follows.
        server += "+OK\r\n" + m[1] + ".\r\n";
        server += "+OK\r\n" + m[2] + ".\r\n+OK\r\n";
        FakeConnection connection(server);
        IncomingServer account = popAccount();
        // The limit of 2000 applies to messages being retrieved; message 2 alone exceeds it.
        account.messageLimit = 2000;
        Pop3Source source(connection, account);
        Fixture f;
        QStringList status;
        RetrievalRun run(source, f.data, f.settings, f.dialogs,
                         {[&](const QString &l) { status.append(l); }, {}, {}});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QVERIFY(status.contains(QStringLiteral(
            "Message 2 was skipped and stays on the server: The message is larger than 2000 "
            "bytes.")));
        // No DELE 2, so the skipped message stays on the server.
        QVERIFY(connection.written().endsWith(
            "RETR 1\r\nDELE 1\r\nRETR 2\r\nRETR 3\r\nDELE 3\r\nQUIT\r\n"));
        QCOMPARE(stored(f), 2);
        QVERIFY(connection.unread().isEmpty());
    }

    // IMAP4: a literal past the limit is skipped; a message another client
    // deleted meanwhile comes back as NIL. Neither is stored or flagged.
    void imap4TooLargeAndGone()
    {
        QList<QByteArray> m = {TestMail::plain("big", QByteArray("0123456789\n").repeated(300)),
                               TestMail::plain("gone"), TestMail::plain("three")};
        QByteArray server = "* OK ready\r\nC1 OK [CAPABILITY IMAP4rev1 UIDPLUS] in\r\n"
                            "* 3 EXISTS\r\nC2 OK\r\n";
        for (int i = 0; i < 3; ++i)
            server += "* " + QByteArray::number(i + 1) + " FETCH (RFC822.HEADER " +
                      literal(headerOf(m[i]) + "\r\n") + ")\r\nC" + QByteArray::number(3 + i) +
                      " OK\r\n";
        server += "* 1 FETCH (RFC822 " + literal(m[0]) + ")\r\nC6 OK\r\n";
        // NIL in place of a literal marks a message that is gone.
        server += "* 2 FETCH (RFC822 NIL)\r\nC7 OK\r\n";
        server += "* 3 FETCH (RFC822 " + literal(m[2]) + ")\r\nC8 OK\r\n";
        // C9 is the STORE; the UID fetch returns 33 for message 3 alone, which C11 then expunges.
        server += "C9 OK\r\n* 3 FETCH (UID 33)\r\nC10 OK\r\nC11 OK\r\nC12 OK\r\n";
        FakeConnection connection(server);
        IncomingServer account = {false, QStringLiteral("h"), 143,
                                  false, QStringLiteral("u"), QStringLiteral("p")};
        account.messageLimit = 2000;
        Imap4Source source(connection, account);
        Fixture f;
        QStringList status;
        RetrievalRun run(source, f.data, f.settings, f.dialogs,
                         {[&](const QString &l) { status.append(l); }, {}, {}});
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::Listed);
        f.dialogs.expectInformation(QStringLiteral("Operation complete"));
        run.getAndDelete();
        QVERIFY(status.contains(QStringLiteral(
            "Message 1 was skipped and stays on the server: The message is larger than 2000 "
            "bytes.")));
        QVERIFY(status.contains(QStringLiteral("Message 2 is no longer on the server (another "
                                               "program deleted it): nothing was stored.")));
        // Only message 3 is flagged and expunged; since login advertised UIDPLUS, no CAPABILITY is
        // sent.
        QVERIFY(connection.written().endsWith("C9 STORE 3 +FLAGS.SILENT (\\Deleted)\r\n"
                                              "C10 FETCH 3 (UID)\r\nC11 UID EXPUNGE 33\r\n"
                                              "C12 LOGOUT\r\n"));
        QCOMPARE(stored(f), 1);
        QVERIFY(connection.unread().isEmpty());
    }

    // A server that accepts the connection but never greets: the connection
    // fails after the connect time-out with the connection-failure text, and
    // "Authenticating, please wait." is never shown.
    void noGreeting()
    {
        // Accepts connections but sends nothing, so no greeting ever arrives.
        ScriptedServer server; // silent
        server.start();
        SocketConnection socket;
        IncomingServer account = popAccount();
        account.host = QStringLiteral("127.0.0.1");
        account.port = server.port();
        // A time-out of 300, reported below as "1 seconds" in the status line.
        account.connectTimeout = 300;
        Pop3Source source(socket, account);
        Fixture f;
        QStringList status;
        RetrievalRun run(source, f.data, f.settings, f.dialogs,
                         {[&](const QString &l) { status.append(l); }, {}, {}});
        f.dialogs.expectInformation(
            QStringLiteral("Can't connect to server, please check your connection."));
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::ConnectFailed);
        // The login status is never shown, because no greeting arrived to log in after.
        QVERIFY(!status.contains(QStringLiteral("Authenticating, please wait.")));
        QVERIFY(status.contains(QStringLiteral("The server did not answer within 1 seconds.")));
        QCOMPARE(status.last(),
                 QStringLiteral("Can't connect to server, please check your connection."));
        // The socket is closed after the time-out.
        QVERIFY(!socket.isOpen());
        QCOMPARE(server.finish(), QStringList());
    }

    // Refusing an untrusted certificate shows that reason, not the text of a
    // connection that failed.
    void certificateRefused()
    {
        TestCertificate certificate;
        // Trusting only a CA with the same name but another key makes the server's certificate
        // fail verification.
        TestCertificate stranger; // the only CA trusted (of the same name, another key)
        // Points the TLS library's trust store at the stranger's CA file, and unsetting
        // SSL_CERT_DIR keeps other trusted CAs out.
        qputenv("SSL_CERT_FILE", QFile::encodeName(stranger.caFile()));
        qunsetenv("SSL_CERT_DIR");
        ScriptedServer server;
        server.useTls(certificate);
        server.start();
        Fixture f;
        SocketConnection socket(&f.dialogs);
        IncomingServer account = popAccount();
        account.host = QStringLiteral("localhost");
        account.port = server.port();
        account.tls = true;
        Pop3Source source(socket, account);
        QStringList status;
        RetrievalRun run(source, f.data, f.settings, f.dialogs,
                         {[&](const QString &l) { status.append(l); }, {}, {}});
        const QString text = QStringLiteral(
            "The certificate of localhost was refused: certificate signature failure.");
        // The certificate dialog is expected for this host and port, answered with false.
        f.dialogs.expectCertificate(QStringLiteral("localhost"), server.port(), false);
        f.dialogs.expectInformation(text);
        QCOMPARE(run.listHeaders(), RetrievalRun::Listing::ConnectFailed);
        // The last status line gives the certificate reason, and the generic connection-failure
        // text never appears.
        QCOMPARE(status.last(), text);
        QVERIFY(!status.contains(
            QStringLiteral("Can't connect to server, please check your connection.")));
        QCOMPARE(server.finish(), QStringList());
    }

    void ports_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pop");
        QTest::addColumn<int>("port");
        // Empty text gives the protocol's default, 110 for POP3 and 143 for IMAP4.
        QTest::newRow("empty pop") << QString() << true << 110;
        QTest::newRow("empty imap") << QString() << false << 143;
        // Surrounding blanks are trimmed before parsing.
        QTest::newRow("blanks") << QStringLiteral(" 995 ") << true << 995;
        // Text that is not a number falls back to the default.
        QTest::newRow("letters") << QStringLiteral("99x") << false << 143;
        // A number past the largest port falls back to the default.
        QTest::newRow("too big") << QStringLiteral("70000") << true << 110;
    }
    void ports()
    {
        QFETCH(QString, text);
        QFETCH(bool, pop);
        QFETCH(int, port);
        // The int cast lets QCOMPARE compare against the int column whatever type portFrom
        // returns.
        QCOMPARE(int(IncomingServer::portFrom(text, pop)), port);
    }
};

// Runs every private slot without a GUI application; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstRetrievalExchange)
#include "tst_retrievalexchange.moc"
