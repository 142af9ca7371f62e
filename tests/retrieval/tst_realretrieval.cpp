/*
 * Runs check-mail sessions end to end against live POP3 and IMAP4 servers found through the
 * environment. Each test runs once per row of protocol and TLS. A test fills the user's mailbox
 * through TestServers, builds a Run that wires a socket, a recording connection, a MailSource and
 * a RetrievalRun over a temporary store and settings file, then calls listHeaders() before
 * getAndDelete(). It then checks the store tables, the saved attachment names, the commands the
 * connection recorded and the message files left on the server. Every dialog a step will show is
 * announced to ScriptedDialogs before that step runs.
 */
#include "RecordingConnection.h"
#include "StoreFaults.h"
#include "TestMail.h"

#include "protocols/SocketConnection.h"
#include "retrieval/RetrievalRun.h"
#include "retrieval/ServerMailSource.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include "ScriptedDialogs.h"
#include "TestServers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// Check-mail runs against the real Dovecot of scripts/test-servers.sh, over
// POP3 and IMAP4, plain and TLS. This program owns the user JUDY.
class TstRealRetrieval : public QObject
{
    Q_OBJECT

    TestServers m_servers;

    // One self-contained session. The members are declared so that each is built after what it
    // uses: the folder before the store and settings inside it, and the socket before the
    // connection, source and run. They are destroyed in reverse, so run goes before source and
    // connection goes before socket.
    struct Run {
        QTemporaryDir dir;
        // Built from dir.path(), so dir must stay declared above it.
        TDataForm data{dir.path()};
        Settings settings{dir.filePath(QStringLiteral("MailClient.ini"))};
        ScriptedDialogs dialogs;
        SocketConnection socket;
        // Wraps socket and keeps the lines sent through it, which the tests read back through
        // lines and sent().
        RecordingConnection connection{socket};
        std::unique_ptr<MailSource> source;
        // Holds references to source, data, settings and dialogs. Being the last of them declared,
        // it is the first destroyed.
        std::unique_ptr<RetrievalRun> run;
        // Filled by the status hook with lines from both the connection and the run, in the order
        // they arrive.
        QStringList status;

        Run(const TestServers &servers, const TestServers::User &user, bool pop, bool tls)
        {
            // Picks one of four ports. For example, pop=true with tls=false takes pop3Port(), and
            // pop=false with tls=true takes imapsPort().
            const quint16 port = pop ? (tls ? servers.pop3sPort() : servers.pop3Port())
                                     : (tls ? servers.imapsPort() : servers.imapPort());
            // The braced settings go in the order protocol flag, host, port, TLS flag, user name,
            // password.
            source = makeMailSource(connection,
                                    {pop, servers.hostName(), port, tls, user.name, user.password});
            RetrievalRun::Hooks hooks;
            // Captures this, so the lines land in this Run's list for as long as it lives.
            hooks.status = [this](const QString &line) { status.append(line); };
            // The same handler goes to the connection, so protocol-level lines such as
            // authentication progress reach the same list.
            connection.setStatusHandler(hooks.status);
            run = std::make_unique<RetrievalRun>(*source, data, settings, dialogs, hooks);
        }
        // Reads the Hdrs column of a mailbox table in ID order and cuts the Subject value out of
        // each header block.
        QStringList subjects(const QString &table = QStringLiteral("InMBX"))
        {
            Statement st(data.database(), QStringLiteral("SELECT Hdrs FROM ") + table +
                                              QStringLiteral(" ORDER BY ID"));
            QStringList out;
            while (st.step()) {
                const QString hdrs = st.text(0);
                // Eleven is the length of the searched text "\r\nSubject: ", so at points at the
                // first character of the value.
                const qsizetype at = hdrs.indexOf(QStringLiteral("\r\nSubject: ")) + 11;
                // Takes everything up to the next CRLF after the value. The stored blocks end in
                // CRLF, so a last Subject line is cut correctly too.
                out.append(hdrs.mid(at, hdrs.indexOf(QStringLiteral("\r\n"), at) - at));
            }
            return out;
        }
    };

    // Four rows cover POP3 and IMAP4, each plain and with TLS, all against the same server user.
    void addRows()
    {
        QTest::addColumn<bool>("pop");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("userKey");
        QTest::newRow("POP3") << true << false << QStringLiteral("JUDY");
        QTest::newRow("POP3 TLS") << true << true << QStringLiteral("JUDY");
        QTest::newRow("IMAP4") << false << false << QStringLiteral("JUDY");
        QTest::newRow("IMAP4 TLS") << false << true << QStringLiteral("JUDY");
    }

