/*
 * Reads a mailto link into addresses, subject and body. The scheme is checked without regard to
 * case, the rest is split at the first "?", and the fields after it at "&"; each field's name is
 * decoded and lowercased. The decode helper gathers raw bytes and turns them into UTF-8 text only
 * at the end, so a character spread over several "%XX" escapes is joined again. Everything is read
 * into a local MailtoLink that is copied into `link` only when the whole link has been read.
 */
#include "compose/MailtoLink.h"

#include <QByteArray>
#include <QStringDecoder>

namespace bf
{

namespace
{

// Gives -1 for anything that is not a hex digit; the caller checks both digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes one part of the link. "+" is kept. Fails on a "%" not
// followed by two hex digits, on a NUL and on bytes that are not UTF-8.
bool decode(QStringView part, QString &out, QString &error)
{
    QByteArray bytes;
    bytes.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c != QLatin1Char('%')) {
            if (c.unicode() == 0) {
                error = QStringLiteral("The mailto link contains a NUL character.");
                return false;
            }
            // A literal character is turned into UTF-8 bytes so that it sits in the same byte
            // array as the decoded escapes.
            bytes += QString(c).toUtf8();
            continue;
        }
        // The test for values below 128 comes before the narrowing to char, so a non-ASCII
        // character cannot be cut down into something that looks like a hex digit. The bounds test
        // makes "%4" at the very end give -1.
        const int high = i + 1 < part.size() && part.at(i + 1).unicode() < 128
                             ? hexValue(char(part.at(i + 1).unicode()))
                             : -1;
        const int low = i + 2 < part.size() && part.at(i + 2).unicode() < 128
                            ? hexValue(char(part.at(i + 2).unicode()))
                            : -1;
        if (high < 0 || low < 0) {
            error = QStringLiteral("The mailto link has a \"%\" that is not followed by two "
                                   "hexadecimal digits: \"") +
                    part.mid(i, 3).toString() + QStringLiteral("\".");
            return false;
        }
        // For example "%41" gives 4 * 16 + 1 = 65.
        const char byte = char(high * 16 + low);
        // This is zero only for "%00".
        if (byte == 0) {
            error = QStringLiteral("The mailto link contains a NUL character (%00).");
            return false;
        }
        bytes += byte;
        // Skips the two hex digits; the loop's increment then moves past them.
        i += 2;
    }
    // The bytes are decoded in one go by a stateless decoder, so hasError also reports a
    // multi-byte sequence that is cut off at the end.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = utf8.decode(bytes);
    if (utf8.hasError()) {
        error = QStringLiteral("The mailto link contains percent-encoded bytes that are not "
                               "UTF-8 text.");
        return false;
    }
    return true;
}

QString oneLine(QString text)
{
    // CR LF is replaced first so that the pair becomes one space, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Adds the addresses of a raw (still encoded) address list. It is split at
// its commas before decoding, so that an encoded comma ("%2C") in a quoted
// local part stays inside its address.
bool addAddresses(QStringView raw, QStringList &into, QString &error)
{
    // Splitting comes before decoding, so "a%2Cb@x" stays one address. Pieces that are empty after
    // trimming, as in "a@x,,b@x" or after a trailing comma, are dropped.
    for (QStringView piece : raw.split(QLatin1Char(','))) {
        QString address;
        if (!decode(piece, address, error))
            return false;
        address = oneLine(address).trimmed();
        if (!address.isEmpty())
            into += address;
    }
    return true;
}

} // namespace

bool MailtoLink::parse(const QString &url, MailtoLink &link, QString &error)
{
    link = MailtoLink();
    error.clear();
    // Blanks around the link are allowed.
    const QString text = url.trimmed();
    static const QLatin1String scheme("mailto:");
    if (!text.startsWith(scheme, Qt::CaseInsensitive)) {
        error = QStringLiteral("The link does not begin with \"mailto:\".");
        return false;
    }
    const QStringView rest = QStringView(text).mid(scheme.size());
    // Only the first "?" separates the parts; a later "?" belongs to a field value.
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const QStringView toPart = question < 0 ? rest : rest.left(question);

    MailtoLink read;
    if (!addAddresses(toPart, read.to, error))
        return false;
    bool haveSubject = false;
    bool haveBody = false;
    if (question >= 0) {
        // Empty fields, from "&&" or a trailing "&", are skipped.
        for (QStringView field : rest.mid(question + 1).split(QLatin1Char('&'))) {
            if (field.isEmpty())
                continue;
            const qsizetype equals = field.indexOf(QLatin1Char('='));
            // Covers both a field without "=" (-1) and a field with an empty name, such as "=x"
            // (0).
            if (equals <= 0) {
                error = QStringLiteral("The mailto link has a field without a name or without "
                                       "\"=\": \"%1\".")
                            .arg(field.left(40).toString());
                return false;
            }
            QString name;
            if (!decode(field.left(equals), name, error))
                return false;
            // Field names match without regard to case: "Subject" counts as "subject".
            name = name.toLower();
            const QStringView value = field.mid(equals + 1);
            if (name == QLatin1String("to")) {
                if (!addAddresses(value, read.to, error))
                    return false;
            } else if (name == QLatin1String("cc")) {
                if (!addAddresses(value, read.cc, error))
                    return false;
            } else if (name == QLatin1String("bcc")) {
                if (!addAddresses(value, read.bcc, error))
                    return false;
            } else if (name == QLatin1String("subject")) {
                QString subject;
                // A repeated subject is still decoded, so a broken repeat makes the link fail even
                // though its value is not used.
                if (!decode(value, subject, error))
                    return false;
                if (!haveSubject)
                    read.subject = oneLine(subject);
                haveSubject = true;
            } else if (name == QLatin1String("body")) {
                QString body;
                if (!decode(value, body, error))
                    return false;
                if (!haveBody) {
                    // The CR LF pair is replaced first so that it becomes a single "\n".
                    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                    read.body = body;
                }
                haveBody = true;
            } else {
                // Other fields are ignored, but a broken one still makes the
                // link malformed.
                QString ignored;
                if (!decode(value, ignored, error))
                    return false;
            }
        }
    }
    // On any earlier return `link` stays as it was reset at the start.
    link = read;
    return true;
}

} // namespace bf
