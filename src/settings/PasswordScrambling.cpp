#include "PasswordScrambling.h"

#include <QByteArray>
#include <QStringDecoder>

namespace bf
{

static void appendCode(QString &out, int code)
{
    out += QString::number(2 * code) + QLatin1Char('*');
}

QString scramblePassword(const QString &password)
{
    QString out;
    for (qsizetype i = 0; i < password.size(); ++i) {
        const QChar c = password.at(i);
        if (c.unicode() <= 0xFF) {
            appendCode(out, c.unicode());
            continue;
        }
        // A surrogate pair is one character and goes through UTF-8 whole.
        const qsizetype length =
            c.isHighSurrogate() && i + 1 < password.size() && password.at(i + 1).isLowSurrogate() ? 2 : 1;
        for (const char b : password.mid(i, length).toUtf8())
            appendCode(out, static_cast<unsigned char>(b));
        i += length - 1;
    }
    return out;
}

// The length of the UTF-8 sequence at bytes[i] when it is one well-formed
// character beyond Latin-1, else 0.
static qsizetype wideCharacterAt(const QByteArray &bytes, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // C2 and C3 lead the characters of Latin-1's upper half, which are
    // written as their own code; below C2 no sequence begins.
    const qsizetype length = lead >= 0xC4 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8.decode(QByteArrayView(bytes).sliced(i, length));
    return utf8.hasError() ? 0 : length;
}

std::optional<QString> unscramblePassword(const QString &stored)
{
    if (!stored.contains(QLatin1Char('*')))
        return stored;
    QByteArray bytes;
    QString piece;
    for (const QChar c : stored) {
        if (c != QLatin1Char('*')) {
            piece += c;
            continue;
        }
        const QString number = piece.trimmed();
        piece.clear();
        if (number.isEmpty())
            continue;
        bool ok = false;
        const qlonglong value = number.toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        bytes.append(char(((value / 2) % 256 + 256) % 256));
    }
    // The whole value as UTF-8: what earlier versions wrote, and what this one
    // writes for a password without Latin-1's upper half.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString whole = utf8.decode(bytes);
    if (!utf8.hasError())
        return whole;
    QString text;
    for (qsizetype i = 0; i < bytes.size();) {
        if (const qsizetype length = wideCharacterAt(bytes, i)) {
            text += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
        } else {
            text += QLatin1Char(bytes[i]);
            ++i;
        }
    }
    return text;
}

} // namespace bf
