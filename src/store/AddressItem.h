#pragma once

#include <QList>
#include <QString>

namespace bf
{

// One mailbox of an address header: a display name (may be empty) and the
// address itself.
struct AddressItem {
    QString name;
    QString address;

    bool isEmpty() const { return name.isEmpty() && address.isEmpty(); }
    bool operator==(const AddressItem &other) const = default;

    // Splits a sender text the way the composer's From list shows an account
    // ("Name <address>" or a bare address). The text is trimmed first; with a
    // "<" the address is what follows the first "<" without the text's last
    // character and the name is what precedes it without trailing blanks.
    // Never fails: any text gives an item.
    static AddressItem fromSenderText(const QString &text);
};

using AddressList = QList<AddressItem>;

} // namespace bf
