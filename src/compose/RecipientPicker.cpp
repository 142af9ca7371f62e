/*
 * Converts between the text of a recipient field and the address book's list of addresses, in both
 * directions.
 */
#include "RecipientPicker.h"

namespace bf::RecipientPicker
{

QStringList split(const QString &field)
{
    const QChar at = QLatin1Char('@');
    const QChar comma = QLatin1Char(',');
    // Example: "Ann <a@x>, b@y" holds a comma, so it yields "Ann <a@x>" and "b@y".
    if (field.contains(at) && !field.contains(comma) && field.count(at) == 1)
        return {field.trimmed()};
    QStringList addresses;
    for (const QString &piece : field.split(comma)) {
        if (piece.contains(at))
            addresses.append(piece.trimmed());
    }
    return addresses;
}

QString join(const QStringList &rows)
{
    return rows.join(QLatin1Char(','));
}

} // namespace bf::RecipientPicker
