#pragma once

#include "store/AddressItem.h"

namespace bf
{

// Parses the address lists that the user types into To, Cc and Bcc, and the
// address texts read back from stored header blocks (RFC 2822 3.4, leniently).
//
//   list    = item *( ("," / ";") item )        ; separators count only outside
//                                               ; quotes and comments
//   item    = [phrase] [ "<" address ">" ] [trailer]
//   phrase  = *( word / quoted / comment )
//   quoted  = DQUOTE *( qchar / "\" char ) DQUOTE
//   comment = "(" *( cchar / "\" char / comment ) ")"   ; dropped
//   trailer = anything after ">"; an "@" there is refused
//
// A backslash outside a quoted string escapes the next character too. Without
// angle brackets the item's unquoted text is the address and its quoted text
// the display name (a quoted text alone is taken as the address). CR and LF
// count as blanks, so a list never carries a line break into a header or an
// SMTP command. Blanks around the name and the address are trimmed; items
// with neither name nor address (empty, "<>") are dropped.
class AddressListParser
{
public:
    // Throws bf::Error("@ Outside address") when an "@" follows the closing
    // ">" of an item; nothing else is refused.
    static AddressList parse(const QString &text);
};

} // namespace bf
