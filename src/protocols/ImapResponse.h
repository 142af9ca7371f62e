#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace bf
{

// Pure pieces of the IMAP4 protocol (RFC 3501) that the client needs, kept
// apart so they can be tested line by line.
namespace ImapResponse
{

// The status word of a greeting or a tagged reply (RFC 3501 section 7.1).
enum class Status { Ok, No, Bad, Preauth, Bye };

struct StatusLine {
    Status status = Status::Ok;
    QByteArray text; // what follows the status word, response code included
};

// A greeting (RFC 3501 section 7.1):  "*" SP ("OK" / "PREAUTH" / "NO" /
// "BAD" / "BYE") [SP text]. Throws bf::Error("Unrecognized IMAP4 Response
// Header.") for anything else.
StatusLine parseGreeting(const QByteArray &line);

// True when line is the completion of the command tagged tag: the tag
// (compared without regard to case) followed by a blank.
bool isTagged(const QByteArray &line, const QByteArray &tag);
// A tagged reply:  tag SP status [SP text], status as above. Throws
// bf::Error("Unrecognized IMAP4 Response Header.") for another status word.
StatusLine parseTagged(const QByteArray &line, const QByteArray &tag);

// The size of the literal that ends line (RFC 3501 section 4.3):
//   literal = "{" number ["+"] "}" CRLF *CHAR8
std::optional<qint64> literalSize(const QByteArray &line);

// "* n EXISTS" (RFC 3501 section 7.3.1): n, or nothing for another line.
std::optional<int> existsCount(const QByteArray &line);

// The capabilities (upper-cased) of an untagged CAPABILITY response (RFC
// 3501 section 7.2.1), or nothing for another line:
//   "*" SP "CAPABILITY" *(SP capability)
std::optional<QByteArrayList> capabilityResponse(const QByteArray &line);
// The capabilities of a CAPABILITY response code at the start of the text
// of a greeting or tagged reply (RFC 3501 section 7.1), or nothing:
//   "[" "CAPABILITY" *(SP capability) "]" [SP text]
std::optional<QByteArrayList> capabilityCode(const QByteArray &text);

// How a LOGIN argument goes on the wire (RFC 3501 section 4.3): a quoted
// string when every byte may stand in one, otherwise a literal whose bytes
// the client sends after the server's continuation.
struct Argument {
    bool literal = false;
    QByteArray text; // the quoted string, or the literal's bytes
};
Argument argument(const QByteArray &value);

// One untagged FETCH response (RFC 3501 section 7.4.2) as it came in: its
// lines, where line i (except the last) ends with the marker of literal i.
struct Fetch {
    QList<QByteArray> lines;
    QList<QByteArray> literals;
    // A literal was larger than the reader takes: it was read and dropped,
    // and stands here as an empty one.
    bool tooLarge = false;
};

// "* n FETCH (" at the start of line: n, or nothing.
std::optional<int> fetchNumber(const QByteArray &line);

// The value of the data item named item (e.g. "RFC822.HEADER", compared
// without regard to case) in a FETCH response, wherever it stands among the
// items:
//   msg-att = "(" att *(SP att) ")"
//   att     = name SP value
//   value   = nstring / number / atom / "(" *value ")"
// A literal or quoted string gives its bytes, NIL an empty value; nothing
// when the item is missing. Throws bf::Error for a response that does not
// follow the grammar.
std::optional<QByteArray> fetchItem(const Fetch &fetch, const QByteArray &item);

} // namespace ImapResponse
} // namespace bf
