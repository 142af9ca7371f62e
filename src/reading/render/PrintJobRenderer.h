#pragma once

#include "reading/MessagePrintJob.h"

#include <QTextLayout>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace bf
{

// Lays a print job out on the pages of a printer, a PDF writer or the print
// preview and draws them: every page gets the job's header centred below the
// header margin and its footer (with the page number and count filled in)
// centred above the footer margin; the lines fill the area between the
// margins in the job's font, tabs every tabWidth blanks, lines too long for
// the width wrapped at a word boundary (or anywhere in a word that is wider).
class PrintJobRenderer
{
public:
    explicit PrintJobRenderer(MessagePrintJob job);
    ~PrintJobRenderer();

    // Draws every page on `device`, which must be new (nothing drawn yet).
    // The device is switched to full-page mode with zero page margins (the
    // job's margins count from the paper's edges). `target`
    // names the printer or file in the error thrown (bf::Error) when the
    // device cannot be drawn on. Returns the number of pages.
    int print(QPagedPaintDevice &device, const QString &target);

    // The number of pages the job needs on `device` (its page size and
    // resolution), without drawing anything.
    int pageCount(QPagedPaintDevice &device);

    const MessagePrintJob &job() const { return m_job; }

private:
    struct VisualLine {
        int layout;
        int line;
    };
    void layOut(QPagedPaintDevice &device);
    void drawPage(QPainter &painter, int page, int pageCount, double width, double height);

    MessagePrintJob m_job;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    std::vector<std::vector<VisualLine>> m_pages;
    double m_mm = 1; // device pixels per millimetre
};

} // namespace bf
