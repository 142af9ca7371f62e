// bfmail-tool account and mailto-parse, run as a user runs them.
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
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

// Input is written only when it is not null. stdin is closed in every case, so a tool reading "-"
// sees the end. A run that does not finish in 60 s gives code -1.
Run tool(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(qEnvironmentVariable("BF_TOOL"), args);
    if (!input.isNull())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {-1, QString(), QStringLiteral("did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each literal "DIR" item becomes dir. Rows built with no dir get an empty string in that place,
// which refusals then overwrites at index 1.
QStringList args(std::initializer_list<const char *> items, const QString &dir = QString())
{
    QStringList list;
    for (const char *item : items)
        list += item == std::string_view("DIR") ? dir : QString::fromUtf8(item);
    return list;
}

} // namespace

class TstToolAccount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }

    void addSetListDelete()
    {
        QTemporaryDir dir;
        const QString d = dir.path();
        // Each add prints the new account's number, counting 1, 2, 3. The password has spaces
        // around it.
        Run r = tool(args({"account", "DIR", "add", "--email", "ann@example.org", "--name", "Ann",
                           "--password", " secret "},
                          d));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("1\n"));
        r = tool(args({"account", "DIR", "add", "--email", "bob@x.net", "--imap", "--ssl", "--user",
                       "bobby", "--incoming-server", "mail.x.net"},
                      d));
        QCOMPARE(r.out, QStringLiteral("2\n"));
        r = tool(args({"account", "DIR", "add", "--email", "cy@y.org"}, d));
        QCOMPARE(r.out, QStringLiteral("3\n"));
        {
            Settings settings(QDir(d).filePath(QStringLiteral("MailClient.ini")));
            AccountList accounts(settings);
            QCOMPARE(accounts.count(), 3);
            const AccountRecord ann = accounts.read(1);
            QCOMPARE(ann.realName, QStringLiteral("Ann"));
            QCOMPARE(ann.userName, QStringLiteral("ann")); // filled in from the address
            // With no servers given, they are derived from the address's domain with pop. and
            // smtp. prefixes, and POP without SSL gets ports 110 and 25.
            QCOMPARE(ann.incomingServer, QStringLiteral("pop.example.org"));
            QCOMPARE(ann.outgoingServer, QStringLiteral("smtp.example.org"));
            QCOMPARE(ann.incomingPort, QStringLiteral("110"));
            QCOMPARE(ann.outgoingPort, QStringLiteral("25"));
            QVERIFY(ann.password != QLatin1String("secret")); // scrambled
            // Read back through AccountList, the password has lost its surrounding spaces.
            QCOMPARE(accounts.storedPassword(1), QStringLiteral("secret"));
            const AccountRecord bob = accounts.read(2);
            QVERIFY(!bob.isPop);
            QVERIFY(bob.isSsl);
            QCOMPARE(bob.userName, QStringLiteral("bobby"));
            QCOMPARE(bob.incomingServer, QStringLiteral("mail.x.net"));
            // For IMAP with SSL both ports come out as 143, as this test expects.
            QCOMPARE(bob.incomingPort, QStringLiteral("143"));
            QCOMPARE(bob.outgoingPort, QStringLiteral("143"));
        }
        r = tool(args({"account", "DIR", "list"}, d));
        // Fields are number, address, Pop or Imap, and user name, separated by tabs. Cy's user
        // name comes from the part of the address before the @.
        QCOMPARE(r.out, QStringLiteral("1\tann@example.org\tPop\tann\n"
                                       "2\tbob@x.net\tImap\tbobby\n"
                                       "3\tcy@y.org\tPop\tcy\n"));

        r = tool(args(
            {"account", "DIR", "set", "2", "--pop", "--outgoing-port", "587", "--user", "bob"}, d));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        {
            Settings settings(QDir(d).filePath(QStringLiteral("MailClient.ini")));
            const AccountRecord bob = AccountList(settings).read(2);
            QVERIFY(bob.isPop);
            QCOMPARE(bob.incomingPort, QStringLiteral("110"));
            QCOMPARE(bob.outgoingPort, QStringLiteral("587"));
            QCOMPARE(bob.email, QStringLiteral("bob@x.net"));
        }

        // Deleting account 1 renumbers the rest: Bob becomes 1 and Cy becomes 2.
        QCOMPARE(tool(args({"account", "DIR", "delete", "1"}, d)).code, 0);
        r = tool(args({"account", "DIR", "list"}, d));
        QCOMPARE(r.out, QStringLiteral("1\tbob@x.net\tPop\tbob\n2\tcy@y.org\tPop\tcy\n"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("no @") << args({"account", "DIR", "add", "--email", "nobody"}) << 1
                              << QString();
        QTest::newRow("bad port") << args({"account", "DIR", "add", "--email", "a@b.org",
                                           "--incoming-port", "x1"})
                                  << 1 << QString();
        // Each row's folder gets exactly one account before the command runs, so the numbers run
        // from 1 to 1 and 4 is out of range.
        QTest::newRow("no such account") << args({"account", "DIR", "set", "4", "--user", "u"}) << 1
                                         << QStringLiteral("There is no account \"4\"; the "
                                                           "accounts are numbered 1 to 1.");
        QTest::newRow("delete without number")
            << args({"account", "DIR", "delete"}) << 2 << QString();
        QTest::newRow("unknown action") << args({"account", "DIR", "rename"}) << 2 << QString();
    }
    void refusals()
    {
        QFETCH(QStringList, command);
        QFETCH(int, code);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // Puts this row's temporary folder in place of the placeholder at index 1.
        command.replace(1, dir.path());
        QCOMPARE(tool(args({"account", "DIR", "add", "--email", "one@x.org"}, dir.path())).code, 0);
        // The settings bytes before the refused command, compared afterwards to prove it wrote
        // nothing.
        const QByteArray before = [&] {
            QFile f(dir.filePath(QStringLiteral("MailClient.ini")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const Run r = tool(command);
        QCOMPARE(r.code, code);
        QVERIFY(!r.err.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(r.err.trimmed(), error);
        QFile f(dir.filePath(QStringLiteral("MailClient.ini")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before); // nothing written
    }

    // While the program runs on the folder (it holds the lock), commands
    // that write say so and change nothing; reading ones still run.
    void busyWhileTheProgramRuns()
    {
        QTemporaryDir dir;
        QCOMPARE(tool(args({"account", "DIR", "add", "--email", "one@x.org"}, dir.path())).code, 0);
        // Holding .bfmail.lock in the folder makes the tool find it in use. tryLock(0) returns at
        // once instead of waiting.
        QLockFile running(dir.filePath(QStringLiteral(".bfmail.lock")));
        QVERIFY(running.tryLock(0));
        Run r = tool(args({"account", "DIR", "add", "--email", "two@x.org"}, dir.path()));
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.trimmed(),
                 QStringLiteral("Brightfern mail is busy with the folder \"%1\" (the program is "
                                "running on it); the command was not run. Close the program and "
                                "try again.")
                     .arg(dir.path()));
        r = tool(args({"account", "DIR", "list"}, dir.path()));
        // Listing still works, and it shows one account, so the refused add changed nothing.
        QCOMPARE(r.out, QStringLiteral("1\tone@x.org\tPop\tone\n"));
        running.unlock();
        // Once the lock is released, the same add succeeds.
        QCOMPARE(tool(args({"account", "DIR", "add", "--email", "two@x.org"}, dir.path())).code, 0);
    }

    void helpNamesTheProgramFolder()
    {
        // The build folder is writable: the portable folder beside the tool.
        const Run r = tool(args({"help"}));
        QCOMPARE(r.code, 0);
        // Help ends with the program folder, which here is the canonical folder that holds
        // BF_TOOL.
        QVERIFY2(r.out.endsWith(QStringLiteral("\nprogram folder: ") +
                                QFileInfo(qEnvironmentVariable("BF_TOOL")).canonicalPath() +
                                QLatin1Char('\n')),
                 qPrintable(r.out));
    }

    void mailtoParsePrintsBlocks()
    {
        // Addresses before "?" become To; the plus in the subject stays a plus while %3D becomes
        // "="; %0D%0A in the body becomes a line break; the unknown foo parameter is dropped. To,
        // Cc, Bcc and Subject are always printed, even when empty.
        const Run r = tool(args({"mailto-parse", "mailto:a@x.org,b@x.org?cc=c@x.org&subject=1+1"
                                                 "%3D2&body=one%0D%0Atwo&foo=bar"}));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("To: a@x.org,b@x.org\nCc: c@x.org\nBcc: \nSubject: 1+1=2\n"
                                       "Body:\none\ntwo\n"));
    }

    void mailtoParseFromStandardInput()
    {
        // A megabyte-long link, more than one argument may hold.
        QByteArray link = "mailto:a@x.org?body=";
        // 2^18 = 262144 copies of the 4-byte "x%0A" after a 20-byte prefix, plus the newline, give
        // 1,048,597 bytes. "-" makes the tool read the link from stdin.
        for (int i = 0; i < (1 << 18); ++i)
            link += "x%0A";
        link += '\n';
        QVERIFY(link.size() > 1000000);
        const Run r = tool(args({"mailto-parse", "-"}), link);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QVERIFY(
            r.out.startsWith(QStringLiteral("To: a@x.org\nCc: \nBcc: \nSubject: \nBody:\nx\n")));
        // Five lines (To, Cc, Bcc, Subject, Body:) plus one "x" line for each %0A.
        QCOMPARE(r.out.count(QLatin1Char('\n')), 5 + (1 << 18));
    }

    void mailtoParseSaysWhatIsWrong()
    {
        // This input has no final newline; the tool still reads it to the end.
        const Run r = tool(args({"mailto-parse", "-"}), "mailto:a@x.org?subject=%ZZ");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        // A bad escape gives code 1, an empty stdout and a message quoting the escape.
        QCOMPARE(r.err.trimmed(),
                 QStringLiteral("The mailto link has a \"%\" that is not followed by two "
                                "hexadecimal digits: \"%ZZ\"."));
    }
};

QTEST_GUILESS_MAIN(TstToolAccount)
#include "tst_toolaccount.moc"
