#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

// How a recipients field (To, cc, Bcc) is handed to the address book and
// written back from it.
namespace RecipientField
{

// The addresses the field holds for the address book's recipients list.
// A text holding no "@", or holding a ",", is cut at every ","; each piece
// holding "@" is taken with blanks trimmed and the other pieces (a bare name)
// are dropped. Otherwise (an "@" and no ",") the whole text, trimmed, is the
// one address.
QStringList split(const QString &text);

// The field's new text: the recipients joined by "," without blanks; an
// empty list gives the empty text.
QString join(const QStringList &recipients);

// For completion while typing: the text up to and including the last ","
// (kept as typed), and the part after it with leading blanks removed.
struct Typed {
    QString kept;
    QString current;
};
Typed lastPiece(const QString &text);

} // namespace RecipientField

} // namespace bf
