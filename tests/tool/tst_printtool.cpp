// bfmail-tool print and export: the PDF read back, the page count, the page
// size, and the files export writes.
#include "MessageStoreFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// Mailbox that every message is stored in, and whose name the printed pages must show.
static const QString In = QStringLiteral("In");
// Header block with CRLF line ends; the plain-text export expects these four lines back with LF
// ends.
static const QString Hdrs =
    QStringLiteral("From: a@x\r\nTo: b@y\r\nSubject: Hi\r\nDate: today\r\n");

class TstPrintTool : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // One output folder for the whole test case, so pdf() and the export files are overwritten by
    // later tests.
    QTemporaryDir m_out;

    struct Run {
        int code;
        QString out;
        QString err;
    };
    // Runs any program, not only the tool, so the PDF checks can call pdftotext and pdfinfo the
    // same way.
    static Run run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        // waitForFinished also returns false when the program could not start, so a missing
        // program ends here too, with code -1 and Qt's error text.
        if (!p.waitForFinished(60000))
            return {-1, QString(), QStringLiteral("timed out: ") + p.errorString()};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    static Run tool(const QStringList &args) { return run(qEnvironmentVariable("BF_TOOL"), args); }
    QString pdf() const { return m_out.filePath(QStringLiteral("m.pdf")); }

private slots:
    // A new message store for every test, so each test adds its own message.
    void init() { m_store = std::make_unique<MessageStoreFixture>(); }
    void cleanup() { m_store.reset(); }

    void printsTwoPagesOfALongMessage()
    {
        QString body;
        // Ninety lines are more than one page holds, so the tool reports 2 pages on standard
        // output.
        for (int i = 1; i <= 90; ++i)
            body += QStringLiteral("body line %1\r\n").arg(i);
        const qint64 id = m_store->add(In, Hdrs, body);
        const Run r = tool({QStringLiteral("print"), m_store->folder(), In, QString::number(id),
                            QStringLiteral("--pdf"), pdf()});
        // (The window-system layer may warn on stderr about its environment.)
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("2\n"));
        // With "-" as the output file, pdftotext writes the text to standard output.
        const Run text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), pdf(), QStringLiteral("-")});
        QCOMPARE(text.code, 0);
        // pdftotext ends each page with a form feed, so two pages give at least two pieces after
        // the split.
        const QStringList pages = text.out.split(QLatin1Char('\f'));
        QVERIFY(pages.size() >= 2);
        // Both pages repeat the mailbox header and carry their own "Page N of 2" text.
        QVERIFY2(pages[0].contains(QStringLiteral("Mailbox: In")), qPrintable(pages[0]));
        QVERIFY(pages[0].contains(QStringLiteral("Page 1 of 2")));
        QVERIFY(pages[1].contains(QStringLiteral("Mailbox: In")));
        QVERIFY(pages[1].contains(QStringLiteral("Page 2 of 2")));
        const Run info = run(QStringLiteral("pdfinfo"), {pdf()});
        // Without --page-size the page is A4.
        QVERIFY2(info.out.contains(QStringLiteral("(A4)")), qPrintable(info.out));
    }

    void pageSizeByName()
    {
        const qint64 id = m_store->add(In, Hdrs, QStringLiteral("<html>Hello<br>there</html>"));
        // The body is HTML, and --page-size is given by name.
        const Run r = tool({QStringLiteral("print"), m_store->folder(), In, QString::number(id),
                            QStringLiteral("--pdf"), pdf(), QStringLiteral("--page-size"),
                            QStringLiteral("letter")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("1\n"));
        const Run info = run(QStringLiteral("pdfinfo"), {pdf()});
        // Letter is 8.5 by 11 inches; at 72 points per inch that gives 612 by 792 points.
        QVERIFY2(info.out.contains(QStringLiteral("612 x 792 pts")), qPrintable(info.out));
        const Run text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), pdf(), QStringLiteral("-")});
        QVERIFY(text.out.contains(QStringLiteral("Hello")));
        // The HTML is rendered, so its text appears and its tags do not.
        QVERIFY(!text.out.contains(QStringLiteral("<html>")));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        // An unknown option value is exit 2; a message that is not in the mailbox is exit 1.
        QTest::newRow("unknown page size")
            << QStringList{QStringLiteral("--page-size"), QStringLiteral("Huge")} << 2
            << QStringLiteral("Unknown page size \"Huge\".");
        QTest::newRow("no such message")
            << QStringList{QStringLiteral("ID=99")} << 1
            << QStringLiteral("There is no message 99 in the mailbox In.");
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        const qint64 id = m_store->add(In, Hdrs, QStringLiteral("x"));
        QString idText = QString::number(id);
        // An "ID=" argument is not passed on; it replaces the message number, so "ID=99" asks for
        // message 99 while other rows use the stored message's ID.
        if (!args.isEmpty() && args.first().startsWith(QStringLiteral("ID="))) {
            idText = args.takeFirst().mid(3);
        }
        // The remaining row arguments follow --pdf, so options such as --page-size go at the end
        // of the command line.
        const Run r = tool(QStringList{QStringLiteral("print"), m_store->folder(), In, idText,
                                       QStringLiteral("--pdf"), pdf()} +
                           args);
        QCOMPARE(r.code, code);
        // Checked with contains rather than exact equality, since the window-system layer may add
        // its own lines to standard error.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }

    void exportWritesThePane_data()
    {
        QTest::addColumn<bool>("rtf");
        QTest::newRow("text") << false;
        QTest::newRow("rich text") << true;
    }
    void exportWritesThePane()
    {
        QFETCH(bool, rtf);
        // The body has two non-ASCII letters, braces that RTF must escape, and a CRLF line end.
        const qint64 id = m_store->add(In, Hdrs, QStringLiteral("Gr\u00fc\u00dfe\r\n{x}"));
        const QString file = m_out.filePath(QStringLiteral("out"));
        QStringList args{QStringLiteral("export"), m_store->folder(), In, QString::number(id),
                         file};
        if (rtf)
            args << QStringLiteral("--rtf");
        const Run r = tool(args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (rtf) {
            QVERIFY(bytes.startsWith("{\\rtf1"));
            QVERIFY(bytes.contains("From: a@x\\par\n"));
            QVERIFY(bytes.contains("Gr\\u252?\\u223?e\\par\n\\{x\\}\\par\n}"));
        } else {
            // The plain-text file holds the four headers, a blank line and the body, with CRLF
            // turned into LF and a final line end added.
            QCOMPARE(QString::fromUtf8(bytes),
                     QStringLiteral("From: a@x\nTo: b@y\nSubject: Hi\nDate: today\n\n"
                                    "Gr\u00fc\u00dfe\n{x}\n"));
        }
    }

    void exportErrorNamesTheFile()
    {
        const qint64 id = m_store->add(In, Hdrs, QStringLiteral("x"));
        // "no/such" does not exist inside the output folder, so the file cannot be opened for
        // writing.
        const QString file = m_out.filePath(QStringLiteral("no/such/out.txt"));
        const Run r =
            tool({QStringLiteral("export"), m_store->folder(), In, QString::number(id), file});
        QCOMPARE(r.code, 1);
        // The message must name the full path that failed.
        QVERIFY2(r.err.contains(QStringLiteral("The file %1 could not be written").arg(file)),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstPrintTool)
#include "tst_printtool.moc"
