#pragma once

#include <QByteArray>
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

// A list of address items kept in one UTF-8 text with two offsets per item,
// for the address headers of received mail: a header naming a quarter of a
// million recipients would otherwise hold two strings of its own for every
// one of them. Items are read out as address items, made as they are asked
// for.
class PackedAddressList
{
public:
    PackedAddressList() = default;
    static PackedAddressList fromList(const AddressList &items);

    void append(const AddressItem &item);
    qsizetype size() const { return m_starts.size() / 2; }
    bool isEmpty() const { return m_starts.isEmpty(); }
    AddressItem at(qsizetype i) const;
    AddressList toList() const;
    // Gives back what the lists reserved while they grew.
    void squeeze();

    bool operator==(const PackedAddressList &other) const = default;

private:
    QByteArray m_text;
    // Per item: where its name starts in the text, then where its address
    // starts; the address ends where the next item starts.
    QList<quint32> m_starts;
};

} // namespace bf
