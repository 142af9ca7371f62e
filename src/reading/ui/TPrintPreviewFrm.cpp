/*
 * A modal print preview: a row of tool buttons over a QPrintPreviewWidget, with a status bar whose
 * page panel reads " Page: n of m". The preview widget gets its pages by emitting paintRequested,
 * and the handler here draws the stored job into the printer the widget passes. "Print" runs the
 * same renderer on the caller's printer instead. preview() stores the job and page count, resets
 * the view to the first whole page and then shows the dialog, so each new job goes through it.
 */
#include "TPrintPreviewFrm.h"

#include "common/Error.h"
#include "reading/render/PrintJobRenderer.h"
#include "reading/ui/PrinterTarget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace bf
{

// A click on "Zoom inn" or "Zoom out" changes the scale by this much (2 % of
// the page's real size).
static constexpr double zoomStep = 0.02;

TPrintPreviewFrm::TPrintPreviewFrm(QPrinter &printer, QWidget *parent)
    : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("TPrintPreviewFrm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    struct Spec {
        const char *name;
        const char *hint;
        QStyle::StandardPixmap icon;
    };
    // Rows are in Button enum order from FullPage to Print, so a row's index is its enum value;
    // Close has no row because it is built below as a text-only button.
    static const Spec specs[] = {
        {"fullPage", "View full page (100 % view)", QStyle::SP_FileDialogContentsView},
        {"fillWindow", "Fill window", QStyle::SP_FileDialogDetailedView},
        {"firstPage", "First page", QStyle::SP_MediaSkipBackward},
        {"previousPage", "Previous page", QStyle::SP_ArrowLeft},
        {"nextPage", "Next page", QStyle::SP_ArrowRight},
        {"lastPage", "Last page", QStyle::SP_MediaSkipForward},
        {"zoomIn", "Zoom inn", QStyle::SP_ArrowUp},
        {"zoomOut", "Zoom out", QStyle::SP_ArrowDown},
        {"print", "Print", QStyle::SP_DialogSaveButton},
    };
    // The bound Close covers the nine icon buttons FullPage through Print; m_buttons[Close] is
    // filled separately after the loop.
    for (int i = 0; i < Close; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(specs[i].name));
        b->setToolTip(QString::fromLatin1(specs[i].hint));
        b->setIcon(style()->standardIcon(specs[i].icon));
        b->setAutoRaise(true);
        row->addWidget(b);
        m_buttons[i] = b;
    }
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeWindow"));
    close->setText(QStringLiteral("Close window"));
    close->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(close);
    m_buttons[Close] = close;
    row->addStretch();
    layout->addLayout(row);

    // The widget previews on the caller's printer, so the page size and printer set-up the caller
    // chose shape the preview pages.
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    layout->addWidget(m_preview, 1);
    auto *status = new QStatusBar(this);
    m_firstPanel = new QLabel(status);
    m_firstPanel->setFixedWidth(500);
    m_pagePanel = new QLabel(status);
    m_pagePanel->setFixedWidth(80);
    status->addWidget(m_firstPanel);
    status->addWidget(m_pagePanel);
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        // The preview draws into memory; nothing it could report would help.
        try {
            // A renderer is made from m_job on each repaint, so whatever job is stored at that
            // moment is drawn.
            PrintJobRenderer(m_job).print(*printer, printerTargetName(*printer));
        } catch (const Error &) {
        }
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] { updateStatus(); });
    connect(m_buttons[FullPage], &QToolButton::clicked, m_preview, &QPrintPreviewWidget::fitInView);
    connect(m_buttons[FillWindow], &QToolButton::clicked, m_preview,
            &QPrintPreviewWidget::fitToWidth);
    connect(m_buttons[FirstPage], &QToolButton::clicked, this, [this] {
        m_preview->setCurrentPage(1);
        updateStatus();
    });
    connect(m_buttons[PreviousPage], &QToolButton::clicked, this, [this] {
        // Clamped at 1, so "Previous" on page 1 stays on page 1; the status is refreshed right
        // after the move.
        m_preview->setCurrentPage(qMax(1, m_preview->currentPage() - 1));
        updateStatus();
    });
    connect(m_buttons[NextPage], &QToolButton::clicked, this, [this] {
        // Clamped at the widget's own page count: on page 3 of 3, "Next" stays on 3.
        m_preview->setCurrentPage(qMin(m_preview->pageCount(), m_preview->currentPage() + 1));
        updateStatus();
    });
    connect(m_buttons[LastPage], &QToolButton::clicked, this, [this] {
        m_preview->setCurrentPage(m_preview->pageCount());
        updateStatus();
    });
    connect(m_buttons[ZoomIn], &QToolButton::clicked, this,
            [this] { m_preview->setZoomFactor(m_preview->zoomFactor() + zoomStep); });
    connect(m_buttons[ZoomOut], &QToolButton::clicked, this, [this] {
        // The floor keeps the zoom positive: at 0.03 a click gives max(0.02, 0.01) = 0.02, and
        // further clicks stay there. Zooming in has no upper bound.
        m_preview->setZoomFactor(qMax(zoomStep, m_preview->zoomFactor() - zoomStep));
    });
    connect(m_buttons[Print], &QToolButton::clicked, this, [this] {
        // With runHook set, printNow runs inside it, so an Error thrown while printing goes
        // wherever the hook sends it; without a hook, the exception leaves this slot.
        if (runHook)
            runHook([this] { printNow(); });
        else
            printNow();
    });
    connect(m_buttons[Close], &QToolButton::clicked, this, &QDialog::close);
}

TPrintPreviewFrm::~TPrintPreviewFrm() = default;

void TPrintPreviewFrm::preview(const MessagePrintJob &job, const QString &caption, int pageCount)
{
    // The job is stored before updatePreview, so the repaint below draws this job and not the
    // previous one.
    m_job = job;
    m_pageCount = pageCount;
    setWindowTitle(caption);
    // The whole page is the first view, showing the first page.
    m_preview->fitInView();
    m_preview->updatePreview();
    m_preview->setCurrentPage(1);
    updateStatus();
    // The default path blocks in exec() until the dialog closes; a showHook takes over showing
    // entirely, and exec() is not called.
    if (showHook) {
        showHook(*this);
    } else {
        setWindowState(windowState() | Qt::WindowMaximized);
        exec();
    }
}

QString TPrintPreviewFrm::statusText() const
{
    return m_pagePanel->text();
}

void TPrintPreviewFrm::updateStatus()
{
    // The "of" count is the caller's m_pageCount, not the widget's pageCount. The current page is
    // shown as at least 1, so with m_pageCount 3 on page 2 it reads " Page: 2 of 3".
    m_pagePanel->setText(
        QStringLiteral(" Page: %1 of %2").arg(qMax(1, m_preview->currentPage())).arg(m_pageCount));
}

// Prints on the caller's printer, not the preview's. Renderer errors propagate to whoever called
// this, normally through runHook.
void TPrintPreviewFrm::printNow()
{
    PrintJobRenderer(m_job).print(m_printer, printerTargetName(m_printer));
}

} // namespace bf
