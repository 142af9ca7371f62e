/*
 * Runs bfmail-tool show on messages placed in a MessageStoreFixture, which init builds before each
 * test and cleanup destroys after it. Each test adds a row, and sometimes an attachment list, then
 * starts the tool with the fixture's folder, a mailbox name and a message id and compares stdout,
 * stderr and the exit code. The expected text shows stored CRLF line ends printed as LF, and the
 * order header lines, blank line, body and then "Attachments:" with one name per line. One test
 * checks that showing leaves the READ column at 0, and another checks that an empty folder gets no
 * store file.
 */
#include "MessageStoreFixture.h"

#include <QProcess>
#include <QTest>

using namespace bf;

// Name of the mailbox most tests add to and show from.
static const QString In = QStringLiteral("In");

class TstShow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;

    struct Run {
        int code;
        QString out;
        QString err;
    };
    Run run(const QStringList &args)
    {
        QProcess p;
        // "show" is put in front of the arguments. Start failures are not checked separately; they
        // end up as a timeout or a nonzero code.
        p.start(qEnvironmentVariable("BF_TOOL"), QStringList{QStringLiteral("show")} + args);
        if (!p.waitForFinished(60000))
            return {-1, QString(), QStringLiteral("timed out")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void init() { m_store = std::make_unique<MessageStoreFixture>(); }
    void cleanup() { m_store.reset(); }

    void printsThePaneAndTheAttachments()
    {
        const qint64 id = m_store->add(In, QStringLiteral("From: a@x\r\nTo: b@y\r\nTo: c@z\r\n"),
                                       QStringLiteral("Hello\r\nthere\r\n"), 0, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\n/home/u/b.txt\r\n"));
        const Run r = run({m_store->folder(), In, QString::number(id)});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The second To header prints as a bare "c@z" line after the first. Subject and Date print
        // empty although the message has neither, and the CRLF-separated attachment list prints
        // one entry per line after the body.
        QCOMPARE(r.out,
                 QStringLiteral("From: a@x\nTo: b@y\nc@z\nSubject: \nDate: \n\nHello\nthere\n"
                                "Attachments:\na.pdf\n/home/u/b.txt\n"));
        // Looking does not mark the message read.
        QCOMPARE(m_store->column(In, id, QStringLiteral("READ")).toInt(), 0);
    }

    void allHeadersFromTheSettingsFile()
    {
        // With AllHeaders set in ApplOptions, the expected output is every stored header in stored
        // order, X-A included, and no empty Subject or Date lines.
        m_store->settings().writeBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"),
                                      true);
        const qint64 id =
            m_store->add(QStringLiteral("Sent"), QStringLiteral("X-A: 1\r\nFrom: a@x\r\n"),
                         QStringLiteral("body"));
        const Run r = run({m_store->folder(), QStringLiteral("Sent"), QString::number(id)});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("X-A: 1\nFrom: a@x\n\nbody\n"));
    }

    void htmlBodyListsTheTemporaryFile()
    {
        const qint64 id = m_store->add(In, QStringLiteral("From: a@x\r\nTo: b@y\r\n"),
                                       QStringLiteral("<html>Hi</html>"));
        const Run r = run({m_store->folder(), In, QString::number(id)});
        QCOMPARE(r.code, 0);
        // An HTML body is not printed as text. The pane instead ends by listing a temporary .htm
        // file under Attachments.
        QVERIFY(r.out.contains(QStringLiteral("\nCan't display html email. ")));
        QVERIFY(r.out.endsWith(QStringLiteral("\nAttachments:\ntmp2007abc.htm\n")));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such message")
            << QStringList{In, QStringLiteral("99")} << 1
            << QStringLiteral("There is no message 99 in the mailbox In.");
        QTest::newRow("no such mailbox")
            << QStringList{QStringLiteral("Nope"), QStringLiteral("1")} << 1
            << QStringLiteral("There is no mailbox \"Nope\" in the store.");
        QTest::newRow("missing argument") << QStringList{In} << 2 << QStringLiteral("usage:");
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The fixture folder is put in front so the rows need only the mailbox and the id.
        const Run r = run(QStringList{m_store->folder()} + args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // On any of these errors stdout stays empty.
        QCOMPARE(r.out, QString());
    }

    void missingStoredHtmlFile()
    {
        const qint64 id = m_store->add(
            In, QStringLiteral("From: a@x\r\nTo: b@y\r\n"),
            QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n"), 0, true);
        m_store->addAttachmentList(id, In, QStringLiteral("htmlEmail1.html\r\n"));
        const Run r = run({m_store->folder(), In, QString::number(id)});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QStringLiteral("From: a@x\nTo: b@y\nSubject: \nDate: \n\n"));
        QVERIFY(r.err.contains(QStringLiteral("htmlEmail1.html")));
    }

    void noStoreInTheFolder()
    {
        QTemporaryDir empty;
        const Run r = run({empty.path(), In, QStringLiteral("1")});
        QCOMPARE(r.code, 1);
        // Showing from a folder with no store fails with 1 and must not create bfMail.mdb there.
        QVERIFY(!QFile::exists(QDir(empty.path()).filePath(QStringLiteral("bfMail.mdb"))));
    }
};

QTEST_GUILESS_MAIN(TstShow)
#include "tst_show.moc"
