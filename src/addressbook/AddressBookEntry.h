#pragma once

#include <QString>

namespace bf
{

// One row of the address book (table AdressB). Every field is free text,
// stored exactly as typed; none is required.
struct AddressBookEntry {
    qint64 id = 0; // given by the store; 0 for an entry not stored yet
    QString name;
    QString email;
    QString url;
    QString adress;
    QString phone;
    QString fax;
    QString other;

    // What the lists show: the name (untrimmed) followed by " <", the address
    // and ">" when the name holds more than blanks and control characters,
    // the address alone otherwise.
    QString displayText() const { return displayText(name, email); }
    static QString displayText(const QString &name, const QString &email);

    // The seven text fields equal (the id is not compared).
    bool sameFields(const AddressBookEntry &other) const;
};

} // namespace bf
