/*
 * Loads a stored message into a ReplySource and turns it into the composer fields for Reply, Reply
 * to all, Forward or Edit. load points the shared mailbox table at the message's mailbox. It reads
 * the row and keeps the header and body lines, the decoded list columns, the attachment list and
 * the HTML text, taken from the body or from the saved file. build picks the From account by
 * matching addresses against each account's EM, putting a question to the Ask callback when none
 * matches. It then fills To, subject and body for the kind, quoting reply lines with ">" and
 * converting HTML to text where the body holds it.
 */
#include "ReplyBuilder.h"

#include "common/TextLines.h"
#include "reading/HtmlToText.h"
#include "reading/ListHeaders.h"
#include "reading/MessageText.h"
#include "retrieval/TextDecoding.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/MessageRow.h"
#include "store/TDataForm.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>

namespace bf
{

namespace
{

const QString HtmlMarker = QStringLiteral("[+++Cannot displ html: *");

// Accepts only a plain name: no separators, no drive colon, not "." or "..", so the joined path
// names an entry directly inside the attachments folder.
bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':'));
}

// Puts ">" before each line without a blank; an empty line becomes ">".
QStringList quoted(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        out.append(QLatin1Char('>') + line);
    return out;
}

} // namespace

std::optional<ReplySource> ReplySource::load(TDataForm &data, const Settings &settings,
                                             const QString &mailbox, const QString &id)
{
    Table &table = data.MailboxTbl;
    // The table is switched only when it is closed or open on another mailbox's table; an open
    // table on this mailbox is kept as it is.
    if (!table.isOpen() || table.tableName() != mailboxTableName(mailbox))
        data.selectMailbox(mailbox);
    if (table.isOpen() && table.filtered())
        table.clearFilter();
    // A missing row gives std::nullopt, and none of the source fields has been filled by then.
    const std::optional<MessageRow> row = MessageRow::read(data, id);
    if (!row)
        return std::nullopt;

    ReplySource s;
    s.mailbox = mailbox;
    s.id = id;
    s.headerLines = splitLines(row->hdrs);
    s.bodyLines = splitLines(row->msg);
    s.hasAttc = row->hasAttc;
    // The attachment list is read only for rows flagged hasAttc, keyed by the trimmed mailbox name
    // and the row's id.
    if (row->hasAttc)
        s.attachmentList = MessageRecord::attachmentList(data, trimmedName(mailbox), row->id);

    const ListHeaders list = ListHeaders::parse(row->hdrs);
    using TextDecoding::Value;
    s.fromColumn = TextDecoding::decodeHeaderValue(list.from, Value::AddressList);
    s.subjectColumn = TextDecoding::decodeHeaderValue(list.subject);
    s.sentAtColumn = TextDecoding::decodeHeaderValue(list.date);

    // With AllHeaders on (off by default), the pane is every stored header line plus an empty
    // line. That empty line ends the header part for headerValue, and headerPaneRaw tells build
    // that the To value read from it still needs decoding.
    if (settings.readBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"), false)) {
        s.headerPane = s.headerLines;
        s.headerPane.append(QString());
        s.headerPaneRaw = true;
    } else {
        s.headerPane = MessageText::headerSummary(s.headerLines);
    }

    // An inline HTML body is used as it is. Otherwise a marker in the body names a file in the
    // attachments folder, which is read only for a bare name; a missing or unopenable file leaves
    // html empty.
    if (MessageRecord::looksLikeHtml(row->msg)) {
        s.html = row->msg;
    } else if (MessageRecord::hasHtmlMarker(row->msg)) {
        const QString name = MessageRecord::storedHtmlFileName(row->msg);
        if (isBareFileName(name)) {
            QFile file(QDir(data.attachmentsFolder()).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                s.html = TextDecoding::htmlFileText(file.readAll());
        }
    }
    return s;
}

// Reply and Reply to all share one text; Edit breaks out of the switch to the last return.
QString ReplyBuilder::noSelectionText(Kind kind)
{
    switch (kind) {
    case Kind::Reply:
    case Kind::ReplyAll:
        return QStringLiteral("Please select message to reply to first.");
    case Kind::Forward:
        return QStringLiteral("Please select message to forward first.");
    case Kind::Edit:
        break;
    }
    return QStringLiteral("Please select message to edit first.");
}

std::optional<QString> ReplyBuilder::refusal(Kind kind, const QString &mailbox)
{
    // Names are compared after trimming, so "Sent " still counts; Forward is refused in no
    // mailbox.
    const QString name = mailbox.trimmed();
    const auto is = [&name](const char *n) { return name == QLatin1String(n); };
    if ((kind == Kind::Reply || kind == Kind::ReplyAll) &&
        (is("Draft") || is("Queued") || is("Sent")))
        return QStringLiteral("The Draft, Queued and Sent folders are special folders which does "
                              "not allow replying to messages.");
    if (kind == Kind::Edit && (is("In") || is("Sent") || is("Trash")))
        return QStringLiteral(
            "The In, Trash and Sent folders are special folders that cannot be edited.");
    return std::nullopt;
}

QString ReplyBuilder::caption(Kind kind)
{
    switch (kind) {
    case Kind::Reply:
    case Kind::ReplyAll:
        return QStringLiteral("Reply to message");
    case Kind::Forward:
        return QStringLiteral("Forward message");
    case Kind::Edit:
        break;
    }
    return QStringLiteral("Edit message");
}

QString ReplyBuilder::accountQuestion(Kind kind)
{
    switch (kind) {
    case Kind::Reply:
    case Kind::ReplyAll:
        return QStringLiteral("This email is adressed to someone that does not have an account "
                              "defined in this program! Are you sure you want to reply to this "
                              "message?");
    case Kind::Forward:
        return QStringLiteral("This email is adressed to someone that does not have an account "
                              "defined in this program! Are you sure you want to forward this "
                              "message?");
    case Kind::Edit:
        break;
    }
    return QStringLiteral("This email is adressed from someone that does not have an account "
                          "defined in this program! Are you sure you want to edit this message?");
}

QString ReplyBuilder::attachmentQuestion()
{
    return QStringLiteral("This email contains attachments. Do yo want to forward this email "
                          "including these attachments?");
}

int ReplyBuilder::accountFor(Settings &settings, const QString &addresses)
{
    // Items are tried in order, and for each item the accounts are tested from number 1 up, so the
    // first item with any match decides.
    const QStringList items = addresses.contains(QLatin1Char(','))
                                  ? addresses.split(QLatin1Char(','))
                                  : QStringList{addresses};
    AccountList accounts(settings);
    const int count = accounts.count();
    QStringList emails;
    for (int n = 1; n <= count; ++n)
        emails.append(accounts.read(n).email.trimmed());
    for (const QString &item : items) {
        QString address;
        const qsizetype lt = item.indexOf(QLatin1Char('<'));
        if (lt >= 0)
            address = item.mid(lt + 1).chopped(item.size() > lt + 1 ? 1 : 0);
        else if (item.contains(QLatin1Char('@')))
            address = item;
        address = address.trimmed();
        if (address.isEmpty())
            continue;
        for (int n = 1; n <= count; ++n)
            if (emails.at(n - 1).contains(address))
                return n;
    }
    return 0;
}

QString ReplyBuilder::headerValue(const QStringList &lines, const QString &tag)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            break; // the end of the header part
        // The tag may stand anywhere in the line, and lines holding "-To: " are passed over, so a
        // search for "To: " skips "Reply-To: ".
        if (!line.contains(tag) || line.contains(QLatin1String("-To: ")))
            continue;
        QString value = line.mid(line.indexOf(tag) + tag.size());
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const QString &next = lines.at(j);
            // A line holding ":" is taken as the next header. Example: "To: a@x", " b@y", "c@z"
            // give "a@x b@y, c@z".
            if (next.isEmpty() || next.contains(QLatin1Char(':')))
                break;
            if (next.startsWith(QLatin1Char(' ')) || next.startsWith(QLatin1Char('\t')))
                value += next; // folded: the blank keeps the pieces apart
            else
                value += QStringLiteral(", ") + next; // a further value on its own line
        }
        return value;
    }
    return QString();
}

