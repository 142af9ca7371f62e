/*
 * Runs printing, print preview, page set-up and saving for the message shown in the active child
 * window, and gives the composer its print hooks when a ComposeController exists. The main-window
 * commands first check that a message is selected, then build a MessagePrintJob from the window's
 * kept header, body lines and HTML buffer and hand it to PrintJobRenderer. One high-resolution
 * printer serves every job, so the set-up chosen in the dialogs carries over, and the preview
 * window is made once and reused.
 */
#include "PrintController.h"

#include "common/Dialogs.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/ComposerEditor.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/MessageFileSaver.h"
#include "reading/render/PrintJobRenderer.h"
#include "reading/ui/PrinterTarget.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "reading/ui/TPrintPreviewFrm.h"
#include "search/ui/TSearchResFrmBx.h"

#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace bf
{

PrintController::PrintController(TMainForm &main)
    : MainController(main), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The starting set-up is one copy in colour; the dialogs may change it later.
    m_printer->setCopyCount(1);
    m_printer->setColorMode(QPrinter::Color);
    // The dialogs are replaceable members; these defaults run the platform dialogs modally over
    // the main window.
    printDialog = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, &m_main);
        return dialog.exec() == QDialog::Accepted;
    };
    pageSetupDialog = [this](QPrinter &printer) {
        QPageSetupDialog dialog(&printer, &m_main);
        return dialog.exec() == QDialog::Accepted;
    };
    main.onTriggered({MainAction::Print, MainAction::PrintButton}, [this] { print(); });
    main.onTriggered({MainAction::PrintPreview}, [this] { printPreview(); });
    main.onTriggered({MainAction::PrintSetup}, [this] { printSetup(); });
    main.onTriggered({MainAction::Save}, [this] { save(); });
    // ComposeController is installed before this controller, so it can be found here; without it,
    // no composer hooks are set.
    if (ComposeController *compose = ComposeController::of(main)) {
        ComposerHooks &hooks = compose->hooks();
        // The composer runs its hooks under its own error box.
        hooks.print = [this](TNewMessageFrm &f) { printComposer(f); };
        hooks.printPreview = [this](TNewMessageFrm &f) { previewComposer(f); };
        hooks.printSetup = [this](TNewMessageFrm &) { printSetup(); };
    }
}

PrintController::~PrintController() = default;

PrintController *PrintController::of(const TMainForm &main)
{
    // Searches only the main window's direct children, which is where every controller sits as a
    // QObject child.
    return main.findChild<PrintController *>(QString(), Qt::FindDirectChildrenOnly);
}

void PrintController::createHiddenWindows()
{
    previewWindow();
}

TPrintPreviewFrm &PrintController::previewWindow()
{
    // Made on first use, either at start-up through createHiddenWindows or by the first preview,
    // and kept hidden until it previews something.
    if (!m_preview) {
        m_preview = new TPrintPreviewFrm(*m_printer, &m_main);
        m_preview->hide();
        m_preview->runHook = [this](const std::function<void()> &command) { m_main.run(command); };
    }
    return *m_preview;
}

std::optional<MessagePrintJob> PrintController::prepare() const
{
    QWidget *child = m_main.activeChild();
    // Mailbox windows and search results windows are checked in turn; any other active child gives
    // no job.
    if (const auto *inbox = qobject_cast<const TInBoxFrm *>(child))
        return MessagePrintJob::forMessage(inbox->windowTitle(), inbox->headerText(),
                                           inbox->bodyLines(), inbox->htmlBuffer());
    if (const auto *results = qobject_cast<const TSearchResFrmBx *>(child))
        return MessagePrintJob::forMessage(results->windowTitle(), results->headerText(),
                                           results->bodyLines(), results->htmlBuffer());
    return std::nullopt;
}

bool PrintController::refuseWithoutMessage(const QString &text) const
{
    // The Print button is enabled exactly while a message is selected.
    if (m_main.action(MainAction::PrintButton)->isEnabled())
        return false;
    m_main.dialogs().information(text);
    return true;
}

void PrintController::print()
{
    if (refuseWithoutMessage(QStringLiteral("Please select message to print first.")))
        return;
    // Without a printable window the dialog is not opened, and cancelling the dialog prints
    // nothing.
    if (!prepare() || !printDialog(*m_printer))
        return;
    // The dialog may have let another window become active: print what is
    // active now.
    if (const std::optional<MessagePrintJob> job = prepare())
        PrintJobRenderer(*job).print(*m_printer, printerTargetName(*m_printer));
}

void PrintController::printPreview()
{
    if (refuseWithoutMessage(QStringLiteral("Please select message to print first.")))
        return;
    if (const std::optional<MessagePrintJob> job = prepare())
        showPreview(*job);
}

void PrintController::showPreview(const MessagePrintJob &job)
{
    // The page count is worked out with the shared printer's current set-up.
    const int pages = PrintJobRenderer(job).pageCount(*m_printer);
    previewWindow().preview(job, QStringLiteral("Print preview of document - ") + job.title, pages);
}

void PrintController::printSetup()
{
    pageSetupDialog(*m_printer);
}

void PrintController::save()
{
    if (refuseWithoutMessage(QStringLiteral("Please select message to save first.")))
        return;
    const Dialogs::SaveChoice choice =
        m_main.dialogs().saveFileAs(QStringLiteral("Save"), QString(), MessageFileSaver::filter());
    // The file name is asked for first. Nothing is written when it is empty (a cancelled dialog)
    // or when the active child is not a ChildWindow.
    const auto *window = dynamic_cast<const ChildWindow *>(m_main.activeChild());
    if (choice.file.isEmpty() || !window)
        return;
    // Filter index 2 picks rich text; every other index writes plain text.
    const auto format = choice.filter == 2 ? MessageFileSaver::Format::RichText
                                           : MessageFileSaver::Format::PlainText;
    const QPlainTextEdit *pane = window->textPane();
    // The pane's displayed text and font are saved; a pixel-sized font reports -1 points and is
    // saved as 1 point.
    MessageFileSaver::write(MessageFileSaver::fileName(choice.file, format),
                            pane->toPlainText().split(QLatin1Char('\n')), format,
                            pane->font().family(), qMax(1, pane->font().pointSize()));
}

static MessagePrintJob composerJob(TNewMessageFrm &composer)
{
    MessagePrintJob job = composer.printJob();
    const QFont font = composer.bodyEditor()->font();
    job.fontFamily = font.family();
    // A pixel-sized font reports -1 points, and the job keeps its own size then.
    if (font.pointSize() > 0)
        job.fontPointSize = font.pointSize();
    return job;
}

void PrintController::printComposer(TNewMessageFrm &composer)
{
    // The composer's print makes no message check; only the print dialog can stop it.
    if (!printDialog(*m_printer))
        return;
    PrintJobRenderer(composerJob(composer)).print(*m_printer, printerTargetName(*m_printer));
}

void PrintController::previewComposer(TNewMessageFrm &composer)
{
    const MessagePrintJob job = composerJob(composer);
    const int pages = PrintJobRenderer(job).pageCount(*m_printer);
    // The composer's title already reads "Print preview of document - " and the subject.
    previewWindow().preview(job, job.title, pages);
}

} // namespace bf
