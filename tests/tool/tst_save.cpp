/*
 * Tests the save subcommand of the program named by BF_TOOL. Each test builds a store and one
 * account with prepare(), sends the body on standard input through run(), and reads the tables
 * back with Statement queries. A saved message prints its ID and lands in QueuedMBX, with its
 * attachments in one Attachm row. A refused one prints nothing on standard output and adds no
 * DraftMBX or Attachm rows, which rows() counts. Here exit code 1 marks a refused message and 2 a
 * malformed command line.
 */
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// bfmail-tool save: stores a message in Draft or Queued as the composer's
// buttons do, prints its ID, and refuses what the composer refuses.
class TstSave : public QObject
{
    Q_OBJECT

    struct Run {
        // Stays -1 when the program does not start or does not finish within the time limit, which
        // no expected code matches.
        int code = -1;
        QString out;
        QString err;
    };

    Run run(const QStringList &args, const QByteArray &input = QByteArray())
    {
        QProcess process;
        // The save subcommand is put in front of every argument list.
        process.start(qEnvironmentVariable("BF_TOOL"), QStringList{QStringLiteral("save")} + args);
        Run r;
        if (!process.waitForStarted())
            return r;
        // The body is written before the write channel is closed; closing it gives the tool end of
        // input, which a tool reading standard input to its end needs in order to finish before
        // the 60-second limit.
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return r;
        r.code = process.exitCode();
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    // A store and one account (display name "Ann  " with trailing blanks).
    void prepare(const QTemporaryDir &dir)
    {
        // Constructing TDataForm leaves a store in the folder for the tool to open.
        TDataForm data(dir.path());
        Settings settings(QDir(dir.path()).filePath(QStringLiteral("MailClient.ini")));
        AccountRecord a;
        a.realName = QStringLiteral("Ann  ");
        a.email = QStringLiteral("ann@example.com");
        // This becomes account 1, the number the tests pass; "2" is refused as unknown.
        AccountList(settings).add(a);
    }

    // Opens its own TDataForm after the tool has exited; step() moves to the single count(*) row
    // before integer(0) reads it.
    static qint64 rows(const QTemporaryDir &dir, const QString &table)
    {
        TDataForm data(dir.path());
        Statement st(data.database(), QStringLiteral("SELECT count(*) FROM ") + table);
        st.step();
        return st.integer(0);
    }

private slots:
    void savesAndPrintsTheId()
    {
        QTemporaryDir dir;
        prepare(dir);
        const QString file = dir.filePath(QStringLiteral("notes.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("notes");
        f.close();
        // Queued with account 1; the same file is attached twice, and the body mixes CRLF and LF
        // line ends with no final line end.
        Run r =
            run({dir.path(), QStringLiteral("Queued"), QStringLiteral("1"), QStringLiteral("--to"),
                 QStringLiteral("bob@example.com"), QStringLiteral("--subject"),
                 QStringLiteral("Grüße"), QStringLiteral("--bcc"), QStringLiteral("cy@example.com"),
                 QStringLiteral("--attach"), file, QStringLiteral("--attach"), file},
                "line one\r\nline two\nlast");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The tool prints the new message's ID, so the second save prints 2.
        QCOMPARE(r.out, QStringLiteral("1\n"));
        r = run({dir.path(), QStringLiteral("Queued"), QStringLiteral("1"), QStringLiteral("--to"),
                 QStringLiteral("bob@example.com"), QStringLiteral("--subject"),
                 QStringLiteral("Again")},
                "");
        QCOMPARE(r.out, QStringLiteral("2\n"));

        TDataForm data(dir.path());
        Statement st(
            data.database(),
            QStringLiteral("SELECT ID, READ, HasAttc, Hdrs, Msg FROM QueuedMBX ORDER BY ID"));
        QVERIFY(st.step());
        // The first message is saved unread, with HasAttc set to 1.
        QCOMPARE(st.integer(1), 0);
        QCOMPARE(st.integer(2), 1);
        // The headers start with Bcc, then the From built from the account, then the subject,
        // whose non-ASCII letters are encoded as ISO-8859-1 quoted-printable.
        QVERIFY(st.text(3).startsWith(QStringLiteral(
            "Bcc: cy@example.com\r\nFrom: Ann   <ann@example.com>\r\nSubject: =?ISO-8859-1?Q?")));
        // The lone LF becomes CRLF, and no line end is added after "last".
        QCOMPARE(st.text(4), QStringLiteral("line one\r\nline two\r\nlast"));
        QVERIFY(st.step());
        // The second message has no attachment and, from its empty input, an empty body.
        QCOMPARE(st.integer(2), 0);
        QCOMPARE(st.text(4), QString());
        Statement list(data.database(), QStringLiteral("SELECT MSGID, MbxID, ATTCS FROM Attachm"));
        QVERIFY(list.step());
        QCOMPARE(list.text(0), QStringLiteral("1"));
        QCOMPARE(list.text(1), QStringLiteral("Queued"));
        // ATTCS lists each attached path followed by CRLF, once per --attach, so the duplicate
        // stays.
        QCOMPARE(list.text(2), file + QStringLiteral("\r\n") + file + QStringLiteral("\r\n"));
        // Only the first message has an Attachm row.
        QVERIFY(!list.step());
    }

    // Each row pairs the arguments after the folder with the expected exit code and a fragment of
    // standard error.
    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        const QString to = QStringLiteral("--to");
        const QString subject = QStringLiteral("--subject");
        const QString bob = QStringLiteral("bob@example.com");
        const QString hi = QStringLiteral("Hi");
        const QString draft = QStringLiteral("Draft");
        const QString one = QStringLiteral("1");
        QTest::newRow("blank subject")
            << QStringList{draft, one, to, bob, subject, QStringLiteral(" ")} << 1
            << QStringLiteral("The From, To and Subject fields has to be filled in!");
        QTest::newRow("blank to") << QStringList{draft, one, to, QString(), subject, hi} << 1
                                  << QStringLiteral(
                                         "The From, To and Subject fields has to be filled in!");
        // The @ lies outside the angle brackets of the address.
        QTest::newRow("outside address")
            << QStringList{draft, one, to, QStringLiteral("Bob <bob>@example.com"), subject, hi}
            << 1 << QStringLiteral("@ Outside address");
        QTest::newRow("unknown account")
            << QStringList{draft, QStringLiteral("2"), to, bob, subject, hi} << 1
            << QStringLiteral("There is no account 2.");
        QTest::newRow("missing file")
            << QStringList{draft,
                           one,
                           to,
                           bob,
                           subject,
                           hi,
                           QStringLiteral("--attach"),
                           QStringLiteral("/nonexistent/x.pdf")}
            << 1 << QStringLiteral("Cannot open file \"/nonexistent/x.pdf\"");
        // Only Draft and Queued are accepted as the mailbox.
        QTest::newRow("other mailbox")
            << QStringList{QStringLiteral("In"), one, to, bob, subject, hi} << 2
            << QStringLiteral("MAILBOX must be Draft or Queued.");
        QTest::newRow("no subject option") << QStringList{draft, one, to, bob} << 2
                                           << QStringLiteral("the option --subject is missing.");
        QTest::newRow("unknown option")
            << QStringList{draft, one, to, bob, subject, hi, QStringLiteral("--from"), bob} << 2
            << QStringLiteral("Unknown option 'from'.");
        QTest::newRow("option without value") << QStringList{draft, one, to, bob, subject} << 2
                                              << QStringLiteral("Missing value after '--subject'.");
        // With the account argument left out, the line is a usage error.
        QTest::newRow("too few arguments")
            << QStringList{draft, to, bob, subject, hi} << 2
            << QStringLiteral("usage: bfmail-tool save DIR MAILBOX ACCOUNT");
    }
    // A refusal says why on standard error and writes nothing.
    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, error);
        QTemporaryDir dir;
        prepare(dir);
        // A fresh folder per row, so the table counts start at zero.
        const Run r = run(QStringList{dir.path()} + args, "body\n");
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // Neither a draft nor an attachment list may be written.
        QCOMPARE(rows(dir, QStringLiteral("DraftMBX")) + rows(dir, QStringLiteral("Attachm")), 0);
    }

    void help()
    {
        QTemporaryDir dir;
        // --help alone, with no folder, prints the usage on standard output and exits with 0.
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("usage: bfmail-tool save DIR MAILBOX ACCOUNT")));
        QVERIFY(r.out.contains(QStringLiteral("--attach FILE")));
        QCOMPARE(r.err, QString());
    }
};

QTEST_GUILESS_MAIN(TstSave)
#include "tst_save.moc"
