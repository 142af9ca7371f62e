#pragma once

#include "addressbook/AddressBookEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace bf
{

// Address-book entries to and from vCard files (RFC 2426 vCard 3.0 and
// RFC 6350 vCard 4.0), so contacts move between this program and others.
//
// Fields: FN (or else N) <-> Name, EMAIL <-> Email, URL <-> URL,
// ADR <-> Address, TEL with the type "fax" <-> Fax, any other TEL <-> Phone,
// NOTE <-> Other info. Further e-mail addresses, telephone and fax numbers and
// web addresses of a card are kept in Other info, one "KIND: value" line each,
// so nothing a card holds about them is lost.
namespace VCard
{

// A card that could not be read: the line it starts on (counted from 1) and
// what is wrong with it.
struct Problem {
    int line = 0;
    QString reason;
};

struct ReadResult {
    QList<AddressBookEntry> entries; // in file order
    QList<Problem> problems;         // cards skipped, in file order
};

// Reads every card of a file's bytes. The text is UTF-8; a file that is not
// valid UTF-8 is read as Windows-1252. Folded lines are unfolded, escapes
// undone, property groups ("item1.EMAIL") and unknown properties ignored.
// Cards of the older vCard 2.1 are read too, with their quoted-printable
// values and bare type parameters ("TEL;FAX:").
// A malformed card (a line without ":", a card without END, text outside a
// card) is skipped and reported; the cards around it are still read.
ReadResult read(const QByteArray &bytes);

enum class Version { V3, V4 };

// Writes the entries as cards of that version: UTF-8, CR LF line ends, lines
// folded at 75 octets, text escaped.
QByteArray write(const QList<AddressBookEntry> &entries, Version version);

} // namespace VCard

} // namespace bf
