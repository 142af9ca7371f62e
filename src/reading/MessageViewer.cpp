#include "MessageViewer.h"

#include "common/Error.h"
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
#include <QFile>
#include <QSaveFile>

namespace bf
{

namespace
{

// A marker names a file that the program saved in the attachments folder, so
// the name is always a bare file name. A body is text from the mail, though,
// and a marker typed into a plain message must not reach other files.
bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':'));
}

} // namespace

int MessageViewer::attachmentColumnWidth(int stripWidth, int entries)
{
    return stripWidth + 35 - (entries >= 4 ? 16 : 0);
}

ShownMessage MessageViewer::show(const QString &mailbox, const QString &id, int status,
                                 StatusUpdate update)
{
    ShownMessage shown;
    Table &table = m_data.MailboxTbl;
    if (!table.isOpen() || table.tableName() != mailboxTableName(mailbox))
        m_data.selectMailbox(mailbox);
    if (table.isOpen() && table.filtered())
        table.clearFilter();

    const std::optional<MessageRow> row = MessageRow::read(m_data, id);
    if (!row)
        return shown; // The row is gone (deleted elsewhere): show nothing, write nothing.
    shown.found = true;
    shown.headerText = row->hdrs;
    shown.bodyLines = splitLines(row->msg);

    if (update == StatusUpdate::Store) {
        const int now = row->status == MessageRecord::Unread ? int(MessageRecord::Read) : status;
        // A store that takes no writes (read-only, or damaged and already
        // reported) is still read: the mark is left out, without a message.
        if (now != row->status && !m_data.readOnly() && !m_data.database().damaged())
            MessageRow::writeStatus(m_data, row->id, now);
    }

    shown.attachments = MessageRecord::attachmentEntries(
        MessageRecord::attachmentList(m_data, trimmedName(mailbox), row->id));

    if (m_settings.readBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"), false)) {
        shown.paneLines = splitLines(shown.headerText);
        shown.paneLines.append(QString());
    } else {
        shown.paneLines = MessageText::headerSummary(shown.headerText);
    }

    if (MessageRecord::looksLikeHtml(row->msg))
        addHtmlBody(shown, row->msg);
    else if (MessageRecord::hasHtmlMarker(row->msg))
        addStoredHtml(shown, row->msg);
    else
        shown.paneLines.append(shown.bodyLines);
    return shown;
}

void MessageViewer::addHtmlBody(ShownMessage &shown, const QString &body)
{
    shown.htmlBuffer = body;
    const QString folder = m_data.attachmentsFolder();
    const QString path = QDir(folder).filePath(temporaryHtmlName());
    QDir().mkpath(folder);
    // Unbuffered and counted: a full disk that takes only part of the text
    // must not leave a cut-off file that is offered as the whole message.
    QSaveFile file(path);
    const QByteArray bytes = TextDecoding::htmlFileBytes(body);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        shown.error = QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
        return;
    }
    shown.paneLines.append(QStringLiteral(
        "Can't display html email. A temporary file called tmp2007abc.htm is stored as attachment. "
        "Below is a summery of this file:"));
    shown.paneLines.append(QString());
    shown.paneLines.append(htmlToTextLines(body));
    shown.attachments.append(temporaryHtmlName());
}

void MessageViewer::addStoredHtml(ShownMessage &shown, const QString &body)
{
    const QString name = MessageRecord::storedHtmlFileName(body);
    if (!isBareFileName(name)) {
        shown.error = QStringLiteral("Cannot open file \"%1\". It is not a file of the attachments "
                                     "folder.")
                          .arg(name);
        return;
    }
    const QString path = QDir(m_data.attachmentsFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        shown.error = QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
        return;
    }
    shown.htmlBuffer = TextDecoding::htmlFileText(file.readAll());
    shown.paneLines.append(
        QStringLiteral("Can't display html emails! This email was stored in a file "
                       "called ") +
        name + QStringLiteral(". Below is a summery of this file, listed as text:"));
    shown.paneLines.append(QString());
    shown.paneLines.append(htmlToTextLines(shown.htmlBuffer));
}

} // namespace bf
