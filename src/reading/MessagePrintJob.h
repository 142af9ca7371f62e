#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace bf
{

// A print job: lines of text laid out on pages in a fixed font, with a
// one-line centred header and footer on every page. The footer's
// "$PAGENUM$" and "$PAGECOUNT$" become the page's number and the number of
// pages when the pages are drawn. Both the main window (the shown message)
// and the composer (its body) hand such a job to the print engine.
struct MessagePrintJob {
    QString title;  // the document's title
    QString header; // centred on the first header line
    QString footer = QStringLiteral("Page $PAGENUM$ of $PAGECOUNT$");
    QStringList lines;

    // The body text's font; the header and footer use their own.
    QString fontFamily = QStringLiteral("Courier New");
    int fontPointSize = 10;
    QString headerFontFamily = QStringLiteral("Arial");
    int headerFontPointSize = 10;
    int tabWidth = 8;

    // Margins in millimetres, measured from the paper's edges. The header
    // sits below headerMargin, the footer above footerMargin, and both are
    // indented by sideIndent from the left and right margins.
    double leftMargin = 25;
    double rightMargin = 15;
    double topMargin = 25;
    double bottomMargin = 25;
    double headerMargin = 15;
    double footerMargin = 15;
    double sideIndent = 2;

    // The job for the message a mailbox or search results window shows,
    // built from the message as stored, never from the text pane: the header
    // summary of its header lines, then its body lines, or, when the joined
    // body passes the HTML test (looksLikeHtml or the saved-HTML marker), the
    // text conversion of the HTML the viewer loaded, split into lines. The
    // window's caption is the title and the centred header.
    static MessagePrintJob forMessage(const QString &caption, const QStringList &headerLines,
                                      const QStringList &bodyLines, const QString &htmlBuffer);
    // The same for a header block given as its text.
    static MessagePrintJob forMessage(const QString &caption, const QString &headerText,
                                      const QStringList &bodyLines, const QString &htmlBuffer);

    // The composer's job for its body lines: "Print preview of document - "
    // and the subject as title; the From text, " - ", the subject, " - " and
    // the time (the system's short date, a blank, its long time) as header.
    // The font stays the default unless the caller sets it (the composer
    // prints in its editor's font).
    static MessagePrintJob forComposer(const QString &from, const QString &subject,
                                       const QStringList &lines,
                                       const QDateTime &now = QDateTime::currentDateTime());

    // The footer (or any text) with the page placeholders filled in.
    static QString pageText(const QString &text, int page, int pageCount);
};

} // namespace bf
