#include "MessagePrintJob.h"

#include "compose/ComposerPrintJob.h"
#include "reading/HtmlToText.h"
#include "reading/MessageText.h"
#include "store/MessageRecord.h"

#include <QRegularExpression>

namespace bf
{

MessagePrintJob MessagePrintJob::forMessage(const QString &caption, const QStringList &headerLines,
                                            const QStringList &bodyLines, const QString &htmlBuffer)
{
    MessagePrintJob job;
    job.title = caption;
    job.header = caption;
    job.lines = MessageText::headerSummary(headerLines);
    const QString body = bodyLines.join(QStringLiteral("\r\n"));
    if (MessageRecord::isHtmlBody(body)) {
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

MessagePrintJob MessagePrintJob::fromComposer(const ComposerPrintJob &composer)
{
    MessagePrintJob job;
    job.title = composer.title;
    job.header = composer.header;
    job.footer = composer.footer;
    job.lines = composer.lines;
    job.tabWidth = composer.tabWidth;
    job.leftMargin = composer.leftMargin;
    job.rightMargin = composer.rightMargin;
    job.topMargin = composer.topMargin;
    job.bottomMargin = composer.bottomMargin;
    job.headerMargin = composer.headerMargin;
    job.footerMargin = composer.footerMargin;
    return job;
}

QString MessagePrintJob::pageText(const QString &text, int page, int pageCount)
{
    QString out = text;
    out.replace(QStringLiteral("$PAGENUM$"), QString::number(page));
    out.replace(QStringLiteral("$PAGECOUNT$"), QString::number(pageCount));
    return out;
}

} // namespace bf
