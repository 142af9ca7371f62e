#pragma once

#include "addressbook/AddressBookEntry.h"

#include <QList>
#include <optional>

namespace bf
{

class TDataForm;
class Table;

// The address book: the store's table AdressB, read and written through the
// data container's shared address-book table object. Each operation sets the
// filter it needs and clears it afterwards; values are bound, so any text a
// user types or a file brings is stored exactly as it is. Every change is
// committed before the call returns. Store failures throw bf::Error.
class AddressBook
{
public:
    explicit AddressBook(TDataForm &data);

    // Every entry in table order.
    QList<AddressBookEntry> entries();
    // The entry with this id, or nothing when there is none.
    std::optional<AddressBookEntry> find(qint64 id);
    // Stores a new entry and returns the id the store gave it.
    qint64 add(const AddressBookEntry &entry);
    // Writes the seven fields to the entry with this id; false when there is
    // no such entry.
    bool update(qint64 id, const AddressBookEntry &entry);
    // Deletes the entry with this id; false when there is no such entry.
    bool remove(qint64 id);

    // The texts offered for completion in recipient fields: the display text
    // of every entry that has an address, each once, in table order.
    QStringList completions();

private:
    Table &table();
    // Filters the table to one id; the filter is cleared by the caller.
    bool locate(qint64 id);
    void readCurrent(AddressBookEntry &entry);
    void writeCurrent(const AddressBookEntry &entry);

    TDataForm &m_data;
};

} // namespace bf
