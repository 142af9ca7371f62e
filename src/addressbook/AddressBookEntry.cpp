/*
 * Builds the text the lists show for an entry and compares entries on their seven text fields
 * only.
 */
#include "AddressBookEntry.h"

#include "common/TextTrim.h"

namespace bf
{

QString AddressBookEntry::displayText(const QString &name, const QString &email)
{
    // The name goes into the result untrimmed; trimming only decides whether it counts.
    if (trimControls(name).isEmpty())
        return email;
    return name + QStringLiteral(" <") + email + QLatin1Char('>');
}

bool AddressBookEntry::sameFields(const AddressBookEntry &o) const
{
    return name == o.name && email == o.email && url == o.url && adress == o.adress &&
           phone == o.phone && fax == o.fax && other == o.other;
}

} // namespace bf
