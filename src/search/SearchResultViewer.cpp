/*
 * Fetches one search hit from the store and prepares what the results window shows for it.
 * Plain-text messages go through MessageViewer with the stored status left untouched. An HTML
 * message instead gets its header pane, its attachments, a temporary HTML file in the program
 * folder and a yes/no question. The answer decides whether the file is opened externally or the
 * body is converted to text in the pane.
 */
#include "SearchResultViewer.h"

#include "common/Dialogs.h"
#include "common/TextLines.h"
#include "reading/HtmlToText.h"
#include "reading/MessageText.h"
#include "retrieval/TextDecoding.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/MessageRow.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QSaveFile>

namespace bf
{

QString SearchResultViewer::htmlQuestion()
{
    return QStringLiteral(
        "This program can't display html emails. The html code can be remove from the document "
        "to make it viewable, or you can view the email in another program. Do you want to view "
        "it in another program?");
}

QString SearchResultViewer::externalLine()
{
    return QStringLiteral("Can't display html. Displayed in external program.");
}

ShownMessage SearchResultViewer::show(const QString &mailbox, const QString &id)
{
    Table &table = m_data.MailboxTbl;
    // The mailbox is selected again only when the table is closed or holds another mailbox. Any
    // filter is then cleared so the lookup by id can see every row.
    if (!table.isOpen() || table.tableName() != mailboxTableName(trimmedName(mailbox)))
        m_data.selectMailbox(mailbox);
    if (table.isOpen() && table.filtered())
        table.clearFilter();
    const std::optional<MessageRow> row = MessageRow::read(m_data, id);
    if (!row)
        return ShownMessage();
    // StatusUpdate::Leave is what keeps browsing results from changing a message's stored status.
    if (!MessageRecord::looksLikeHtml(row->msg)) {
        // Plain text and stored-HTML markers show as in a mailbox window.
        MessageViewer viewer(m_data, m_settings);
        return viewer.show(mailbox, id, row->status, MessageViewer::StatusUpdate::Leave);
    }

    ShownMessage shown;
    shown.found = true;
    shown.headerText = row->hdrs;
    shown.bodyLines = splitLines(row->msg);
    shown.htmlBuffer = row->msg;
    shown.attachments = MessageRecord::attachmentEntries(
        MessageRecord::attachmentList(m_data, trimmedName(mailbox), row->id));
    // With the AllHeaders option set, every header line is shown, followed by a blank separator
    // line. Otherwise only the header summary is shown.
    if (m_settings.readBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"), false)) {
        shown.paneLines = splitLines(shown.headerText);
        shown.paneLines.append(QString());
    } else {
        shown.paneLines = MessageText::headerSummary(shown.headerText);
    }

    const QString path = QDir(m_data.programFolder()).filePath(MessageViewer::temporaryHtmlName());
    QSaveFile file(path);
    const QByteArray bytes = TextDecoding::htmlFileBytes(row->msg);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a short
    // write leaves no partial file. On failure the error is returned with the header pane already
    // filled and no question asked.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        shown.error = QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
        return shown;
    }
    if (m_dialogs.question(htmlQuestion())) {
        // Without a launcher nothing opens, but the pane still says the message was displayed
        // externally.
        if (m_launch)
            m_launch(path);
        shown.paneLines.append(externalLine());
    } else {
        // On "No" the HTML is converted to text and its lines follow the header lines.
        shown.paneLines.append(splitLines(htmlToText(row->msg)));
    }
    return shown;
}

} // namespace bf
