// bfmail-tool mailbox, run as a user runs it.
#include "ToolRun.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// Runs the mailbox subcommand against a store in a fresh temporary folder. Results are read
// through list(), and the settings file the tool updates is checked directly.
class TstMailboxTool : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString dir() const { return m_dir->path(); }
    Run run(const QStringList &args)
    {
        // Every call names the subcommand and the store folder first, so tests pass only the
        // action and its names; the Run result comes from tool().
        return tool(QStringList{QStringLiteral("mailbox"), dir()} + args);
    }
    QString list()
    {
        const Run r = run({QStringLiteral("list")});
        // A failing list returns its error text with a prefix, so a QCOMPARE against the expected
        // names shows why it failed instead of an empty string.
        return r.code == 0 ? r.out : QStringLiteral("failed: ") + r.err;
    }
    // Opens MailClient.ini inside the store folder, the file whose StartIn entry the rename and
    // delete steps check.
    Settings settings() { return Settings(QDir(dir()).filePath(QStringLiteral("MailClient.ini"))); }

private slots:
    void initTestCase()
    {
        // Skipping here skips every test of the class, since each one runs the program named by
        // BF_TOOL.
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }
    void init()
    {
        // Replacing the pointer deletes the previous temporary folder, so each test function and
        // each data row starts from its own store.
        m_dir = std::make_unique<QTemporaryDir>();
        // The store must exist before any run: usage() shows that a folder without one is refused
        // with exit code 1.
        TDataForm data(dir()); // a new, empty store
    }

    void addRenameDeleteAndList()
    {
        // With no custom mailboxes the list output is the empty string.
        QCOMPARE(list(), QString());
        for (const QString &name :
             {QStringLiteral("Work"), QStringLiteral("O'Brien [x]"), QStringLiteral(" Zürich ")}) {
            const Run r = run({QStringLiteral("add"), name});
            QCOMPARE(r.err, QString());
            QCOMPARE(r.code, 0);
        }
        // Names come back in the order they were added, not sorted. The blanks around " Zürich "
        // are dropped, while quotes and brackets are kept.
        QCOMPARE(list(), QStringLiteral("Work\nO'Brien [x]\nZürich\n"));

        // StartIn names Work, so the rename must rewrite it and the later delete must reset it.
        settings().writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                               QStringLiteral("Work"));
        Run r = run({QStringLiteral("rename"), QStringLiteral("Work"), QStringLiteral("Jobs")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The renamed mailbox keeps its place at the head of the list.
        QCOMPARE(list(), QStringLiteral("Jobs\nO'Brien [x]\nZürich\n"));
        QCOMPARE(settings().readString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                                       QString()),
                 QStringLiteral("Jobs"));

        // A delete asks nothing; the notice about the settings is printed.
        r = run({QStringLiteral("delete"), QStringLiteral("Jobs")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith(
            QStringLiteral("The mailbox that you have now deleted, was refered to")));
        // After the mailbox StartIn referred to is deleted, the setting falls back to In.
        QCOMPARE(settings().readString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                                       QString()),
                 QStringLiteral("In"));
        r = run({QStringLiteral("delete"), QStringLiteral("O'Brien [x]")});
        // A mailbox no setting refers to is deleted with nothing printed.
        QCOMPARE(r.out, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(list(), QStringLiteral("Zürich\n"));
    }

    // Each row holds one refused command and its exact standard-error text. refusals() adds Work
    // first, so "work" and renaming Work to itself collide with it.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("duplicate") << QStringList{QStringLiteral("add"), QStringLiteral("Work")}
                                   << QStringLiteral("The mailbox \"Work\" already exists.\n");
        QTest::newRow("other case")
            << QStringList{QStringLiteral("add"), QStringLiteral("work")}
            << QStringLiteral("There is already a mailbox named \"Work\" (mailbox names are "
                              "compared without regard to case). Please choose another name.\n");
        // Standard mailbox names are compared without regard to case too, so "TRASH" is refused.
        QTest::newRow("standard") << QStringList{QStringLiteral("add"), QStringLiteral("TRASH")}
                                  << QStringLiteral("\"TRASH\" is the name of a standard mailbox "
                                                    "(mailbox names are compared without regard "
                                                    "to case). Please choose another name.\n");
        QTest::newRow("dot") << QStringList{QStringLiteral("add"), QStringLiteral("a.b")}
                             << QStringLiteral("A mailbox name cannot contain a dot (\".\"). "
                                               "Please choose another name.\n");
        QTest::newRow("rename to itself")
            << QStringList{QStringLiteral("rename"), QStringLiteral("Work"), QStringLiteral("Work")}
            << QStringLiteral("The table allready exists!\n");
        QTest::newRow("delete unknown")
            << QStringList{QStringLiteral("delete"), QStringLiteral("Home")}
            << QStringLiteral("There is no custom mailbox named \"Home\".\n");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        QCOMPARE(run({QStringLiteral("add"), QStringLiteral("Work")}).code, 0);
        const Run r = run(args);
        QCOMPARE(r.err, err);
        // Every refusal exits with 1 and leaves the list exactly as it was.
        QCOMPARE(r.code, 1);
        QCOMPARE(list(), QStringLiteral("Work\n"));
    }

    void usage()
    {
        // Exit code 2 marks a malformed command line: a missing name or an unknown action.
        QCOMPARE(run({QStringLiteral("add")}).code, 2);
        QCOMPARE(run({QStringLiteral("move"), QStringLiteral("x")}).code, 2);
        // Calling tool() directly lets the folder be one without a store; that refusal exits with
        // 1, like the other refusals.
        const Run r = tool({QStringLiteral("mailbox"), dir() + QStringLiteral("/none"),
                            QStringLiteral("list")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.startsWith(QStringLiteral("There is no store")));
    }
};

QTEST_GUILESS_MAIN(TstMailboxTool)
#include "tst_mailboxtool.moc"
