/*
 * Builds the composer's print job: the title, a header of From, subject and the current time in
 * the system locale's formats, the page-number footer and the lines. The tab width and margins
 * keep the struct's defaults.
 */
#include "ComposerPrintJob.h"

#include <QLocale>

namespace bf
{

ComposerPrintJob ComposerPrintJob::prepare(const QString &from, const QString &subject,
                                           const QStringList &lines, const QDateTime &now)
{
    const QLocale locale = QLocale::system();
    ComposerPrintJob job;
    job.title = QStringLiteral("Print preview of document - ") + subject;
    // With the system locale the date takes its short format and the time its long one, so the
    // header's time may include seconds and the zone.
    job.header = from + QStringLiteral(" - ") + subject + QStringLiteral(" - ") +
                 locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(now.time(), QLocale::LongFormat);
    job.footer = QStringLiteral("Page $PAGENUM$ of $PAGECOUNT$");
    job.lines = lines;
    return job;
}

} // namespace bf
