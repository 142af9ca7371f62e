/*
 * Turns a typed or stored address list into name and address pairs. parse first blanks out line
 * breaks. splitItems then cuts the text into items at separators outside quotes and comments, and
 * parseItem reads each item on its own, so escapes and quotes are scanned twice. Items that yield
 * neither a name nor an address are skipped. A stray "@" after ">" aborts the whole parse with an
 * exception.
 */
#include "AddressListParser.h"

#include "common/Error.h"

namespace bf
{

namespace
{

// Each CR or LF becomes one blank, so the length is unchanged and "a\r\nb" gives "a  b".
QString collapseBreaks(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return result;
}

// Splits the list at "," and ";" outside quotes and comments. Escapes are
// kept in the items so that the item parser sees them again.
QStringList splitItems(const QString &text)
{
    QStringList items;
    QString current;
    bool quoted = false;
    int commentDepth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The escaped character is copied with its backslash and skipped, so "\," never splits an
        // item; a lone trailing backslash is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
            continue;
        }
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
        } else if (commentDepth > 0) {
            if (c == QLatin1Char('('))
                ++commentDepth;
            else if (c == QLatin1Char(')'))
                --commentDepth;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            commentDepth = 1;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            items.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    items.append(current);
    return items;
}

AddressItem parseItem(const QString &item)
{
    enum class Zone { Phrase, Angle, Trailer };
    Zone zone = Zone::Phrase;
    bool quoted = false;
    int commentDepth = 0;
    QString plain;  // unquoted phrase text
    QString quote;  // quoted phrase text
    QString phrase; // both, in order
    QString angle;
    for (qsizetype i = 0; i < item.size(); ++i) {
        QChar c = item.at(i);
        bool escaped = false;
        // An escaped character is taken literally: it neither opens nor closes a quote, comment or
        // angle bracket, yet it still lands in the current zone.
        if (c == QLatin1Char('\\') && i + 1 < item.size()) {
            c = item.at(++i);
            escaped = true;
        }
        if (commentDepth > 0) {
            if (!escaped && c == QLatin1Char('('))
                ++commentDepth;
            else if (!escaped && c == QLatin1Char(')'))
                --commentDepth;
            continue;
        }
        if (quoted) {
            if (!escaped && c == QLatin1Char('"')) {
                quoted = false;
                continue;
            }
        } else if (!escaped) {
            if (c == QLatin1Char('"')) {
                quoted = true;
                continue;
            }
            if (c == QLatin1Char('(')) {
                commentDepth = 1;
                continue;
            }
            if (c == QLatin1Char('<') && zone == Zone::Phrase) {
                zone = Zone::Angle;
                continue;
            }
            if (c == QLatin1Char('>') && zone == Zone::Angle) {
                zone = Zone::Trailer;
                continue;
            }
        }
        switch (zone) {
        case Zone::Phrase:
            (quoted ? quote : plain) += c;
            phrase += c;
            break;
        case Zone::Angle:
            angle += c;
            break;
        case Zone::Trailer:
            // Quoted or escaped text after ">" reaches this check too, so an item such as <a@b>
            // "x@y" is refused.
            if (c == QLatin1Char('@'))
                throw Error(QStringLiteral("@ Outside address"));
            break;
        }
    }
    // Once "<" was seen, the angle text is the address even without a closing ">". Quoted and
    // unquoted phrase text join into the name, so Ann "B" <a@b> gives the name "Ann B".
    if (zone != Zone::Phrase)
        return {phrase.trimmed(), angle.trimmed()};
    // No angle brackets: the quoted text names the address that stands
    // beside it; a quoted text alone is all the address there is.
    if (plain.trimmed().isEmpty())
        return {QString(), quote.trimmed()};
    return {quote.trimmed(), plain.trimmed()};
}

} // namespace

AddressList AddressListParser::parse(const QString &text)
{
    AddressList list;
    for (const QString &item : splitItems(collapseBreaks(text))) {
        const AddressItem parsed = parseItem(item);
        // Drops empty items, such as the middle one in "a,,b" or the one after a trailing
        // separator.
        if (!parsed.name.isEmpty() || !parsed.address.isEmpty())
            list.append(parsed);
    }
    return list;
}

} // namespace bf
