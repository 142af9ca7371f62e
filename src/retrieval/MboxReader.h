#pragma once

#include <QByteArray>
#include <QList>

namespace bf::MboxReader
{

// True when the data is an mbox file: its first line starts with "From ".
bool isMbox(const QByteArray &data);

// Splits an mbox file into its messages (RFC 4155):
//
//   mbox    = *( separator message )
//   separator = "From " *any-char LF      ; at the start or after an empty line
//
// The separator lines are dropped, the empty line before the next separator
// belongs to no message, and quoted "From " lines (">From ", ">>From ", ...)
// lose one ">", as the mboxrd form writes them. Line ends are kept as they
// are (LF or CR LF). Data that does not start with a separator is one message.
QList<QByteArray> split(const QByteArray &data);

} // namespace bf::MboxReader
