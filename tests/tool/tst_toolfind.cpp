// bfmail-tool find, run as a user runs it: both forms, the output lines, the
// no-results text and the exit codes.
#include "ToolRun.h"
#include "MessageStoreFixture.h"
#include "mailboxes/CustomMailboxes.h"

#include <QProcess>
#include <QTest>

using namespace bf;

// Each test starts the program named by BF_TOOL as a separate process against a store that init
// rebuilt, then compares that run's stdout, stderr and exit code.
class TstToolFind : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // This is the DIR argument passed to the tool; it is only valid once init has created m_store.
    QString dir() const { return m_store->folder(); }
    // These are the sizes the tool is expected to print, computed in init as header length plus
    // the seven characters of each body.
    qsizetype m_sizeIn = 0;
    qsizetype m_sizeWork = 0;

private slots:
    // An empty BF_TOOL skips the whole class, so a build without the tool reports these tests as
    // skipped rather than failed.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }

    // Because init runs before every test, each test sees exactly these two messages and nothing
    // left over from an earlier run.
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        // Work is created first so that the second message has a custom mailbox to go into.
        CustomMailboxes boxes(m_store->data(), m_store->settings());
        QVERIFY(boxes.add(QStringLiteral("Work")).done());
        // The Subject is an encoded word, and the expected find output shows it decoded as "Café
        // plans".
        const QString hdrsIn =
            QStringLiteral("From: Ann <a@x.org>\r\nTo: bob@y.org\r\nSubject: =?UTF-8?Q?Caf=C3=A9?= "
                           "plans\r\nDate: Mon, 1 Jan 2024\r\n");
        const QString hdrsWork = QStringLiteral("From: Carl <c@z.org>\r\nSubject: cafe report\r\n");
        m_sizeIn = hdrsIn.size() + 7;
        // For example, the Work headers are 22 + 22 = 44 characters, and adding the 7 of "numbers"
        // gives 51, so the expected line ends "51 b".
        m_sizeWork = hdrsWork.size() + 7;
        // In the expected lines, status 0 prints as Unread and 2 prints as Read(r), and the In
        // message shows "yes 1" for attachments.
        const qint64 a =
            m_store->add(QStringLiteral("In"), hdrsIn, QStringLiteral("see you"), 0, true);
        // The list holds one CRLF-terminated name, so the attachment cell counts 1; the dialog
        // test later finds this message by that name.
        m_store->addAttachmentList(a, QStringLiteral("In"), QStringLiteral("menu.pdf\r\n"));
        m_store->add(QStringLiteral("Work"), hdrsWork, QStringLiteral("numbers"), 2);
    }

    // The uppercase "CAF" matches both "Café" and "cafe", so both messages come back, In first.
    // Each line is the mailbox, eight cells and a final 1. Work has no To or Date header, so those
    // cells stay empty between their tabs.
    void quickFindPrintsTheEightCellsAndTheId()
    {
        const Run r =
            tool({QStringLiteral("find"), dir(), QStringLiteral("--text"), QStringLiteral("CAF"),
                  QStringLiteral("--in"), QStringLiteral("Subject,Body")});
        // stderr is compared first so that a failing run shows the tool's own message before the
        // exit-code mismatch.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("In\tUnread\tAnn <a@x.org>\tbob@y.org\tCaf\u00e9 plans\t"
                                       "Mon, 1 Jan 2024\tyes 1\t%1 b\t1\n"
                                       "Work\tRead(r)\tCarl <c@z.org>\t\tcafe report\t\tno\t"
                                       "%2 b\t1\n")
                            .arg(m_sizeIn)
                            .arg(m_sizeWork));
    }

    void findDialogForm()
    {
        // Mailbox 6 is the first custom mailbox; place 8 Subject, criterion 2 exactly matches.
        Run r =
            tool({QStringLiteral("find"), dir(), QStringLiteral("--text"), QStringLiteral("cafe"),
                  QStringLiteral("--mailbox"), QStringLiteral("6"), QStringLiteral("--place"),
                  QStringLiteral("8"), QStringLiteral("--criterion"), QStringLiteral("2")});
        // Restricting the search to mailbox 6 leaves only the Work message, so exactly one line is
        // expected.
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("Work\t")));
        QCOMPARE(r.out.count(QLatin1Char('\n')), 1);
        // Attachment name: the criterion plays no part.
        r = tool({QStringLiteral("find"), dir(), QStringLiteral("--text"), QStringLiteral("menu"),
                  QStringLiteral("--mailbox"), QStringLiteral("0"), QStringLiteral("--place"),
                  QStringLiteral("9"), QStringLiteral("--criterion"), QStringLiteral("1")});
        // The hit comes from the attachment name menu.pdf on the In message, which is still
        // unread.
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("In\tUnread\t")));
    }

    // Each row gives the arguments that follow "find DIR", the expected exit code and the exact
    // stderr. Searches that run and find nothing exit 1, and input refused before searching exits
    // 2.
    void noResultsAndRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        QTest::newRow("no results")
            << QStringList{QStringLiteral("--text"), QStringLiteral("nowhere"),
                           QStringLiteral("--in"), QStringLiteral("Body")}
            << 1 << QStringLiteral("There were no results that match your search criteria.\n");
        // A mailbox index past the end of the list is not refused; it is treated as a search with
        // no hits, with the same code and text as the first row.
        QTest::newRow("mailbox past the list")
            << QStringList{QStringLiteral("--text"),      QStringLiteral("cafe"),
                           QStringLiteral("--mailbox"),   QStringLiteral("9"),
                           QStringLiteral("--place"),     QStringLiteral("2"),
                           QStringLiteral("--criterion"), QStringLiteral("0")}
            << 1 << QStringLiteral("There were no results that match your search criteria.\n");
        // An empty --in value means no place is ticked.
        QTest::newRow("nothing ticked")
            << QStringList{QStringLiteral("--text"), QStringLiteral("cafe"), QStringLiteral("--in"),
                           QString()}
            << 2 << QStringLiteral("Please select \"search in\" criteria first.\n");
        // Text made only of spaces counts as blank in the quick form; the next row checks the same
        // for the dialog form.
        QTest::newRow("blank text")
            << QStringList{QStringLiteral("--text"), QStringLiteral("  "), QStringLiteral("--in"),
                           QStringLiteral("Body")}
            << 2 << QStringLiteral("Please enter text to search for first.\n");
        QTest::newRow("dialog, blank text")
            << QStringList{QStringLiteral("--text"),      QStringLiteral(" "),
                           QStringLiteral("--mailbox"),   QStringLiteral("0"),
                           QStringLiteral("--place"),     QStringLiteral("2"),
                           QStringLiteral("--criterion"), QStringLiteral("0")}
            << 2 << QStringLiteral("Please enter text to search for first.\n");
    }

    // Every row expects nothing on stdout, whether the search ran or was refused.
    void noResultsAndRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        const Run r = tool(QStringList{QStringLiteral("find"), dir()} + args);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, err);
        QCOMPARE(r.code, code);
    }

    // A mailbox row whose table does not exist is reported once on stderr, the other mailboxes are
    // still searched and the exit code stays 0.
    void aMailboxWithoutTableIsNamedAndPassedOver()
    {
        // Only the name is inserted, so no message table exists behind this mailbox.
        Statement(m_store->data().database(),
                  QStringLiteral("INSERT INTO CustMailbox (MailBoxName) VALUES ('Gone')"))
            .exec();
        const Run r =
            tool({QStringLiteral("find"), dir(), QStringLiteral("--text"), QStringLiteral("cafe"),
                  QStringLiteral("--in"), QStringLiteral("Subject")});
        QCOMPARE(r.code, 0);
        // Only Work's "cafe report" contains "cafe" in its Subject; the decoded "Café" does not,
        // because é differs from e.
        QCOMPARE(r.out.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("The mailbox \"Gone\" could not be searched: ")),
                 qPrintable(r.err));
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    }
};

// A GUI-less main is enough because the tests only start processes and touch the store.
QTEST_GUILESS_MAIN(TstToolFind)
#include "tst_toolfind.moc"
