#pragma once

#include "retrieval/ReceivedMessage.h"

#include <QByteArray>

namespace bf
{

// Turns a message as retrieved from a server into a ReceivedMessage, with
// GMime doing the MIME work (RFC 2822 header fields with RFC 2047 encoded
// words and RFC 2822 dates; the MIME structure of RFC 2045 to 2049 with base64
// and quoted-printable content; RFC 2231 parameters).
//
// The leaves of the MIME tree become parts, in part order. A leaf is an
// attachment part when the first word of its Content-Disposition is
// "attachment" (any case) or its Content-Type mentions "name" (any case, as a
// name or filename parameter does); its file name is the "filename" parameter
// of the disposition, else the "name" parameter of the type, quotes removed
// and encoded words decoded. Every other leaf is a text part whose content is
// decoded and converted to Unicode from its declared character set, except
// that a leaf that is not text at all (an image, an enclosed message, a
// signature) is an attachment part under a made-up name rather than binary
// data read as text. The message's own body lines are the text of a
// single-part message, or the lines of a multipart body that lie outside
// every part (the preamble and epilogue, and whatever a damaged multipart
// leaves outside its parts). One mbox separator line ("From " ...) in front
// of the header block is passed over.
//
// Malformed mail is parsed as far as it goes: missing or broken headers,
// 8-bit header text, missing or wrong boundaries, broken base64 and
// quoted-printable, unknown character sets. Nothing is dropped: text that
// cannot be given a place in the MIME structure ends up in the body lines,
// and what was repaired is noted in `problems`. Neither function fails.
class MessageParser
{
public:
    // A whole message: header block, empty line, body. Line ends may be CR LF
    // or LF.
    static ReceivedMessage parse(const QByteArray &raw);

    // A header block alone, as TOP n 0 and FETCH RFC822.HEADER deliver it.
    // Given the bytes to keep (moved in), a large header block gets its empty
    // line where it lies rather than in a copy.
    static ReceivedMessage parseHeader(QByteArray header);
    // The same without the received lines (rawHeader stays empty), for a list
    // of headers that shows a few fields: a block of a million lines is then
    // never turned into text only to be dropped.
    static ReceivedMessage parseHeaderFields(QByteArray header);
};

} // namespace bf