    // Empties the mailbox, then drops count messages. Message i has subject "message i", body
    // "Text i." and one attachment named filei.txt; those are the names the tests compare against.
    TestServers::User fill(const QString &key, int count)
    {
        const TestServers::User user = m_servers.user(key);
        m_servers.clearMailbox(user);
        for (int i = 1; i <= count; ++i)
            m_servers.dropMessage(
                user, TestMail::withAttachments("message " + QByteArray::number(i),
                                                "Text " + QByteArray::number(i) + ".",
                                                {{"file" + QByteArray::number(i) + ".txt",
                                                  "content " + QByteArray::number(i)}}));
        return user;
    }

    // Messages left on the server, and those of them flagged as deleted.
    QPair<int, int> onServer(const TestServers::User &user)
    {
        // Counts messages flagged deleted among the server's files.
        int flagged = 0;
        // Each file is one message in the user's Maildir.
        const QStringList files = m_servers.messageFiles(user);
        for (const QString &f : files)
            if (f.contains(QLatin1String(":2,")) &&
                f.section(QLatin1String(":2,"), 1).contains(QLatin1Char('T')))
                ++flagged;
        // Returns the total file count and the flagged count. In Maildir, the letters after ":2,"
        // are flags, and T marks a message as trashed. For example, files "a:2,S" and "b:2,ST"
        // give {2, 1}.
        return {int(files.size()), flagged};
    }

private slots:
    void initTestCase()
    {
        // When the servers are not available, every test in the program is skipped here.
        m_servers = TestServers::fromEnvironment();
        if (!m_servers.available())
            QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
    }
    // Runs before each test function, so the TLS rows connect with the test CA trusted.
    void init() { m_servers.trustTestCa(); }

