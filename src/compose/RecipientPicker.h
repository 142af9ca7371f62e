#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

// How a recipient field and the address book's "Current Msg Recipients" list
// turn into each other when the button beside To, cc or Bcc is pressed.
namespace RecipientPicker
{

// The addresses the address book starts with: a text with one "@" and no ","
// is one address (trimmed); any other text is cut at every ",", and the
// pieces holding "@" are kept, trimmed, in order (a text without "@" gives
// none).
QStringList split(const QString &field);

// The field after the address book closed with OK: the rows joined by ","
// without blanks (empty for no rows).
QString join(const QStringList &rows);

} // namespace RecipientPicker
} // namespace bf
