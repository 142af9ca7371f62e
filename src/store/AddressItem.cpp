#include "AddressItem.h"

namespace bf
{

AddressItem AddressItem::fromSenderText(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype open = trimmed.indexOf(QLatin1Char('<'));
    if (open < 0)
        return {QString(), trimmed};
    QString name = trimmed.left(open);
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    // The closing ">" is assumed to be the last character, as the account
    // label writes it; whatever stands last is cut.
    QString address = trimmed.mid(open + 1);
    address.chop(1);
    return {name, address};
}

} // namespace bf
