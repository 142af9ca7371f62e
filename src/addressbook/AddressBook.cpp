/*
 * AddressBook works on the AdrBookTbl table of a TDataForm and opens it on first use. A lookup by
 * id sets a filter on the ID column and moves to the first match. A FilterGuard on the stack then
 * cancels any unposted edit and clears the filter when the method returns or throws, so the next
 * call starts unfiltered. readCurrent and writeCurrent copy the seven text columns between the
 * current row and an entry. add, update and remove wrap them in insert, edit, post or delete
 * steps, and completions is built on entries.
 */
#include "AddressBook.h"

#include "common/TextTrim.h"
#include "store/TDataForm.h"

#include <QSet>

namespace bf
{

namespace
{

// Clears the table's filter when the operation ends, also on an error.
struct FilterGuard {
    Table &table;
    // This runs while an exception may be unwinding, so any error from cancel or clearFilter is
    // swallowed; letting it out would end the program.
    ~FilterGuard()
    {
        try {
            if (table.editing())
                table.cancel();
            table.clearFilter();
        } catch (...) {
        }
    }
};

const QString IdColumn = QStringLiteral("ID");

} // namespace

AddressBook::AddressBook(TDataForm &data) : m_data(data)
{
}

Table &AddressBook::table()
{
    Table &t = m_data.AdrBookTbl;
    if (!t.isOpen())
        t.open();
    return t;
}

void AddressBook::readCurrent(AddressBookEntry &e)
{
    Table &t = table();
    // The entry's id is the table's key of the current row, the same value locate later filters
    // the ID column by.
    e.id = t.currentKey();
    e.name = t.asString(QStringLiteral("Name"));
    e.email = t.asString(QStringLiteral("Email"));
    e.url = t.asString(QStringLiteral("URL"));
    e.adress = t.asString(QStringLiteral("Adress"));
    e.phone = t.asString(QStringLiteral("Phone"));
    e.fax = t.asString(QStringLiteral("Fax"));
    e.other = t.asString(QStringLiteral("Other"));
}

void AddressBook::writeCurrent(const AddressBookEntry &e)
{
    Table &t = table();
    t.setString(QStringLiteral("Name"), e.name);
    t.setString(QStringLiteral("Email"), e.email);
    t.setString(QStringLiteral("URL"), e.url);
    t.setString(QStringLiteral("Adress"), e.adress);
    t.setString(QStringLiteral("Phone"), e.phone);
    t.setString(QStringLiteral("Fax"), e.fax);
    t.setString(QStringLiteral("Other"), e.other);
}

QList<AddressBookEntry> AddressBook::entries()
{
    Table &t = table();
    // The guard comes first, so a listing cut short by an error still leaves no filter and no open
    // edit behind.
    FilterGuard guard{t};
    t.clearFilter();
    QList<AddressBookEntry> list;
    for (t.first(); !t.eof(); t.next()) {
        AddressBookEntry e;
        readCurrent(e);
        list.append(e);
    }
    return list;
}

bool AddressBook::locate(qint64 id)
{
    Table &t = table();
    // The filter stays set when this returns, and every caller holds a FilterGuard to remove it.
    t.setFilter(Filter(IdColumn, id));
    t.setFiltered(true);
    t.first();
    return !t.eof();
}

std::optional<AddressBookEntry> AddressBook::find(qint64 id)
{
    FilterGuard guard{table()};
    if (!locate(id))
        return std::nullopt;
    AddressBookEntry e;
    readCurrent(e);
    return e;
}

qint64 AddressBook::add(const AddressBookEntry &entry)
{
    Table &t = table();
    FilterGuard guard{t};
    t.clearFilter();
    t.last();
    t.insert();
    writeCurrent(entry);
    t.post();
    // The key is read after post, so it is the key of the newly stored row.
    return t.currentKey();
}

bool AddressBook::update(qint64 id, const AddressBookEntry &entry)
{
    FilterGuard guard{table()};
    if (!locate(id))
        return false;
    table().edit();
    writeCurrent(entry);
    table().post();
    return true;
}

bool AddressBook::remove(qint64 id)
{
    FilterGuard guard{table()};
    if (!locate(id))
        return false;
    table().deleteRow();
    return true;
}

QStringList AddressBook::completions()
{
    QStringList list;
    QSet<QString> seen;
    for (const AddressBookEntry &e : entries()) {
        // Entries whose e-mail is empty after trimControls are skipped; for display texts that
        // repeat, only the first in table order is kept.
        if (trimControls(e.email).isEmpty())
            continue;
        const QString text = e.displayText();
        if (!seen.contains(text)) {
            seen.insert(text);
            list.append(text);
        }
    }
    return list;
}

} // namespace bf
