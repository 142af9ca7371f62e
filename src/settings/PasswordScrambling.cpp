#include "PasswordScrambling.h"

#include <QByteArray>

namespace bf
{

QString scramblePassword(const QString &password)
{
    QString out;
    const QByteArray bytes = password.toUtf8();
    for (const char c : bytes)
        out += QString::number(2 * int(static_cast<unsigned char>(c))) + QLatin1Char('*');
    return out;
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
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace bf
