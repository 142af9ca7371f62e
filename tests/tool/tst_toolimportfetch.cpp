// bfmail-tool import and fetch, run as a user runs them.
#include "store/TDataForm.h"

#include "TestServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

namespace
{

struct Run {
    int code;
    QString out;
    QString err;
};

// Each env entry is NAME=value, split at the first '=' so the value keeps any later '='. Entries
// are added on top of the current environment.
Run tool(const QStringList &args, const QStringList &env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(qEnvironmentVariable("BF_TOOL"), args);
    if (!p.waitForFinished(120000))
        return {-1, QString(), QStringLiteral("did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Fixture paths are built from BF_SOURCE_DIR.
QString fixture(const QString &name)
{
    return qEnvironmentVariable("BF_SOURCE_DIR") + QStringLiteral("/tests/retrieval/fixtures/") +
           name;
}

// This opens the store in the folder and returns the row count of the given table, so each call
// sees what earlier tool runs committed.
int count(const QString &folder, const QString &table)
{
    TDataForm data(folder);
    Statement st(data.database(), QStringLiteral("SELECT COUNT(*) FROM ") + table);
    st.step();
    return int(st.integer(0));
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The subject and body carry the number, so the three dropped messages differ from each other.
QByteArray message(int i)
{
    return "From: Anna <anna@example.org>\r\nTo: tom@example.net\r\nSubject: message " +
           QByteArray::number(i) + "\r\nDate: Tue, 3 Mar 2009 14:05:09 +0100\r\n\r\nText " +
           QByteArray::number(i) + ".\r\n";
}

} // namespace

class TstToolImportFetch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }

    // The two .eml fixtures and the two mbox entries make 4 messages. Files go in argument order,
    // so ID 3 is the first mbox message.
    void importEmlAndMbox()
    {
        QTemporaryDir dir;
        write(
            dir.filePath(QStringLiteral("old.mbox")),
            "From anna@example.org Tue Mar  3 14:05:09 2009\nSubject: first\n\n>From the start.\n\n"
            "From anna@example.org Tue Mar  3 14:06:09 2009\nSubject: second\n\nSecond.\n");
        const Run r = tool({QStringLiteral("import"), dir.path(), QStringLiteral("Trash"),
                            fixture(QStringLiteral("good/mixed-pdf-attachment.eml")),
                            fixture(QStringLiteral("broken/wrong-boundary.eml")),
                            dir.filePath(QStringLiteral("old.mbox"))});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Imported 4 of 4 message(s) into Trash.\n"));
        QCOMPARE(count(dir.path(), QStringLiteral("TrashMBX")), 4);
        // The PDF attachment from the fixture is saved under attachments/ in the store folder.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("attachments/report.pdf"))));
        TDataForm data(dir.path());
        Statement st(data.database(), QStringLiteral("SELECT Msg FROM TrashMBX WHERE ID = 3"));
        QVERIFY(st.step());
        // In the stored body the ">From" escape is undone and the LF line end becomes CRLF.
        QCOMPARE(st.text(0), QStringLiteral("From the start.\r\n"));
    }

    void importBadInput()
    {
        QTemporaryDir dir;
        Run r = tool({QStringLiteral("import"), dir.path(), QStringLiteral("Nowhere"),
                      fixture(QStringLiteral("good/plain-ascii.eml"))});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("There is no mailbox named \"Nowhere\".")),
                 qPrintable(r.err));
        // A missing file among good ones makes the run exit 1, but the good file is still
        // imported.
        r = tool({QStringLiteral("import"), dir.path(), QStringLiteral("In"),
                  dir.filePath(QStringLiteral("missing.eml")),
                  fixture(QStringLiteral("good/plain-ascii.eml"))});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("missing.eml")));
        QCOMPARE(count(dir.path(), QStringLiteral("InMBX")), 1); // the good file still came in
        // An empty file holds no message: it is reported, not stored as one.
        write(dir.filePath(QStringLiteral("empty.eml")), "\r\n");
        r = tool({QStringLiteral("import"), dir.path(), QStringLiteral("In"),
                  dir.filePath(QStringLiteral("empty.eml"))});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("holds no message")), qPrintable(r.err));
        QCOMPARE(count(dir.path(), QStringLiteral("InMBX")), 1);
        // With no mailbox or files, the arguments are refused with code 2.
        r = tool({QStringLiteral("import"), dir.path()});
        QCOMPARE(r.code, 2);
    }

    void fetchWithoutPasswordIsAnError()
    {
        QTemporaryDir dir;
        // Account 1 has a host and a user but no PW key; account 2 does not exist in the file at
        // all.
        write(dir.filePath(QStringLiteral("MailClient.ini")),
              "[Accounts]\r\nAccCount=1\r\n[1]\r\nIS=localhost\r\nUserNa=x\r\n");
        Run r = tool({QStringLiteral("fetch"), dir.path(), QStringLiteral("1")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("keeps no password")), qPrintable(r.err));
        r = tool({QStringLiteral("fetch"), dir.path(), QStringLiteral("2")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("There is no account \"2\"")), qPrintable(r.err));
    }

    // Against the real Dovecot (user NINA): every message ticked, the rules
    // of MailClient.ini, the status lines and the closing message printed.
    void fetchFromRealServer_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::addColumn<bool>("tls");
        QTest::newRow("POP3 TLS") << true << true;
        QTest::newRow("IMAP4") << false << false;
    }
    void fetchFromRealServer()
    {
        QFETCH(bool, pop);
        QFETCH(bool, tls);
        const TestServers servers = TestServers::fromEnvironment();
        if (!servers.available())
            QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
        const TestServers::User user = servers.user(QStringLiteral("NINA"));
        // The mailbox is emptied before three messages are dropped, so exactly 3 are new.
        servers.clearMailbox(user);
        for (int i = 1; i <= 3; ++i)
            servers.dropMessage(user, message(i));
        QTemporaryDir dir;
        // Only two rows are run: POP3 over TLS and IMAP without TLS.
        const quint16 port = pop ? (tls ? servers.pop3sPort() : servers.pop3Port())
                                 : (tls ? servers.imapsPort() : servers.imapPort());
        // The port goes under IP, and IsPop and IsSSL take 1 or 0. The CITransferToMailBox section
        // names Sent, which is where the fetched messages are expected to land.
        write(dir.filePath(QStringLiteral("MailClient.ini")),
              QStringLiteral("[Accounts]\r\nAccCount=1\r\n[1]\r\nUserNa=%1\r\nPW=%2\r\nIS="
                             "localhost\r\nIP=%3\r\nIsPop=%4\r\nIsSSL=%5\r\n"
                             "[CITransferToMailBox]\r\nMailBoxName=Sent\r\n")
                  .arg(user.name, user.password)
                  .arg(port)
                  .arg(pop ? 1 : 0)
                  .arg(tls ? 1 : 0)
                  .toUtf8());
        const Run r = tool({QStringLiteral("fetch"), dir.path(), QStringLiteral("1")},
                           {QStringLiteral("SSL_CERT_FILE=") + servers.caFile()});
        // On failure, both outputs are printed to show how far the fetch got.
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("Authenticating, please wait.\n")));
        QVERIFY(r.out.contains(QStringLiteral("New messages count: 3\n")));
        QVERIFY(r.out.endsWith(QStringLiteral("Operation complete\n")));
        QCOMPARE(count(dir.path(), QStringLiteral("SentMBX")), 3);
    }
};

QTEST_GUILESS_MAIN(TstToolImportFetch)
#include "tst_toolimportfetch.moc"