bool ReplyBuilder::looksLikeHtml(const QString &text)
{
    return MessageRecord::looksLikeHtml(text) || text.contains(HtmlMarker);
}

// Converts the source's own HTML text, not its body lines.
QStringList ReplyBuilder::conversion(const ReplySource &source)
{
    return splitLines(htmlToText(source.html));
}

int ReplyBuilder::lookUp(const QString &addresses, const QString &question, bool askIfNone,
                         const Ask &ask, bool *cancelled) const
{
    // accountFor counts from 1 and fromIndex from 0, hence the minus one. With no match the first
    // entry is chosen, and a No to the question sets *cancelled.
    const int account = accountFor(m_settings, addresses);
    if (account > 0)
        return account - 1;
    if (askIfNone && !ask(question))
        *cancelled = true;
    return 0;
}

std::optional<ReplyFields> ReplyBuilder::build(Kind kind, const ReplySource &source,
                                               const Ask &ask) const
{
    using TextDecoding::Value;
    ReplyFields f;
    f.caption = caption(kind);
    bool cancelled = false;
    // Joined with CR LF so that the HTML test sees the stored body as one text.
    const QString bodyText = source.bodyLines.join(QLatin1String("\r\n"));
    // The HTML test looks at the message's own body; the conversion is that
    // of its own HTML text.
    const bool html = looksLikeHtml(bodyText) && !source.html.isEmpty();

    // To comes from the pane lines; only raw pane lines need decoding, as the summary is already
    // decoded.
    QString to = headerValue(source.headerPane, QStringLiteral("To: "));
    if (source.headerPaneRaw)
        to = TextDecoding::decodeHeaderValue(to, Value::AddressList);

    if (kind == Kind::Edit) {
        // Edit matches accounts on the sender, not the recipients. In a results window no question
        // is asked; a No elsewhere returns std::nullopt before any other field is filled.
        f.fromIndex = lookUp(source.fromColumn, accountQuestion(kind), !source.resultsWindow, ask,
                             &cancelled);
        if (cancelled)
            return std::nullopt;
        f.to = to;
        // Cc and Bcc come from the stored header block, trimmed and then decoded as address lists.
        f.cc = TextDecoding::decodeHeaderValue(
            headerValue(source.headerLines, QStringLiteral("Cc: ")).trimmed(), Value::AddressList);
        f.bcc = TextDecoding::decodeHeaderValue(
            headerValue(source.headerLines, QStringLiteral("Bcc: ")).trimmed(), Value::AddressList);
        if (source.hasAttc)
            f.attachments = MessageRecord::attachmentEntries(source.attachmentList);
        f.subject = source.subjectColumn;
        f.body = source.bodyLines;
        // Only a body carrying the saved-file marker is replaced by the converted text, with word
        // wrap on; an inline HTML body stays as stored.
        if (bodyText.contains(HtmlMarker) && !source.html.isEmpty()) {
            f.body = conversion(source);
            f.wordWrap = true;
        }
        return f;
    }

    // Reply, Reply to all and Forward match accounts on the To addresses and ask whenever none
    // matches.
    f.fromIndex = lookUp(to, accountQuestion(kind), true, ask, &cancelled);
    if (cancelled)
        return std::nullopt;

    if (kind == Kind::Forward) {
        f.subject = QStringLiteral("Fwd: ") + source.subjectColumn;
        // The question is put only for a message with attachments; No forwards the text alone.
        if (source.hasAttc && ask(attachmentQuestion()))
            f.attachments = MessageRecord::attachmentEntries(source.attachmentList);
        f.body.append(QString());
        f.body.append(QStringLiteral("----Original message----"));
        f.body.append(MessageText::headerSummary(source.headerLines));
        f.body.append(html ? conversion(source) : source.bodyLines);
        return f;
    }

    // The sender comes first: sender "a@x" and To "b@y, c@z" give "a@x,b@y, c@z".
    f.to = kind == Kind::ReplyAll ? source.fromColumn + QLatin1Char(',') + to : source.fromColumn;
    f.subject = QStringLiteral("Re: ") + source.subjectColumn;
    f.body.append(QString());
    // The "On … you wrote:" line is not quoted; only the lines below it get ">".
    f.body.append(QStringLiteral("On ") + source.sentAtColumn + QStringLiteral(" you wrote:"));
    f.body.append(quoted(html ? conversion(source) : source.bodyLines));
    return f;
}

} // namespace bf
