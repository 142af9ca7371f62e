/*
 * Drives the bfmail-tool send-queued command as a child process against a store folder that starts
 * empty for each test. The helpers write account sections into MailClient.ini, save messages into
 * the Queued mailbox, run the tool and then count rows in QueuedMBX and SentMBX. initTestCase must
 * run first so that m_tool names the executable, and init gives each test a new QTemporaryDir, so
 * accounts and queued rows never carry over between tests. The real-server test also reads the
 * delivered maildir files to check which recipient got each message.
 */
#include "ParsedMail.h"
#include "TestServers.h"
#include "compose/ComposedMessage.h"
#include "compose/OutgoingMessageSaver.h"
#include "compose/QueuedSender.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/MessageRow.h"
#include "store/TDataForm.h"

#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// bfmail-tool send-queued: the queue sent without windows, against the test
// Postfix where it runs. This program owns the users RUTH and SAM (senders)
// and TINA (recipient).
class TstSendQueued : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every run() starts this path, so an empty BF_TOOL stops the whole test case at this
        // point instead of failing each test separately.
        m_tool = qEnvironmentVariable("BF_TOOL");
        QVERIFY2(!m_tool.isEmpty(), "BF_TOOL is not set");
        // available() on this value decides whether realServers runs or is skipped.
        m_servers = TestServers::fromEnvironment();
    }
    void init()
    {
        // Assigning a new unique_ptr deletes the previous QTemporaryDir, and that removes the
        // previous test's store and settings.
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void emptyQueue()
    {
        // Account 1 exists but nothing is queued, so the tool only prints its notice and exits
        // with 0.
        writeAccount(1, QStringLiteral("a@localhost"), QStringLiteral("a"), QStringLiteral("x"),
                     QStringLiteral("127.0.0.1"), 1);
        const Run r = run();
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("There are no messages in the Queued mailbox!\n"));
    }

    // Nobody can type a password: the message fails with an error and
    // stays queued.
    void blankPasswordFailsTheMessage()
    {
        // The password is a single space, which the test expects the tool to treat as no password.
        // The tool has no window to ask for one, so the message fails.
        writeAccount(1, QStringLiteral("a@localhost"), QStringLiteral("a"), QStringLiteral(" "),
                     QStringLiteral("127.0.0.1"), 1);
        queue(message(QStringLiteral("A <a@localhost>"), QStringLiteral("b@localhost"),
                      QStringLiteral("Hi")));
        const Run r = run();
        QCOMPARE(r.exitCode, 1);
        // The expected error is built from QueuedSender::noPasswordText(1), so the check follows
        // any change to that wording.
        QVERIFY2(r.err.contains(bf::QueuedSender::noPasswordText(1).toUtf8()), r.err.constData());
        // "( 1 / 1)" gives the message's place in the queue and the queue size. The summary then
        // counts the one unsent message, and the exit code is 1 because of it.
        QCOMPARE(r.out, QByteArray("( 1 / 1) Hi\nThere were errors trying to send your email(s)! "
                                   "1 email(s) not sent.\nDone (with errors)!\n"));
        // The failed message is still in QueuedMBX; nothing moved to Sent.
        QCOMPARE(count(QStringLiteral("QueuedMBX")), 1);
    }

    // Three queued: the first with a Bcc, the second with a folded To, the
    // third through an account whose log-in fails. Two end in Sent, one
    // stays queued, and every recipient got what was meant for it.
    void realServers()
    {
        if (!m_servers.available())
            QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
        const TestServers::User ruth = m_servers.user(QStringLiteral("RUTH"));
        const TestServers::User sam = m_servers.user(QStringLiteral("SAM"));
        const TestServers::User tina = m_servers.user(QStringLiteral("TINA"));
        // The mailboxes are emptied first, so the maildir counts below see only what this run
        // delivered.
        for (const TestServers::User &u : {ruth, sam, tina})
            m_servers.clearMailbox(u);
        writeAccount(1, ruth.address(), ruth.name, ruth.password, m_servers.hostName(),
                     m_servers.smtpPort());
        // Sam's account gets the password "wrong", so the Third message, sent from Sam's address,
        // fails at log-in.
        writeAccount(2, sam.address(), sam.name, QStringLiteral("wrong"), m_servers.hostName(),
                     m_servers.smtpPort());

        bf::ComposedMessage m1 = message(QStringLiteral("Ruth <") + ruth.address() +
                                             QLatin1Char('>'),
                                         sam.address(), QStringLiteral("First"));
        // Tina gets First only through Bcc. Her delivered copy must not carry a Bcc header, which
        // the loop over her files checks.
        m1.bcc = tina.address();
        queue(m1);
        {
            // A To folded over two lines, as a long header is stored.
            bf::TDataForm data(m_dir->path());
            // The row is built by hand instead of through OutgoingMessageSaver. This keeps the
            // stored To header folded with CRLF plus a space and leaves the body without a final
            // line break.
            bf::MessageRow row;
            row.hdrs = QStringLiteral("From: ") + ruth.address() + QStringLiteral("\r\nTo: ") +
                       sam.address() + QStringLiteral(",\r\n ") + tina.address() +
                       QStringLiteral("\r\nSubject: Second\r\n");
            row.msg = QStringLiteral("no final line break");
            // The enclosing block closes this TDataForm before queue() opens its own on the same
            // folder.
            bf::MessageRow::insert(data, QStringLiteral("Queued"), row);
        }
        queue(message(sam.address(), ruth.address(), QStringLiteral("Third")));

        const Run r = run();
        QCOMPARE(r.exitCode, 1);
        // The progress lines come in queue order, First to Third. startsWith and endsWith leave
        // room for whatever the tool prints between them.
        QVERIFY2(r.out.startsWith("( 1 / 3) First\n( 2 / 3) Second\n( 3 / 3) Third\n"),
                 r.out.constData());
        QVERIFY2(r.out.endsWith("There were errors trying to send your email(s)! 1 email(s) "
                                "not sent.\nDone (with errors)!\n"),
                 r.out.constData());
        QVERIFY2(r.err.contains("The following error accurred"), r.err.constData());
        // First and Second are sent; Third stays queued.
        QCOMPARE(count(QStringLiteral("SentMBX")), 2);
        QCOMPARE(count(QStringLiteral("QueuedMBX")), 1);
        {
            bf::TDataForm data(m_dir->path());
            // Descending ID puts the newest Sent row first, which is Second because it was sent
            // after First. Its body has gained a trailing CRLF.
            bf::Statement st(data.database(),
                             QStringLiteral("SELECT Msg FROM SentMBX ORDER BY ID DESC"));
            QVERIFY(st.step());
            QCOMPARE(st.text(0), QStringLiteral("no final line break\r\n"));
        }

        // Delivery may lag behind the tool's exit, so QTRY polls for up to 20 s. Sam receives
        // First (To) and Second (first folded To entry), and Tina receives First (Bcc) and Second
        // (second folded To entry), so both counts are 2.
        QTRY_COMPARE_WITH_TIMEOUT(m_servers.messageFiles(sam).size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_servers.messageFiles(tina).size(), 2, 20000);
        for (const QString &name : m_servers.messageFiles(tina)) {
            QFile file(tina.maildir + QStringLiteral("/new/") + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY(!text.contains("\nBcc:"));
        }
        // Ruth was the recipient of Third, whose log-in failed, so her mailbox stays empty.
        QCOMPARE(m_servers.messageFiles(ruth).size(), 0);
    }

private:
    struct Run {
        // Stays -1 when the tool does not start, runs longer than 120 s or crashes, so no
        // comparison with 0 or 1 can pass by chance.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run()
    {
        QProcess process;
        process.start(m_tool, {QStringLiteral("send-queued"), m_dir->path()});
        Run result;
        if (!process.waitForStarted())
            return result;
        // An abnormal exit also returns the default result, so exitCode -1 and out and err are
        // left empty.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
    // Writes section n and sets AccCount to n, so writing accounts 1 and then 2 leaves AccCount at
    // 2. The user name is also used as the real name, one host serves as both incoming and
    // outgoing server, only the outgoing port is written, and the account is POP without SSL.
    void writeAccount(int n, const QString &email, const QString &user, const QString &password,
                      const QString &host, int port)
    {
        bf::Settings settings(m_dir->filePath(QStringLiteral("MailClient.ini")));
        settings.writeInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), n);
        const QString s = QString::number(n);
        settings.writeString(s, QStringLiteral("RealN"), user);
        settings.writeString(s, QStringLiteral("EM"), email);
        settings.writeString(s, QStringLiteral("UserNa"), user);
        settings.writeString(s, QStringLiteral("PW"), password);
        settings.writeString(s, QStringLiteral("IS"), host);
        settings.writeString(s, QStringLiteral("OS"), host);
        settings.writeString(s, QStringLiteral("OP"), QString::number(port));
        settings.writeBool(s, QStringLiteral("IsPop"), true);
        settings.writeBool(s, QStringLiteral("IsSSL"), false);
    }
    static bf::ComposedMessage message(const QString &from, const QString &to,
                                       const QString &subject)
    {
        bf::ComposedMessage m;
        m.from = from;
        m.to = to;
        m.subject = subject;
        // The body is given as a list of lines, here two.
        m.body = {QStringLiteral("Hello"), QStringLiteral(".")};
        return m;
    }
    void queue(const bf::ComposedMessage &m)
    {
        bf::TDataForm data(m_dir->path());
        // A default-constructed ScriptedDialogs is handed to the saver as its dialog handler.
        ScriptedDialogs none;
        // When saving fails, QVERIFY returns only from this helper; the calling test keeps running
        // and fails later on its counts.
        QVERIFY(bf::OutgoingMessageSaver(data, none).SaveMsgToFiles(m, QStringLiteral("Queued")));
    }
    qint64 count(const QString &table)
    {
        bf::TDataForm data(m_dir->path());
        bf::Statement st(data.database(), QStringLiteral("SELECT count(*) FROM ") + table);
        // -1 when the query returns no row, which keeps that case apart from a real count of zero.
        return st.step() ? st.integer(0) : -1;
    }

    QString m_tool;
    TestServers m_servers;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TstSendQueued)
#include "tst_sendqueued.moc"
