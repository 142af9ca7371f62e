#pragma once

#include "store/AddressItem.h"

#include <functional>

namespace bf
{

// Encodes header values for the wire and for stored header blocks
// (RFC 2047 encoded words, RFC 2822 quoted display names).
//
// Our text is Unicode, so the character set of an encoded word follows the
// text: "ISO-8859-1" with "Q" encoding when every character of the text fits
// Latin-1, "UTF-8" with "B" encoding otherwise (a "Q" word now and then, see
// the source). Each encoded word stays within the 75 characters RFC 2047 2
// allows and never splits a character; longer texts become several encoded
// words separated by a blank.
class HeaderEncoder
{
public:
    // True when every character is printable ASCII (codes 32 to 126).
    static bool isPrintableAscii(const QString &text);

    // Subject, organization: blank-separated words holding anything other than
    // printable ASCII become encoded words, the rest stays as it is. Such words
    // that stand next to each other (with only blanks between) are encoded as
    // one run, blanks included, because a decoder drops the blanks between two
    // encoded words (RFC 2047 6.2).
    static QString encodeText(const QString &text);

    // The whole text as encoded words (display names, attachment file names).
    static QString encodeWords(const QString &text);

    // An address item: the bare address when the name is empty, else
    // "\"name\" <address>" for a printable ASCII name (backslash before each
    // backslash and double quote) or "encoded-name <address>".
    static QString encodeAddressItem(const AddressItem &item);

    // The encoded items joined by ", ".
    static QString encodeAddressList(const AddressList &list);
    // The same, handed to `out` a piece at a time.
    static void encodeAddressList(const PackedAddressList &list,
                                  const std::function<void(QStringView)> &out);

    // Quotes a printable ASCII text as an RFC 2822 quoted string.
    static QString quoted(const QString &text);
};

} // namespace bf
