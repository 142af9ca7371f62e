/*
 * Decides whether a string is one of the entity names in a fixed table. It copies the string into
 * a small byte buffer and binary-searches the table; htmlEntityNameCount reports the table's size.
 * The table's order and uniqueness are checked at compile time, so an edit that breaks either
 * fails to build.
 */
#include "HtmlEntities.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace bf
{

namespace
{

// Sorted in byte order so that a binary search finds a name; the
// static_asserts below keep it that way when the table is edited.
constexpr std::array<std::string_view, 249> kNames = {
    "AElig",   "Aacute",  "Acirc",  "Agrave", "Alpha",    "Aring",  "Atilde", "Auml",    "Beta",
    "Ccedil",  "Chi",     "Dagger", "Delta",  "ETH",      "Eacute", "Ecirc",  "Egrave",  "Epsilon",
    "Eta",     "Euml",    "Gamma",  "Iacute", "Icirc",    "Igrave", "Iota",   "Iuml",    "Kappa",
    "Lambda",  "Mu",      "Ntilde", "Nu",     "OElig",    "Oacute", "Ocirc",  "Ograve",  "Omega",
    "Omicron", "Oslash",  "Otilde", "Ouml",   "Phi",      "Pi",     "Prime",  "Psi",     "Rho",
    "Scaron",  "Sigma",   "THORN",  "Tau",    "Theta",    "Uacute", "Ucirc",  "Ugrave",  "Upsilon",
    "Uuml",    "Xi",      "Yacute", "Zeta",   "aacute",   "acirc",  "acute",  "aelig",   "agrave",
    "alefsym", "alpha",   "amp",    "and",    "ang",      "aring",  "asymp",  "atilde",  "auml",
    "bdquo",   "beta",    "brkbar", "brvbar", "bull",     "cap",    "ccedil", "cedil",   "cent",
    "chi",     "circ",    "clubs",  "cong",   "copy",     "crarr",  "cup",    "curren",  "dArr",
    "dagger",  "darr",    "deg",    "delta",  "diams",    "die",    "divide", "eacute",  "ecirc",
    "egrave",  "empty",   "emsp",   "ensp",   "epsilon",  "equiv",  "eta",    "eth",     "euml",
    "euro",    "exist",   "fnof",   "forall", "frac12",   "frac14", "frac34", "frasl",   "gamma",
    "ge",      "gt",      "hArr",   "harr",   "hearts",   "hellip", "hibar",  "iacute",  "icirc",
    "iexcl",   "igrave",  "image",  "infin",  "int",      "iota",   "iquest", "isin",    "iuml",
    "kappa",   "lArr",    "lambda", "lang",   "laquo",    "larr",   "lceil",  "ldquo",   "le",
    "lfloor",  "lowast",  "loz",    "lsaquo", "lsquo",    "lt",     "macr",   "mdash",   "micro",
    "middot",  "minus",   "mu",     "nabla",  "nbsp",     "ndash",  "ne",     "ni",      "not",
    "notin",   "nsub",    "ntilde", "nu",     "oacute",   "ocirc",  "oelig",  "ograve",  "oline",
    "omega",   "omicron", "oplus",  "or",     "ordf",     "ordm",   "oslash", "otilde",  "otimes",
    "ouml",    "para",    "part",   "permil", "perp",     "phi",    "pi",     "piv",     "plusmn",
    "pound",   "prime",   "prod",   "prop",   "psi",      "quot",   "rArr",   "radic",   "rang",
    "raquo",   "rarr",    "rceil",  "rdquo",  "real",     "reg",    "rfloor", "rho",     "rsaquo",
    "rsquo",   "sbquo",   "scaron", "sdot",   "sect",     "shy",    "sigma",  "sigmaf",  "sim",
    "spades",  "sub",     "sube",   "sum",    "sup",      "sup1",   "sup2",   "sup3",    "supe",
    "szlig",   "tau",     "there4", "theta",  "thetasym", "thinsp", "thorn",  "times",   "trade",
    "uArr",    "uacute",  "uarr",   "ucirc",  "ugrave",   "uml",    "upsih",  "upsilon", "uuml",
    "weierp",  "xi",      "yacute", "yen",    "yuml",     "zeta",
};

// string_view compares bytes, so upper case sorts before lower case: "Zeta" comes before "aacute".
static_assert(std::is_sorted(kNames.begin(), kNames.end()));
// On a sorted range any duplicate sits next to its twin, so adjacent_find finds every duplicate.
static_assert(std::adjacent_find(kNames.begin(), kNames.end()) == kNames.end());

// A longer name added to the table needs this to grow, or the length check below rejects that
// name.
constexpr qsizetype kLongestName = 8; // "thetasym"

} // namespace

bool isHtmlEntityName(QStringView name)
{
    // A name longer than the table's longest cannot match, and this check also keeps the copy
    // below within buffer.
    if (name.isEmpty() || name.size() > kLongestName)
        return false;
    // Not null-terminated; the string_view below carries the length.
    char buffer[kLongestName];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // Any character above ASCII rules the name out; the rest narrow to single bytes, so "amp"
        // becomes the bytes 'a', 'm', 'p'.
        if (c > 0x7f)
            return false;
        buffer[i] = char(c);
    }
    // Matching is case-sensitive: "Alpha" and "alpha" are separate entries, and "AMP" is not
    // found.
    return std::binary_search(kNames.begin(), kNames.end(),
                              std::string_view(buffer, size_t(name.size())));
}

// The number of names in the table, for callers that check its size.
int htmlEntityNameCount()
{
    return int(kNames.size());
}

} // namespace bf
