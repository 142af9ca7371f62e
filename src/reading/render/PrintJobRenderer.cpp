/*
 * Paginates a print job. layOut wraps each job line into a QTextLayout kept in m_layouts, sets
 * m_mm, and lists in m_pages which visual line of which layout each page holds. drawPage only
 * reads that state, so print and pageCount both run layOut first, and drawPage holds only after a
 * layOut on the same device.
 */
#include "PrintJobRenderer.h"

#include "common/Error.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextOption>

namespace bf
{

PrintJobRenderer::PrintJobRenderer(MessagePrintJob job) : m_job(std::move(job))
{
}

PrintJobRenderer::~PrintJobRenderer() = default;

static void prepareDevice(QPagedPaintDevice &device)
{
    QPageLayout layout = device.pageLayout();
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    device.setPageLayout(layout);
}

void PrintJobRenderer::layOut(QPagedPaintDevice &device)
{
    prepareDevice(device);
    m_layouts.clear();
    m_pages.clear();
    // Resolutions may differ across and down, so horizontal margins use mmX and vertical ones
    // m_mm.
    m_mm = device.logicalDpiY() / 25.4;
    const double mmX = device.logicalDpiX() / 25.4;
    const double width = device.width();
    const double height = device.height();

    QFont font(m_job.fontFamily);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(m_job.fontPointSize);
    const QFontMetricsF metrics(font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With the fixed-pitch font, a tabWidth of 8 puts stops every eight blanks.
    option.setTabStopDistance(m_job.tabWidth * metrics.horizontalAdvance(QLatin1Char(' ')));

    // Margins wider than the paper still leave a width of one pixel and an area of one line's
    // height.
    const double textWidth = qMax(1.0, width - (m_job.leftMargin + m_job.rightMargin) * mmX);
    const double areaHeight =
        qMax(metrics.lineSpacing(), height - (m_job.topMargin + m_job.bottomMargin) * m_mm);

    // The first page exists before any line is placed, so an empty job still counts one page.
    m_pages.emplace_back();
    double y = 0;
    for (const QString &text : m_job.lines) {
        auto layout = std::make_unique<QTextLayout>(text, font, &device);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        // Each createLine takes as much of the remaining text as fits textWidth under the wrap
        // mode, until the text runs out.
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textWidth);
        }
        layout->endLayout();
        const int index = int(m_layouts.size());
        for (int i = 0; i < layout->lineCount(); ++i) {
            const double h = metrics.lineSpacing();
            // A line that would pass the area's bottom opens a new page unless the page is still
            // empty, so every page takes at least one line. For example, a 100-pixel area with
            // 12-pixel spacing takes 8 lines (96), because the ninth would reach 108.
            if (y + h > areaHeight && !m_pages.back().empty()) {
                m_pages.emplace_back();
                y = 0;
            }
            m_pages.back().push_back({index, i});
            y += h;
        }
        m_layouts.push_back(std::move(layout));
    }
}

int PrintJobRenderer::pageCount(QPagedPaintDevice &device)
{
    layOut(device);
    return int(m_pages.size());
}

void PrintJobRenderer::drawPage(QPainter &painter, int page, int pageCount, double width,
                                double height)
{
    const double mmX = painter.device()->logicalDpiX() / 25.4;
    QFont headerFont(m_job.headerFontFamily);
    headerFont.setStyleHint(QFont::SansSerif);
    headerFont.setPointSize(m_job.headerFontPointSize);
    painter.setFont(headerFont);
    painter.setPen(Qt::black);
    const double left = (m_job.leftMargin + m_job.sideIndent) * mmX;
    const double right = width - (m_job.rightMargin + m_job.sideIndent) * mmX;
    // The header box runs from headerMargin down to topMargin and the footer box from bottomMargin
    // up to footerMargin, both inset by sideIndent within the side margins.
    const double headerHeight = (m_job.topMargin - m_job.headerMargin) * m_mm;
    painter.drawText(QRectF(left, m_job.headerMargin * m_mm, right - left, headerHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_job.header);
    const double footerHeight = (m_job.bottomMargin - m_job.footerMargin) * m_mm;
    painter.drawText(
        QRectF(left, height - m_job.footerMargin * m_mm - footerHeight, right - left, footerHeight),
        Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
        MessagePrintJob::pageText(m_job.footer, page + 1, pageCount));

    double y = m_job.topMargin * m_mm;
    const double x = m_job.leftMargin * mmX;
    for (const VisualLine &v : m_pages[size_t(page)]) {
        const QTextLine line = m_layouts[size_t(v.layout)]->lineAt(v.line);
        // QTextLine::draw adds the line's own position inside its layout, so subtracting line.y()
        // puts the line's top at y.
        line.draw(&painter, QPointF(x, y - line.y()));
        y += QFontMetricsF(m_layouts[size_t(v.layout)]->font(), painter.device()).lineSpacing();
    }
}

int PrintJobRenderer::print(QPagedPaintDevice &device, const QString &target)
{
    layOut(device);
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("Could not print to %1.").arg(target));
    const int count = int(m_pages.size());
    for (int page = 0; page < count; ++page) {
        // The device starts on the first page, so newPage is called only between pages; on failure
        // the painter is ended before the throw.
        if (page > 0 && !device.newPage()) {
            painter.end();
            throw Error(QStringLiteral("Could not print page %1 to %2.").arg(page + 1).arg(target));
        }
        drawPage(painter, page, count, device.width(), device.height());
    }
    if (!painter.end())
        throw Error(QStringLiteral("Could not print to %1.").arg(target));
    return count;
}

} // namespace bf
