/*
 * Builds print jobs. Both forMessage overloads make the header summary, from lines or from text,
 * and hand it to messageJob. messageJob appends either the stored body lines or the text
 * conversion of the viewer's HTML. forComposer sets its own title and a timestamped header, and
 * pageText fills the page placeholders when pages are drawn.
 */
#include "MessagePrintJob.h"

#include "reading/HtmlToText.h"
#include "reading/MessageText.h"
#include "store/MessageRecord.h"

#include <QLocale>
#include <QRegularExpression>

namespace bf
{

namespace
{

// The job for a message whose header summary is already made.
MessagePrintJob messageJob(const QString &caption, QStringList summary,
                           const QStringList &bodyLines, const QString &htmlBuffer)
{
    MessagePrintJob job;
    job.title = caption;
    job.header = caption;
    job.lines = std::move(summary);
    // The joined body serves only the HTML test. What is printed is bodyLines as given, or the
    // conversion of htmlBuffer, never this joined text.
    const QString body = bodyLines.join(QStringLiteral("\r\n"));
    if (MessageRecord::isHtmlBody(body)) {
        // The split accepts any kind of line end. For example "a\r\nb\n" splits into "a", "b" and
        // "", and the trailing "" is removed below.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        QStringList converted = htmlToText(htmlBuffer).split(lineEnd);
        // The conversion ends every line with a line break; the last, empty
        // piece is not a line of its own.
        if (!converted.isEmpty() && converted.last().isEmpty())
            converted.removeLast();
        job.lines += converted;
    } else {
        job.lines += bodyLines;
    }
    return job;
}

} // namespace

MessagePrintJob MessagePrintJob::forMessage(const QString &caption, const QStringList &headerLines,
                                            const QStringList &bodyLines, const QString &htmlBuffer)
{
    return messageJob(caption, MessageText::headerSummary(headerLines), bodyLines, htmlBuffer);
}

MessagePrintJob MessagePrintJob::forMessage(const QString &caption, const QString &headerText,
                                            const QStringList &bodyLines, const QString &htmlBuffer)
{
    return messageJob(caption, MessageText::headerSummary(headerText), bodyLines, htmlBuffer);
}

MessagePrintJob MessagePrintJob::forComposer(const QString &from, const QString &subject,
                                             const QStringList &lines, const QDateTime &now)
{
    const QLocale locale = QLocale::system();
    MessagePrintJob job;
    job.title = QStringLiteral("Print preview of document - ") + subject;
    // For example: "Ann - Hello - " followed by the system's short date, a blank, and its long
    // time.
    job.header = from + QStringLiteral(" - ") + subject + QStringLiteral(" - ") +
                 locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(now.time(), QLocale::LongFormat);
    job.lines = lines;
    return job;
}

QString MessagePrintJob::pageText(const QString &text, int page, int pageCount)
{
    // Every occurrence is replaced. "Page $PAGENUM$ of $PAGECOUNT$" with page 2 and pageCount 5
    // gives "Page 2 of 5".
    QString out = text;
    out.replace(QStringLiteral("$PAGENUM$"), QString::number(page));
    out.replace(QStringLiteral("$PAGECOUNT$"), QString::number(pageCount));
    return out;
}

} // namespace bf
