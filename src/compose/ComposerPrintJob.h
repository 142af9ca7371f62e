#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace bf
{

// What the composer's Print and Print preview hand to the print engine: the
// body lines in the editor's font, a title, a one-line centred header and
// footer, and the page margins. The printing feature renders it.
struct ComposerPrintJob {
    QString title;  // also the preview window's caption
    QString header; // From - Subject - date and time
    QString footer; // with the engine's page-number and page-count placeholders
    QStringList lines;
    int tabWidth = 8;
    // Margins in millimetres.
    int leftMargin = 25;
    int rightMargin = 15;
    int topMargin = 25;
    int bottomMargin = 25;
    int headerMargin = 15;
    int footerMargin = 15;

    // The job for a message: "Print preview of document - " and the
    // subject as title; the From text, " - ", the subject, " - " and the
    // time (the system's short date, a blank, its long time) as header;
    // "Page $PAGENUM$ of $PAGECOUNT$" as footer.
    static ComposerPrintJob prepare(const QString &from, const QString &subject,
                                    const QStringList &lines,
                                    const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace bf
