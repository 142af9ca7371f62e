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

PackedAddressList PackedAddressList::fromList(const AddressList &items)
{
    PackedAddressList list;
    for (const AddressItem &item : items)
        list.append(item);
    return list;
}

void PackedAddressList::append(const AddressItem &item)
{
    const QByteArray name = item.name.toUtf8();
    const QByteArray address = item.address.toUtf8();
    // Offsets are 32 bits: a list of 4 GB is no header any server sends,
    // and is cut short rather than wrapped around.
    if (m_text.size() + name.size() + address.size() > qsizetype(UINT32_MAX))
        return;
    m_starts.append(quint32(m_text.size()));
    m_text += name;
    m_starts.append(quint32(m_text.size()));
    m_text += address;
}

AddressItem PackedAddressList::at(qsizetype i) const
{
    const qsizetype name = m_starts.at(2 * i);
    const qsizetype address = m_starts.at(2 * i + 1);
    const qsizetype end = 2 * i + 2 < m_starts.size() ? m_starts.at(2 * i + 2) : m_text.size();
    const QByteArrayView text(m_text);
    return {QString::fromUtf8(text.sliced(name, address - name)),
            QString::fromUtf8(text.sliced(address, end - address))};
}

AddressList PackedAddressList::toList() const
{
    AddressList items;
    items.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        items.append(at(i));
    return items;
}

void PackedAddressList::squeeze()
{
    m_text.squeeze();
    m_starts.squeeze();
}

} // namespace bf
