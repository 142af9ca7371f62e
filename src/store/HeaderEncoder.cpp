#include "HeaderEncoder.h"

namespace bf
{

namespace
{

const int MaxEncodedWord = 75;

bool fitsLatin1(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

bool needsEncoding(const QString &word)
{
    return !HeaderEncoder::isPrintableAscii(word);
}

// RFC 2047 5 (3): the characters that may stand for themselves in a "Q"
// encoded word anywhere, including inside a phrase.
QByteArray qEncodeChar(uchar c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
        c == '*' || c == '+' || c == '-' || c == '/')
        return QByteArray(1, char(c));
    if (c == ' ')
        return QByteArrayLiteral("_");
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out("=");
    out += hex[c >> 4];
    out += hex[c & 0xF];
    return out;
}

QString encodeLatin1Q(const QString &text)
{
    const QByteArray prefix = "=?ISO-8859-1?Q?";
    const qsizetype room = MaxEncodedWord - prefix.size() - 2;
    QStringList words;
    QByteArray payload;
    for (QChar c : text) {
        const QByteArray piece = qEncodeChar(uchar(c.unicode()));
        if (payload.size() + piece.size() > room) {
            words.append(QString::fromLatin1(prefix + payload + "?="));
            payload.clear();
        }
        payload += piece;
    }
    words.append(QString::fromLatin1(prefix + payload + "?="));
    return words.join(QLatin1Char(' '));
}

// The text split into whole characters (surrogate pairs stay together),
// each with its UTF-8 bytes.
QList<QByteArray> utf8Characters(const QString &text)
{
    QList<QByteArray> characters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        characters.append(text.mid(i, length).toUtf8());
        i += length - 1;
    }
    return characters;
}

// UTF-8 goes out in "B" words. Some readers (GMime among them) decode a
// run of adjacent encoded words of one charset and encoding as a single
// base64 stream, so every word but the last must hold a multiple of three
// bytes: base64 padding inside the run would shift the bits of the words
// after it. Where no character boundary allows that, one "Q" word
// carries the characters instead and ends the run.
QString encodeUtf8(const QString &text)
{
    const QByteArray bPrefix = "=?UTF-8?B?";
    const QByteArray qPrefix = "=?UTF-8?Q?";
    const qsizetype maxBytes = (MaxEncodedWord - bPrefix.size() - 2) / 4 * 3;
    const qsizetype qRoom = MaxEncodedWord - qPrefix.size() - 2;
    const QList<QByteArray> characters = utf8Characters(text);
    QStringList words;
    qsizetype i = 0;
    while (i < characters.size()) {
        QByteArray chunk;
        qsizetype j = i;
        qsizetype whole = -1; // end of the longest chunk of 3n bytes
        while (j < characters.size() && chunk.size() + characters.at(j).size() <= maxBytes) {
            chunk += characters.at(j++);
            if (chunk.size() % 3 == 0)
                whole = j;
        }
        if (j == characters.size()) {
            words.append(QString::fromLatin1(bPrefix + chunk.toBase64() + "?="));
            break;
        }
        if (whole > i) {
            QByteArray bytes;
            for (qsizetype k = i; k < whole; ++k)
                bytes += characters.at(k);
            words.append(QString::fromLatin1(bPrefix + bytes.toBase64() + "?="));
            i = whole;
            continue;
        }
        QByteArray payload;
        while (i < characters.size()) {
            QByteArray piece;
            for (char c : characters.at(i))
                piece += qEncodeChar(uchar(c));
            if (!payload.isEmpty() && payload.size() + piece.size() > qRoom)
                break;
            payload += piece;
            ++i;
        }
        words.append(QString::fromLatin1(qPrefix + payload + "?="));
    }
    return words.join(QLatin1Char(' '));
}

QString encodeWordsAs(const QString &text, bool latin1)
{
    return latin1 ? encodeLatin1Q(text) : encodeUtf8(text);
}

} // namespace

bool HeaderEncoder::isPrintableAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    }
    return true;
}

QString HeaderEncoder::encodeText(const QString &text)
{
    if (isPrintableAscii(text))
        return text;
    const bool latin1 = fitsLatin1(text);
    const QStringList words = text.split(QLatin1Char(' '));
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!needsEncoding(words.at(i))) {
            out.append(words.at(i));
            continue;
        }
        // Extend the run over every following word that needs encoding and is
        // separated from it by blanks only.
        qsizetype last = i;
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            if (words.at(j).isEmpty())
                continue;
            if (!needsEncoding(words.at(j)))
                break;
            last = j;
        }
        out.append(encodeWordsAs(words.mid(i, last - i + 1).join(QLatin1Char(' ')), latin1));
        i = last;
    }
    return out.join(QLatin1Char(' '));
}

QString HeaderEncoder::encodeWords(const QString &text)
{
    return encodeWordsAs(text, fitsLatin1(text));
}

QString HeaderEncoder::quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString HeaderEncoder::encodeAddressItem(const AddressItem &item)
{
    if (item.name.isEmpty())
        return item.address;
    const QString name = isPrintableAscii(item.name) ? quoted(item.name) : encodeWords(item.name);
    return name + QStringLiteral(" <") + item.address + QLatin1Char('>');
}

QString HeaderEncoder::encodeAddressList(const AddressList &list)
{
    QString text;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        text += encodeAddressItem(list.at(i));
    }
    return text;
}

void HeaderEncoder::encodeAddressList(const PackedAddressList &list,
                                      const std::function<void(QStringView)> &out)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out(u", ");
        out(encodeAddressItem(list.at(i)));
    }
}

} // namespace bf