    // Default rules with the second of three unticked: 1 and 3 stored in In,
    // all three deleted (POP3 at QUIT; IMAP4 flagged and expunged).
    void defaultRules_data() { addRows(); }
    void defaultRules()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        const TestServers::User user = fill(userKey, 3);
        Run r(m_servers, user, pop, tls);
        // listHeaders() must report Listed before rows() holds anything to tick or untick.
        QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(r.run->rows().size(), 3);
        QCOMPARE(r.run->rows()[1].subject, QStringLiteral("message 2"));
        QCOMPARE(r.run->rows()[1].from, QStringLiteral("Anna Berg <anna@example.org>"));
        // Unticks the second of the three rows, so only messages 1 and 3 should reach the In
        // table.
        r.run->rows()[1].ticked = false;
        // Announced before getAndDelete(), which shows the dialog at its end.
        r.dialogs.expectInformation(QStringLiteral("Operation complete"));
        r.run->getAndDelete();
        QCOMPARE(r.subjects(),
                 QStringList({QStringLiteral("message 1"), QStringLiteral("message 3")}));
        // The attachment names come in attachment-record order: one file per stored message.
        QCOMPARE(MessageRecordFiles(r),
                 QStringList({QStringLiteral("file1.txt"), QStringLiteral("file3.txt")}));
        // The server carries out the deletions after our QUIT, whose reply
        // nobody waits for: give it the moment it needs.
        QTRY_COMPARE(onServer(user), qMakePair(0, 0));
        // For IMAP4 the deletion must go out as a UID-based expunge. sentCommand ignores the tag
        // in front of it.
        if (!pop)
            QVERIFY(sentCommand(r, "UID EXPUNGE ")); // Dovecot offers UIDPLUS
        // Both lines reach status, one through the connection's handler and the other through the
        // run's hook.
        QVERIFY(r.status.contains(QStringLiteral("Authenticating, please wait.")));
        QVERIFY(r.status.contains(QStringLiteral("New messages count: 3")));
    }

    // With the delete flag off the messages stay and are listed again; an
    // IMAP4 run with nothing to delete sends no STORE.
    void keepOnServer_data() { addRows(); }
    void keepOnServer()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        const TestServers::User user = fill(userKey, 2);
        // Two passes, each with a fresh Run and temporary store, over the same server mailbox. The
        // second pass finding both messages again shows the first deleted nothing.
        for (int pass = 0; pass < 2; ++pass) {
            Run r(m_servers, user, pop, tls);
            // Written into the Settings object this run was given, before listHeaders() is called.
            r.settings.writeBool(QStringLiteral("CITransferToMailBox"),
                                 QStringLiteral("DeleteFromServer"), false);
            QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::Listed);
            QCOMPARE(r.run->rows().size(), 2);
            r.dialogs.expectInformation(QStringLiteral("Operation complete"));
            r.run->getAndDelete();
            QCOMPARE(r.subjects().size(), 2);
            // The two literals join into "C5 STORE", a tagged IMAP4 command. For POP3 the check is
            // that no DELE went out.
            QVERIFY(!r.connection.sent(pop ? "DELE"
                                           : "C"
                                             "5 STORE"));
            QVERIFY(!r.connection.sent("STORE") && !r.connection.sent("C6 STORE") &&
                    !r.connection.sent("C7 STORE"));
            // Both messages are still there, and neither carries the trashed flag.
            QCOMPARE(onServer(user).first, 2);
            QCOMPARE(onServer(user).second, 0);
        }
    }

    // Unticked items with the transfer box ticked and no target go to Trash.
    void uncheckedToTrash_data() { addRows(); }
    void uncheckedToTrash()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        const TestServers::User user = fill(userKey, 2);
        Run r(m_servers, user, pop, tls);
        // With this box ticked and no target mailbox set, unticked rows go to the Trash table
        // instead of being left out.
        r.settings.writeBool(QStringLiteral("UCITransferToMailBox"),
                             QStringLiteral("UCTransToMbxChk"), true);
        r.run->listHeaders();
        // Unticks the first message, so message 1 ends up in TrashMBX and message 2 in InMBX.
        r.run->rows()[0].ticked = false;
        r.dialogs.expectInformation(QStringLiteral("Operation complete"));
        r.run->getAndDelete();
        QCOMPARE(r.subjects(QStringLiteral("TrashMBX")),
                 QStringList({QStringLiteral("message 1")}));
        QCOMPARE(r.subjects(), QStringList({QStringLiteral("message 2")}));
    }

    // A message that the server hands out with an mbox "From " line in front
    // of its header block keeps its headers and its attachments, and the
    // header list shows its sender and subject.
    void mboxSeparatorLine_data() { addRows(); }
    void mboxSeparatorLine()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        const TestServers::User user = m_servers.user(userKey);
        m_servers.clearMailbox(user);
        // The message starts with a mailbox separator line, converted to CRLF ends like the rest
        // of the test mail.
        m_servers.dropMessage(
            user, TestMail::crlf("From anna@example.org Tue Mar  3 14:05:09 2009\n") +
                      TestMail::withAttachments("Imported", "From the archive.",
                                                {{"old.pdf", "%PDF old", "application/pdf"}}));
        Run r(m_servers, user, pop, tls);
        QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(r.run->rows().size(), 1);
        QCOMPARE(r.run->rows()[0].subject, QStringLiteral("Imported"));
        QCOMPARE(r.run->rows()[0].from, QStringLiteral("Anna Berg <anna@example.org>"));
        r.dialogs.expectInformation(QStringLiteral("Operation complete"));
        r.run->getAndDelete();
        QCOMPARE(r.subjects(), QStringList({QStringLiteral("Imported")}));
        QCOMPARE(MessageRecordFiles(r), QStringList({QStringLiteral("old.pdf")}));
        Statement st(r.data.database(), QStringLiteral("SELECT Hdrs, Msg, HasAttc FROM InMBX"));
        QVERIFY(st.step());
        // The stored header block starts at the Received line, so the separator line was dropped
        // rather than kept as a header.
        QVERIFY(st.text(0).startsWith(QStringLiteral("Received: ")));
        QVERIFY(!st.text(0).contains(QStringLiteral("From anna@example.org Tue")));
        QCOMPARE(st.text(1), QStringLiteral("From the archive.\r\n"));
        // HasAttc holds 1 because the PDF part was saved.
        QCOMPARE(st.integer(2), 1);
        // attachmentsFolder() is joined straight to the file name, so it ends with a separator.
        QFile saved(r.data.attachmentsFolder() + QStringLiteral("old.pdf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF old"));
    }

    // The server refuses the header of message 2: the others keep their own
    // numbers, and message 2 is neither downloaded nor deleted.
    void failedHeaderFetch_data() { addRows(); }
    void failedHeaderFetch()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        const TestServers::User user = fill(userKey, 3);
        Run r(m_servers, user, pop, tls);
        // Alters the bytes just before they go out. The request for message 2's header then asks
        // for message 99, which the server refuses, while the recorded lines still show what the
        // run meant to send.
        r.connection.rewrite = [](const QByteArray &bytes) {
            QByteArray out = bytes;
            out.replace("TOP 2 0", "TOP 99 0");
            out.replace("FETCH 2 (RFC822.HEADER)", "FETCH 99 (RFC822.HEADER)");
            return out;
        };
        QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(r.run->rows().size(), 2);
        // The row after the refused one keeps its server number 3 rather than being renumbered to
        // 2.
        QCOMPARE(r.run->rows()[1].number, 3);
        r.dialogs.expectInformation(QStringLiteral("Operation complete"));
        r.run->getAndDelete();
        QCOMPARE(r.subjects(),
                 QStringList({QStringLiteral("message 1"), QStringLiteral("message 3")}));
        if (pop) {
            // Commands sent ahead keep the order of one at a time, and no
            // size is asked of the refused header.
            QCOMPARE(r.connection.lines.mid(2),
                     QByteArrayList({"STAT", "TOP 1 0", "LIST 1", "TOP 2 0", "TOP 3 0", "LIST 3",
                                     "RETR 1", "DELE 1", "RETR 3", "DELE 3", "QUIT"}));
        }
        // Only message 2 is left on the server, unflagged.
        QTRY_COMPARE(onServer(user), qMakePair(1, 0));
    }

    // A full disk while storing: the run stops at once with one message
    // naming the folder; the messages stay on the server, not even flagged.
    void diskFull_data() { addRows(); }
    void diskFull()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        const TestServers::User user = m_servers.user(userKey);
        m_servers.clearMailbox(user);
        QByteArray big;
        // Builds a body of 4000 lines of 100 bytes each, about 400,000 bytes, so the first message
        // needs real space in the store.
        for (int i = 0; i < 4000; ++i)
            big += QByteArray(99, 'x') + "\n";
        m_servers.dropMessage(user, TestMail::plain("big", big));
        m_servers.dropMessage(user, TestMail::plain("small"));
        Run r(m_servers, user, pop, tls);
        r.run->listHeaders();
        // The disk is filled after the listing, so listing succeeds and the first store fails.
        StoreFaults::fillDisk(r.data.database());
        // The text names message 1 and zero earlier stored messages. The folder is the temporary
        // folder in native separators.
        r.dialogs.expectMessage(
            QStringLiteral("The disk is full: message 1 could not be stored in the folder %1. "
                           "Checking mail stopped there: the 0 message(s) stored before are kept, "
                           "and the messages not yet downloaded stay on the server. Please free "
                           "some disk space and check mail again.")
                .arg(QDir::toNativeSeparators(r.dir.path())),
            QStringLiteral("Write failed"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        r.run->getAndDelete();
        QVERIFY(r.subjects().isEmpty());
        if (pop)
            QVERIFY(!r.connection.sent("RETR 2")); // IMAP4 asked for it ahead
        QVERIFY(!sentCommand(r, pop ? "DELE" : "STORE"));
        QVERIFY(!sentCommand(r, "EXPUNGE"));
        // The session is still closed properly, even though it stops early.
        QVERIFY(sentCommand(r, pop ? "QUIT" : "LOGOUT"));
        // Both messages stay on the server, neither flagged.
        QCOMPARE(onServer(user), qMakePair(2, 0));
    }

    // IMAP4: a second check finds nothing more, so nothing is stored twice.
    void imapCheckTwice_data() { addRows(); }
    void imapCheckTwice()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        // The row is skipped for POP3, so only the two IMAP4 rows run this test.
        if (pop)
            QSKIP("IMAP4 only");
        const TestServers::User user = fill(userKey, 3);
        {
            // The first session lives in its own scope, so it is gone before the server is checked
            // and the second session opens.
            Run r(m_servers, user, pop, tls);
            QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::Listed);
            r.dialogs.expectInformation(QStringLiteral("Operation complete"));
            r.run->getAndDelete();
            QCOMPARE(r.subjects().size(), 3);
        }
        QCOMPARE(onServer(user), qMakePair(0, 0));
        Run again(m_servers, user, pop, tls);
        again.dialogs.expectInformation(QStringLiteral("No new messages"));
        // The second session finds an empty mailbox and shows its own dialog, so nothing can be
        // stored twice.
        QCOMPARE(again.run->listHeaders(), RetrievalRun::Listing::NoMessages);
        // Ends the session, which produced no rows to retrieve.
        again.run->close();
    }

    // An HTML newsletter with a 20,000-character line is stored whole, and
    // the messages after it as well; the run ends as usual.
    void longHtmlLine_data() { addRows(); }
    void longHtmlLine()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        const TestServers::User user = m_servers.user(userKey);
        m_servers.clearMailbox(user);
        QByteArray line = "<p>";
        // Appends links until the line reaches 20,000 characters. Each link adds about 45
        // characters, so a few hundred iterations are needed.
        for (int i = 0; line.size() < 20000; ++i)
            line += "<a href=\"https://example.org/" + QByteArray::number(i) + "\">item</a> ";
        line += "end of the long line</p>";
        // Guards the premise of the test: the line really is at least 20,000 characters long.
        QCOMPARE(line.size() >= 20000, true);
        m_servers.dropMessage(user,
                              TestMail::textAndHtml("newsletter", "Plain text.",
                                                    "<html><body>\n" + line + "\n</body></html>"));
        m_servers.dropMessage(user, TestMail::plain("after"));
        Run r(m_servers, user, pop, tls);
        QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::Listed);
        QCOMPARE(r.run->rows().size(), 2);
        r.dialogs.expectInformation(QStringLiteral("Operation complete"));
        r.run->getAndDelete();
        QCOMPARE(r.subjects(),
                 QStringList({QStringLiteral("newsletter"), QStringLiteral("after")}));
        const QStringList files = MessageRecordFiles(r);
        // Only the HTML part of the newsletter becomes a file. The plain message after it adds no
        // attachment entry.
        QCOMPARE(files, QStringList({QStringLiteral("htmlEmail1.html")}));
        QFile html(QDir(r.dir.path()).filePath(QStringLiteral("attachments/htmlEmail1.html")));
        QVERIFY(html.open(QIODevice::ReadOnly));
        // The file holds the long line whole, followed by CRLF, so the line was neither cut nor
        // wrapped.
        QVERIFY(html.readAll().contains(line + "\r\n"));
        QTRY_COMPARE(onServer(user), qMakePair(0, 0));
    }

    void wrongPassword_data() { addRows(); }
    void wrongPassword()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        QFETCH(QString, userKey);
        TestServers::User user = m_servers.user(userKey);
        // Only the password is changed, so the user name stays one the server knows.
        user.password = QStringLiteral("wrong");
        Run r(m_servers, user, pop, tls);
        // The expected text carries the server's own reply code, which differs between POP3 and
        // IMAP4.
        r.dialogs.expectInformation(
            pop ? QStringLiteral("An error occured: [AUTH] Authentication failed.")
                : QStringLiteral(
                      "An error occured: [AUTHENTICATIONFAILED] Authentication failed."));
        QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::ConnectFailed);
    }

    void unreachable()
    {
        // A normal Run is built first, then its source and run are replaced.
        Run r(m_servers, m_servers.user(QStringLiteral("JUDY")), true, false);
        // Port 1 on the test host, where the connection is expected to fail. The user name and
        // password are never used.
        r.source = makeMailSource(r.connection, {true, m_servers.host(), 1, false,
                                                 QStringLiteral("x"), QStringLiteral("y")});
        // Empty hooks, so the run itself adds no status lines.
        r.run = std::make_unique<RetrievalRun>(*r.source, r.data, r.settings, r.dialogs,
                                               RetrievalRun::Hooks{});
        r.dialogs.expectInformation(
            QStringLiteral("Can't connect to server, please check your connection."));
        QCOMPARE(r.run->listHeaders(), RetrievalRun::Listing::ConnectFailed);
    }

private:
    // A command line sent, IMAP4 tag left out.
    static bool sentCommand(const Run &r, const QByteArray &start)
    {
        // Matches a line either at its start or after its first space, which skips an IMAP4 tag.
        // For example, "C7 UID EXPUNGE 1:3" matches "UID EXPUNGE ". A line with no space is
        // compared whole twice.
        for (const QByteArray &line : r.connection.lines)
            if (line.startsWith(start) || line.mid(line.indexOf(' ') + 1).startsWith(start))
                return true;
        return false;
    }
    static QStringList MessageRecordFiles(Run &r)
    {
        QStringList out;
        // ATTCS holds one message's attachment names, each followed by CRLF.
        Statement st(r.data.database(), QStringLiteral("SELECT ATTCS FROM Attachm ORDER BY rowid"));
        // Names from all records are joined in rowid order. SkipEmptyParts drops the piece after
        // the last CRLF, so "a.txt\r\nb.pdf\r\n" gives two names.
        while (st.step())
            out += st.text(0).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return out;
    }
};

// Builds a test runner without a GUI application object; dialogs go through ScriptedDialogs
// instead.
QTEST_GUILESS_MAIN(TstRealRetrieval)
#include "tst_realretrieval.moc"
