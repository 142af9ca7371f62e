// Printing, print preview and saving the shown message from a mailbox window:
// the pages read back from a PDF, the preview window, the save file and the
// refusals without a selected message.
#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "common/Error.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/ComposerEditor.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/ui/PrintController.h"
#include "reading/render/PrintJobRenderer.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "reading/ui/TPrintPreviewFrm.h"
#include "search/SearchHit.h"
#include "search/ui/TSearchResFrmBx.h"
#include "settings/AccountList.h"

#include <QAction>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace bf;

// Mailbox of every stored message; pages and the preview title name it as "Mailbox: In".
static const QString In = QStringLiteral("In");
static const QString Hdrs =
    QStringLiteral("From: a@x\r\nTo: b@y\r\nSubject: Hi\r\nDate: today\r\n");

// A body of `count` numbered lines.
static QString numberedLines(int count)
{
    QString body;
    for (int i = 1; i <= count; ++i)
        body += QStringLiteral("body line %1\r\n").arg(i);
    return body;
}

// The text of a PDF file as pdftotext -layout reads it; one string per page.
static QStringList pdfPages(const QString &path)
{
    // Runs the external pdftotext tool, which must be installed; -layout keeps the line layout and
    // "-" sends the text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A timeout or non-zero exit gives one string naming the failure, so the page checks that
    // follow fail showing that text.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("<pdftotext failed: %1>").arg(p.errorString())};
    // pdftotext ends each page with a form feed, so two pages split into three pieces and the
    // empty last one is dropped.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class TstPrinting : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;
    // One temporary directory for the whole test object, holding every slot's output files.
    QTemporaryDir m_out;

    void start()
    {
        m_session = ProgramSession::start(m_store->folder(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
        main().resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
    }
    TMainForm &main() { return m_session->mainForm(); }
    TInBoxFrm *window() { return main().activeMailboxWindow(); }
    // The PrintController of the main form; slots replace its dialog callbacks so no real dialog
    // opens.
    PrintController &printing() { return *PrintController::of(main()); }
    // Print answers its dialog by printing to a PDF file.
    QString printToPdf()
    {
        // Same name on every call, so a later print overwrites an earlier one.
        const QString path = m_out.filePath(QStringLiteral("print.pdf"));
        // Stands in for the print dialog: returning true accepts it, and the printer settings made
        // here send the output to an A4 PDF at path.
        printing().printDialog = [path](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setPageSize(QPageSize(QPageSize::A4));
            return true;
        };
        // The path is read right after, so the print must be done by the time trigger returns.
        main().action(MainAction::Print)->trigger();
        return path;
    }

private slots:
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_store.reset();
    }

    void longPlainMessagePrintsTwoPages()
    {
        m_store->add(In, Hdrs, numberedLines(90), 1);
        start();
        window()->selectRow(0);
        const QStringList pages = pdfPages(printToPdf());
        QCOMPARE(pages.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(pages[i].contains(QStringLiteral("Mailbox: In")), qPrintable(pages[i]));
            QVERIFY2(pages[i].contains(QStringLiteral("Page %1 of 2").arg(i + 1)),
                     qPrintable(pages[i]));
        }
        QVERIFY(pages[0].contains(QStringLiteral("From: a@x")));
        QVERIFY(pages[0].contains(QStringLiteral("body line 1\n")));
        QVERIFY(pages[1].contains(QStringLiteral("body line 90")));
        QVERIFY(!pages[0].contains(QStringLiteral("body line 90")));
    }

    // An HTML body prints as its converted text: the words without markup, on one page.
    void htmlMessagePrintsItsConvertedText()
    {
        m_store->add(In, Hdrs, QStringLiteral("<html><body>Hello<br>World</body></html>"), 1);
        start();
        window()->selectRow(0);
        const QStringList pages = pdfPages(printToPdf());
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains(QStringLiteral("Subject: Hi")), qPrintable(pages[0]));
        QVERIFY(pages[0].contains(QStringLiteral("Hello")));
        QVERIFY(pages[0].contains(QStringLiteral("World")));
        QVERIFY(!pages[0].contains(QStringLiteral("<html>")));
        // The pane's notice is not printed.
        QVERIFY(!pages[0].contains(QStringLiteral("Can't display html")));
        QVERIFY(pages[0].contains(QStringLiteral("Page 1 of 1")));
    }

    void cancelledPrintDialogPrintsNothing()
    {
        m_store->add(In, Hdrs, QStringLiteral("x"), 1);
        start();
        window()->selectRow(0);
        int asked = 0;
        // The comma operator counts the call, then returns false as a cancelled dialog would.
        printing().printDialog = [&asked](QPrinter &) { return ++asked, false; };
        main().action(MainAction::PrintButton)->trigger();
        QCOMPARE(asked, 1);
    }

    // Output into a directory that does not exist, so printing must fail with one error box naming
    // the path under the application title.
    void printerErrorNamesThePrinter()
    {
        m_store->add(In, Hdrs, QStringLiteral("x"), 1);
        start();
        window()->selectRow(0);
        const QString path = m_out.filePath(QStringLiteral("missing/print.pdf"));
        printing().printDialog = [path](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        m_dialogs->expectError(QStringLiteral("Could not print to %1.").arg(path),
                               applicationTitle());
        main().action(MainAction::Print)->trigger();
        QVERIFY(m_dialogs->allUsed());
    }

    void printSetupShowsThePageSetupDialog()
    {
        start();
        int asked = 0;
        QPrinter *seen = nullptr;
        // The page setup callback must be handed the controller's own printer, compared by address
        // below.
        printing().pageSetupDialog = [&](QPrinter &printer) {
            ++asked;
            seen = &printer;
            return true;
        };
        main().action(MainAction::PrintSetup)->trigger();
        QCOMPARE(asked, 1);
        QCOMPARE(seen, &printing().printer());
    }

    // Each row pairs a command with the information text it must show when no message is selected.
    void refusalsWithoutSelectedMessage_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("print") << int(MainAction::Print)
                               << QStringLiteral("Please select message to print first.");
        QTest::newRow("preview") << int(MainAction::PrintPreview)
                                 << QStringLiteral("Please select message to print first.");
        QTest::newRow("save") << int(MainAction::Save)
                              << QStringLiteral("Please select message to save first.");
    }
    void refusalsWithoutSelectedMessage()
    {
        QFETCH(int, action);
        QFETCH(QString, text);
        m_store->add(In, Hdrs, QStringLiteral("x"), 1);
        start();
        // Any call aborts the run, proving each command refuses before a print dialog could
        // appear.
        printing().printDialog = [](QPrinter &) {
            qFatal("print dialog shown");
            return false;
        };
        m_dialogs->expectInformation(text);
        // The menu commands stay enabled; the Print button tells that no
        // message is selected.
        QVERIFY(!main().action(MainAction::PrintButton)->isEnabled());
        // The int from the data row is cast back to MainAction.
        main().action(MainAction(action))->trigger();
        QVERIFY(m_dialogs->allUsed());
    }

    void previewShowsPagesAndZooms()
    {
        m_store->add(In, Hdrs, numberedLines(90), 1);
        start();
        window()->selectRow(0);
        bool shown = false;
        TPrintPreviewFrm &frm = printing().previewWindow();
        const QString path = m_out.filePath(QStringLiteral("preview.pdf"));
        QPrinter &printer = printing().printer();
        // Everything is checked inside showHook, which runs during the trigger below while the
        // window is open; shown proves it ran.
        frm.showHook = [&shown, &printer, path](TPrintPreviewFrm &w) {
            shown = true;
            QCOMPARE(w.windowTitle(), QStringLiteral("Print preview of document - Mailbox: In"));
            QCOMPARE(w.pageCount(), 2);
            w.resize(800, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.statusText(), QStringLiteral(" Page: 1 of 2"));
            QCOMPARE(w.previewWidget()->pageCount(), 2);
            // Tool tips in the order of the Button enum from 0, so Button(i) pairs with hints[i].
            const QStringList hints{QStringLiteral("View full page (100 % view)"),
                                    QStringLiteral("Fill window"),
                                    QStringLiteral("First page"),
                                    QStringLiteral("Previous page"),
                                    QStringLiteral("Next page"),
                                    QStringLiteral("Last page"),
                                    QStringLiteral("Zoom inn"),
                                    QStringLiteral("Zoom out"),
                                    QStringLiteral("Print")};
            for (int i = 0; i < hints.size(); ++i)
                QCOMPARE(w.button(TPrintPreviewFrm::Button(i))->toolTip(), hints[i]);
            QCOMPARE(w.button(TPrintPreviewFrm::Close)->text(), QStringLiteral("Close window"));

            // Five zoom-ins must add 0.10, so each step is 0.02, and one zoom-out leaves +0.08;
            // the 1e-9 tolerance absorbs floating-point error.
            const double before = w.previewWidget()->zoomFactor();
            for (int i = 0; i < 5; ++i)
                w.button(TPrintPreviewFrm::ZoomIn)->click();
            QVERIFY(qAbs(w.previewWidget()->zoomFactor() - (before + 0.10)) < 1e-9);
            w.button(TPrintPreviewFrm::ZoomOut)->click();
            QVERIFY(qAbs(w.previewWidget()->zoomFactor() - (before + 0.08)) < 1e-9);

            w.button(TPrintPreviewFrm::LastPage)->click();
            QCOMPARE(w.statusText(), QStringLiteral(" Page: 2 of 2"));
            w.button(TPrintPreviewFrm::PreviousPage)->click();
            QCOMPARE(w.statusText(), QStringLiteral(" Page: 1 of 2"));
            // "Print" prints at once, with no dialog.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            w.button(TPrintPreviewFrm::Print)->click();
            const QStringList pages = pdfPages(path);
            QCOMPARE(pages.size(), 2);
            QVERIFY(pages[1].contains(QStringLiteral("Page 2 of 2")));
            w.button(TPrintPreviewFrm::Close)->click();
            QVERIFY(!w.isVisible());
        };
        main().action(MainAction::PrintPreview)->trigger();
        QVERIFY(shown);
    }

    // Each row: the name entered in the save dialog, the filter chosen (1 text, 2 rich text), the
    // file that must appear and whether it holds RTF.
    void save_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("rtf");
        // "letter" with filter 1 gets .txt added, "letter.rtf" with filter 1 keeps its name but
        // holds plain text, and "letter" with filter 2 becomes letter.rtf in RTF.
        QTest::newRow("letter, text") << "letter" << 1 << "letter.txt" << false;
        QTest::newRow("letter.rtf, text") << "letter.rtf" << 1 << "letter.rtf" << false;
        QTest::newRow("letter, rich text") << "letter" << 2 << "letter.rtf" << true;
    }
    void save()
    {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(bool, rtf);
        // The body has a non-ASCII letter and no final CRLF, so both encodings and the line ends
        // are checked.
        m_store->add(In, Hdrs, QStringLiteral("line \u00e6\r\nline 2"), 1);
        start();
        window()->selectRow(0);
        m_dialogs->expectSaveFileAs(QStringLiteral("Save"), m_out.filePath(chosen), filter);
        main().action(MainAction::Save)->trigger();
        QFile file(m_out.filePath(written));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(written));
        const QByteArray bytes = file.readAll();
        if (rtf) {
            QVERIFY(bytes.startsWith("{\\rtf1"));
            QVERIFY(bytes.contains("line \\u230?\\par\nline 2\\par\n"));
        } else {
            // Plain text is the pane text in UTF-8 with one newline appended, CRLF turned into LF.
            QCOMPARE(QString::fromUtf8(bytes),
                     window()->textPane()->toPlainText() + QLatin1Char('\n'));
            QVERIFY(bytes.contains(QStringLiteral("line \u00e6\nline 2").toUtf8()));
        }
    }

    void saveErrorNamesTheFile()
    {
        m_store->add(In, Hdrs, QStringLiteral("x"), 1);
        start();
        window()->selectRow(0);
        // A path in a missing directory; the QSaveFile probe opens it only to get the system's
        // error text, which the expected message must contain.
        const QString path = m_out.filePath(QStringLiteral("missing/letter.txt"));
        m_dialogs->expectSaveFileAs(QStringLiteral("Save"), path, 1);
        QSaveFile probe(path);
        QVERIFY(!probe.open(QIODevice::WriteOnly));
        m_dialogs->expectError(QStringLiteral("The file %1 could not be written: %2")
                                   .arg(QDir::toNativeSeparators(path), probe.errorString()),
                               applicationTitle());
        main().action(MainAction::Save)->trigger();
        QVERIFY(m_dialogs->allUsed());
    }

    // One account lets the composer's header name Ann; the exec hook fills subject and body, runs
    // preview and print, then returns Rejected.
    void composerPrintsAndPreviewsItsBody()
    {
        AccountRecord account;
        account.realName = QStringLiteral("Ann");
        account.email = QStringLiteral("ann@example.com");
        AccountList(m_store->settings()).add(account);
        start();
        const QString path = m_out.filePath(QStringLiteral("composer.pdf"));
        printing().printDialog = [path](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        bool previewed = false;
        printing().previewWindow().showHook = [&previewed](TPrintPreviewFrm &w) {
            previewed = true;
            QCOMPARE(w.windowTitle(), QStringLiteral("Print preview of document - Plans"));
            // Only the prefix of the header, name, address and subject, is compared.
            QVERIFY(w.job().header.startsWith(QStringLiteral("Ann <ann@example.com> - Plans - ")));
            QCOMPARE(w.job().lines,
                     QStringList({QStringLiteral("first"), QStringLiteral("second")}));
            QCOMPARE(w.pageCount(), 1);
        };
        ComposeController::of(main())->setExecHook([](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            frm.subjectField()->setText(QStringLiteral("Plans"));
            frm.bodyEditor()->setPlainText(QStringLiteral("first\nsecond"));
            frm.printPreview();
            frm.print();
            return int(QDialog::Rejected);
        });
        main().action(MainAction::NewMessage)->trigger();
        QVERIFY(previewed);
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains(QStringLiteral("Ann <ann@example.com> - Plans - ")),
                 qPrintable(pages[0]));
        QVERIFY(pages[0].contains(QStringLiteral("first")));
        QVERIFY(pages[0].contains(QStringLiteral("Page 1 of 1")));
    }

    // A search results window made the active child is printed: header "Search result", lines
    // starting with the From header and ending with the body.
    void searchResultsWindowPrintsItsMessage()
    {
        const qint64 id = m_store->add(In, Hdrs, QStringLiteral("found text"), 1);
        start();
        auto *results = new TSearchResFrmBx(main().data(), main().settings(), main().dialogs());
        main().addChildWindow(results);
        SearchHit hit;
        hit.mailbox = In;
        hit.id = id;
        results->addHit(hit);
        results->selectRow(0);
        QCOMPARE(main().activeChild(), results);
        // prepare builds the job without touching a printer; QVERIFY fails if it returns none.
        const std::optional<MessagePrintJob> job = printing().prepare();
        QVERIFY(job);
        QCOMPARE(job->header, QStringLiteral("Search result"));
        QCOMPARE(job->lines.last(), QStringLiteral("found text"));
        QCOMPARE(job->lines.first(), QStringLiteral("From: a@x"));
    }

    // The renderer on its own with a PDF writer in a missing directory must throw Error naming the
    // path; QFAIL is reached only if nothing is thrown.
    void unwritablePdfNamesTheFile()
    {
        MessagePrintJob job;
        job.lines = {QStringLiteral("x")};
        const QString path = m_out.filePath(QStringLiteral("missing/out.pdf"));
        QPdfWriter writer(path);
        try {
            PrintJobRenderer(job).print(writer, path);
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Could not print to %1.").arg(path));
        }
    }
};

QTEST_MAIN(TstPrinting)
#include "tst_printing.moc"
