/*
 * Turns the composer's plain field texts into the two mail models the program needs: one whose
 * header block is stored with the message and one that goes over SMTP, plus the stored texts of
 * the body and the attachment list. Both models parse To and Cc with AddressListParser, which may
 * throw, and flatten line breaks in the one-line fields into spaces.
 */
#include "ComposedMessage.h"

#include "common/TextLines.h"
#include "store/AddressListParser.h"
#include "store/MessageRecord.h"

namespace bf
{

QString ComposedMessage::requiredFieldsText()
{
    return QStringLiteral("The From, To and Subject fields has to be filled in!");
}

bool ComposedMessage::hasRequiredFields() const
{
    // Trimming makes a field of blanks count as empty: a To of "  " fails the check.
    return !from.trimmed().isEmpty() && !to.trimmed().isEmpty() && !subject.trimmed().isEmpty();
}

// A text typed into a one-line field never holds a line break, but one given
// on the command line may: it must not start a header line of its own.
static QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

MailMessage ComposedMessage::storedModel() const
{
    MailMessage m;
    // Bcc is kept only as a raw header line and is never parsed here, so a stored Bcc cannot make
    // the parse throw; the blank test uses the trimmed text, but the line holds the untrimmed,
    // flattened one.
    if (!bcc.trimmed().isEmpty())
        m.rawHeaderLines.append(QStringLiteral("Bcc: ") + oneLine(bcc));
    // The whole From text becomes the address; it is not split into display name and address as in
    // sendingModel.
    m.from.address = oneLine(from);
    m.subject = oneLine(subject);
    m.to = AddressListParser::parse(to);
    m.cc = AddressListParser::parse(cc);
    m.body = body;
    if (!attachments.isEmpty())
        m.parts.append(MessagePart::textPart());
    return m;
}

MailMessage ComposedMessage::sendingModel(const QString &attachmentsFolder) const
{
    MailMessage m;
    m.from = AddressItem::fromSenderText(oneLine(from));
    m.subject = oneLine(subject);
    m.to = AddressListParser::parse(to);
    m.cc = AddressListParser::parse(cc);
    m.bcc = AddressListParser::parse(bcc);
    m.body = body;
    if (!attachments.isEmpty()) {
        m.parts.append(MessagePart::textPart());
        // Each entry goes through attachmentPath, so a bare name is taken from the attachments
        // folder.
        for (const QString &entry : attachments)
            m.parts.append(
                MessagePart::attachment(MessageRecord::attachmentPath(attachmentsFolder, entry)));
    }
    return m;
}

QString ComposedMessage::storedBody() const
{
    // For example {"a", "b"} gives "a\r\nb".
    return body.join(QStringLiteral("\r\n"));
}

QString ComposedMessage::attachmentListText() const
{
    return joinCrLf(attachments);
}

QStringList ComposedMessage::linesOf(const QString &text)
{
    return splitLines(text);
}

} // namespace bf
