// bfmail-tool reply, reply-all, forward and edit: the composer's fields for
// a stored message, the answers to the questions, the refusals.
#include "MessageStoreFixture.h"

#include "settings/AccountList.h"

#include <QProcess>
#include <QTest>

using namespace bf;

// Runs the tool binary named by the BF_TOOL environment variable as a child process, once per
// test, against a message store fixture. init rebuilds that fixture with one account, c@z, and
// cleanup discards it. Each test adds a message to a mailbox and passes the fixture's folder, the
// mailbox name and the message id as arguments. It then checks the exit code, standard output and
// standard error. Answers to the tool's questions go in as --yes or --no after the id.
static const QString In = QStringLiteral("In");

class TstToolReply : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;

    // One finished run: the exit code plus stdout and stderr, each decoded from UTF-8.
    struct Run {
        int code;
        QString out;
        QString err;
    };
    Run run(const QString &command, const QStringList &args)
    {
        QProcess p;
        // The subcommand goes first, ahead of the folder, mailbox and id arguments.
        p.start(qEnvironmentVariable("BF_TOOL"), QStringList{command} + args);
        // If waitForFinished returns false within 60000 ms, the result is code -1, empty output
        // and "timed out" in err, so the comparisons fail instead of hanging.
        if (!p.waitForFinished(60000))
            return {-1, QString(), QStringLiteral("timed out")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        AccountRecord a;
        a.email = QStringLiteral("c@z");
        // Registering c@z in the fixture's settings gives the tool one known account;
        // unknownAccountWithNo uses a To address outside it.
        AccountList(m_store->settings()).add(a);
    }
    void cleanup() { m_store.reset(); }

    // Two To lines in the header part join with ", "; the body's own "To:"
    // line is never read.
    void replyToAll()
    {
        const qint64 id = m_store->add(
            In, QStringLiteral("From: a@x\r\nTo: b@y\r\nTo: c@z\r\nSubject: Hi\r\nDate: today\r\n"),
            QStringLiteral("To: evil@x\r\nthere"), 0);
        const Run r =
            run(QStringLiteral("reply-all"), {m_store->folder(), In, QString::number(id)});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The sender is joined to the recipients with a bare comma, unlike the header To lines,
        // and every body line is quoted with ">".
        QCOMPARE(r.out, QStringLiteral("From-index: 0\nCaption: Reply to message\nTo: a@x,b@y, "
                                       "c@z\nCc: \nBcc: \nSubject: Re: Hi\nAttachments:\nBody:\n"
                                       "\nOn today you wrote:\n>To: evil@x\n>there\n"));
        // Replying must leave the message unread, so READ stays 0.
        QCOMPARE(m_store->column(In, id, QStringLiteral("READ")).toInt(), 0);
    }

    void forwardAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("attachments");
        // With --yes the attachment name is listed under Attachments:, and with --no the list is
        // empty so Body: follows directly.
        QTest::newRow("yes") << QStringLiteral("--yes") << QStringLiteral("a.pdf\n");
        QTest::newRow("no") << QStringLiteral("--no") << QString();
    }
    void forwardAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, attachments);
        const qint64 id =
            m_store->add(In, QStringLiteral("From: a@x\r\nTo: c@z\r\nSubject: Hi\r\n"),
                         QStringLiteral("body"), 1, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\n"));
        const Run r =
            run(QStringLiteral("forward"), {m_store->folder(), In, QString::number(id), answer});
        QCOMPARE(r.code, 0);
        // The attachment question goes to stderr, which keeps stdout for the composer fields.
        QVERIFY(r.err.startsWith(QStringLiteral("This email contains attachments.")));
        QVERIFY(r.out.contains(QStringLiteral("\nSubject: Fwd: Hi\nAttachments:\n") + attachments +
                               QStringLiteral("Body:\n\n----Original message----\nFrom: a@x\n")));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("message");
        QTest::newRow("reply in Sent")
            << QStringLiteral("reply") << QStringLiteral("Sent")
            << QStringLiteral("The Draft, Queued and Sent folders are special folders which does "
                              "not allow replying to messages.\n");
        QTest::newRow("edit in Trash")
            << QStringLiteral("edit") << QStringLiteral("Trash")
            << QStringLiteral(
                   "The In, Trash and Sent folders are special folders that cannot be edited.\n");
    }
    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, mailbox);
        QFETCH(QString, message);
        // Each row stores its message in the mailbox it names before running its command there.
        const qint64 id =
            m_store->add(mailbox, QStringLiteral("From: a@x\r\n"), QStringLiteral("b"));
        const Run r = run(command, {m_store->folder(), mailbox, QString::number(id)});
        // A refusal exits with 1, writes nothing to stdout and prints exactly the row's message on
        // stderr.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, message);
    }

    // No to the account question: nothing is filled.
    void unknownAccountWithNo()
    {
        const qint64 id =
            m_store->add(In, QStringLiteral("From: a@x\r\nTo: q@r\r\n"), QStringLiteral("b"));
        const Run r = run(QStringLiteral("reply"),
                          {m_store->folder(), In, QString::number(id), QStringLiteral("--no")});
        // Declining the confirmation exits with 1 and prints no fields.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QVERIFY(r.err.contains(QStringLiteral("Are you sure you want to reply to this message?")));
    }
};

QTEST_GUILESS_MAIN(TstToolReply)
#include "tst_toolreply.moc"
