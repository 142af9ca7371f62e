#include "TextDecoding.h"

#include "retrieval/GMimeInclude.h"

#include <QVarLengthArray>

#include <algorithm>
#include <mutex>

#include <cerrno>
#include <iconv.h>

namespace bf::TextDecoding
{

namespace
{

// Windows-1252 in the range 0x80-0x9F; the other bytes are Latin-1. The five
// codes that Windows-1252 leaves unused stand for the control characters of
// the same number, as in Windows and in browsers, so that no byte becomes a
// replacement character.
const char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendCp1252(QByteArrayView bytes, QString *out)
{
    const qsizetype at = out->size();
    out->resize(at + bytes.size());
    QChar *dst = out->data() + at;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar((b >= 0x80 && b < 0xA0) ? Cp1252High[b - 0x80] : char16_t(b));
    }
}

QString fromCp1252(QByteArrayView bytes)
{
    QString out;
    appendCp1252(bytes, &out);
    return out;
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isValidUtf8(const QByteArray &bytes)
{
    return QByteArrayView(bytes).isValidUtf8();
}

// The name iconv knows a character set by. GMime's tables of names are set
// up by g_mime_init, which counts its calls, so calling it once more here is
// harmless; it lets the viewer and the list decode before any message was
// parsed.
const char *iconvNameOf(const QByteArray &name)
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    return g_mime_charset_iconv_name(name.constData());
}

// Converts through iconv. A byte sequence that does not fit the character set
// becomes U+FFFD and the conversion goes on after it or, when `strict`, ends
// the conversion with false. False when iconv does not know the character set.
bool viaIconv(const QByteArray &bytes, const char *charset, QString *out, bool strict = false)
{
    iconv_t cd = g_mime_iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray utf8;
    utf8.reserve(bytes.size() * 2 + 16);
    char buffer[4096];
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        utf8.append(buffer, outPtr - buffer);
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            if (strict) {
                g_mime_iconv_close(cd);
                return false;
            }
            // EILSEQ: a bad sequence; EINVAL: an incomplete one at the end.
            utf8.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft); // flush shift states
    utf8.append(buffer, outPtr - buffer);
    g_mime_iconv_close(cd);
    *out = QString::fromUtf8(utf8);
    return true;
}

bool isUtf8Label(const QByteArray &name)
{
    return name == "utf-8" || name == "utf8";
}

bool isLatin1Label(const QByteArray &name)
{
    return name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" ||
           name == "windows-1252" || name == "cp1252";
}

// Labels that say nothing about 8-bit bytes: the sender's software did not
// say what it wrote.
bool isUndeclared(const QByteArray &name)
{
    return name.isEmpty() || name == "us-ascii" || name == "ascii" || name == "ansi_x3.4-1968" ||
           name == "unknown-8bit" || name == "x-unknown";
}

// The 7-bit encodings (ISO-2022-JP, UTF-7, HZ) write their text with ASCII
// bytes; every other character set reads pure ASCII as ASCII.
bool isSevenBitEncoding(const QByteArray &name)
{
    return name.startsWith("iso-2022") || name.startsWith("utf-7") || name.startsWith("hz");
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The decoded bytes of a run of encoded words; header values are short, so
// they seldom leave the stack.
using WordBytes = QVarLengthArray<char, 256>;

int base64Value(char16_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Appends the payload of a "B" word, base64 with or without its padding, to
// *bytes. False, with *bytes as it was, when the payload is broken.
bool appendB(QStringView text, WordBytes *bytes)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char('='))
        --n;
    if (n % 4 == 1 || text.size() - n > 2)
        return false;
    const qsizetype start = bytes->size();
    quint32 bits = 0;
    int count = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int v = base64Value(text.at(i).unicode());
        if (v < 0) {
            bytes->resize(start);
            return false;
        }
        bits = (bits << 6) | quint32(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes->append(char((bits >> count) & 0xFF));
        }
    }
    return true;
}

int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Appends the payload of a "Q" word to *bytes: "_" is a blank, "=" and two
// hex digits a byte, any other printable ASCII character stands for itself.
// False, with *bytes as it was, when the payload is broken.
bool appendQ(QStringView text, WordBytes *bytes)
{
    const qsizetype start = bytes->size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == '_') {
            bytes->append(' ');
        } else if (c == '=') {
            const int high = i + 2 < text.size() ? hexValue(text.at(i + 1).unicode()) : -1;
            const int low = high >= 0 ? hexValue(text.at(i + 2).unicode()) : -1;
            if (low < 0) {
                bytes->resize(start);
                return false;
            }
            bytes->append(char(high * 16 + low));
            i += 2;
        } else if (c > ' ' && c < 127) {
            bytes->append(char(c));
        } else {
            bytes->resize(start);
            return false;
        }
    }
    return true;
}

// Where the character a followed by b first stands at or after `from`, or -1.
// Looks for the single character first, which is much faster than a search
// for a string of two, and header values are searched once per listed row.
qsizetype indexOfPair(QStringView text, char16_t a, char16_t b, qsizetype from)
{
    for (;;) {
        const qsizetype i = text.indexOf(QChar(a), from);
        if (i < 0 || i + 1 >= text.size())
            return -1;
        if (text.at(i + 1) == QChar(b))
            return i;
        from = i + 1;
    }
}

// An encoded word as written in a header value.
struct EncodedWord {
    qsizetype length = 0; // from "=?" to "?="
    QStringView charset;  // without a language
    QStringView payload;
    bool base64 = false;
};

// Reads the encoded word at the start of `text`; false when none starts there.
bool readEncodedWord(QStringView text, EncodedWord *word)
{
    if (!text.startsWith(u"=?"))
        return false;
    const qsizetype q1 = text.indexOf(QLatin1Char('?'), 2);
    if (q1 < 3 || q1 + 3 >= text.size() || text.at(q1 + 2) != QLatin1Char('?'))
        return false;
    const char16_t encoding = text.at(q1 + 1).unicode();
    if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q')
        return false;
    const qsizetype payloadStart = q1 + 3;
    const qsizetype end = indexOfPair(text, u'?', u'=', payloadStart);
    if (end < 0)
        return false;
    QStringView charset = text.mid(2, q1 - 2);
    const QStringView payload = text.mid(payloadStart, end - payloadStart);
    for (QChar c : charset)
        if (c.unicode() <= ' ' || c.unicode() >= 127)
            return false;
    for (QChar c : payload)
        if (c.unicode() <= ' ')
            return false;
    const qsizetype star = charset.indexOf(QLatin1Char('*'));
    if (star >= 0)
        charset = charset.left(star);
    word->length = end + 2;
    word->charset = charset;
    word->payload = payload;
    word->base64 = encoding == 'B' || encoding == 'b';
    return true;
}

bool sameName(QStringView name, const char *known)
{
    return name.compare(QLatin1StringView(known), Qt::CaseInsensitive) == 0;
}

// Appends the bytes of encoded words to *out when they all fit their
// character set. The usual character sets of headers are read here without
// copying the bytes or the name.
bool appendConverted(QByteArrayView bytes, QStringView charset, QString *out)
{
    if (sameName(charset, "iso-8859-1") || sameName(charset, "windows-1252")) {
        appendCp1252(bytes, out);
        return true;
    }
    if (sameName(charset, "utf-8") || sameName(charset, "utf8")) {
        if (!bytes.isValidUtf8())
            return false;
        out->append(QString::fromUtf8(bytes));
        return true;
    }
    QString text;
    if (!decodeStrict(bytes.toByteArray(), charset.toLatin1(), &text))
        return false;
    out->append(text);
    return true;
}

// The characters that end or change a display name in an address list.
bool isAddressSpecial(QChar c)
{
    switch (c.unicode()) {
    case ',':
    case ';':
    case '<':
    case '>':
    case '(':
    case ')':
    case '"':
    case '\\':
        return true;
    default:
        return false;
    }
}

// Text decoded from encoded words in an address list, from `mark` to the end
// of *out, as a display name the address-list parser reads back whole: within
// quotes its quotes and backslashes are escaped; outside them, text with a
// character that would end the name is put in quotes.
void quoteDecoded(QString *out, qsizetype mark, bool inQuotes)
{
    const QStringView text = QStringView(*out).mid(mark);
    if (!std::any_of(text.begin(), text.end(), isAddressSpecial))
        return;
    QString quoted;
    quoted.reserve(text.size() + 4);
    if (!inQuotes)
        quoted += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    if (!inQuotes)
        quoted += QLatin1Char('"');
    out->truncate(mark);
    out->append(quoted);
}

} // namespace

QString decodeRaw(const QByteArray &bytes)
{
    if (isAscii(bytes) || isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return fromCp1252(bytes);
}

QString decode(const QByteArray &bytes, const QByteArray &charset)
{
    const QByteArray name = charset.trimmed().toLower();
    if (!isSevenBitEncoding(name) && isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (isUtf8Label(name))
        return QString::fromUtf8(bytes);
    if (isUndeclared(name))
        return decodeRaw(bytes);
    // Latin-1 labels are read as Windows-1252, its superset, as every mail
    // reader does: senders put curly quotes there all the time.
    if (isLatin1Label(name))
        return fromCp1252(bytes);
    QString out;
    const char *iconvName = iconvNameOf(name);
    if (iconvName && viaIconv(bytes, iconvName, &out))
        return out;
    return decodeRaw(bytes);
}

bool decodeStrict(const QByteArray &bytes, const QByteArray &charset, QString *out)
{
    const QByteArray name = charset.trimmed().toLower();
    if (!isSevenBitEncoding(name) && isAscii(bytes)) {
        *out = QString::fromLatin1(bytes);
        return true;
    }
    if (isUtf8Label(name)) {
        if (!isValidUtf8(bytes))
            return false;
        *out = QString::fromUtf8(bytes);
        return true;
    }
    if (isUndeclared(name)) {
        *out = decodeRaw(bytes);
        return true;
    }
    if (isLatin1Label(name)) {
        *out = fromCp1252(bytes);
        return true;
    }
    const char *iconvName = iconvNameOf(name);
    return iconvName && viaIconv(bytes, iconvName, out, true);
}

bool mayHoldEncodedWords(QStringView value)
{
    return indexOfPair(value, u'=', u'?', 0) >= 0;
}

bool mayHoldEncodedWords(std::string_view utf8)
{
    return utf8.find("=?") != std::string_view::npos;
}

QString decodeHeaderValue(QStringView value, Value kind)
{
    if (!mayHoldEncodedWords(value))
        return value.toString();
    QString out;
    appendHeaderValue(value, &out, kind);
    return out;
}

void appendHeaderValue(QStringView value, QString *out, Value kind)
{
    if (!mayHoldEncodedWords(value)) {
        out->append(value);
        return;
    }
    const bool addresses = kind == Value::AddressList;
    bool inQuotes = false; // in an address list: within a quoted string
    // Text as written; in an address list its quotes are followed.
    auto appendPlain = [&](QStringView text) {
        out->append(text);
        if (!addresses)
            return;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('\\'))
                ++i;
            else if (text.at(i) == QLatin1Char('"'))
                inQuotes = !inQuotes;
        }
    };

    // Encoded words are gathered into runs of adjacent words of one character
    // set, whose bytes are converted together when the run ends (at plain
    // text, or at a word of another character set or one that is broken).
    // The blanks before a word count as text only when that word or the one
    // before it stays as it was written.
    struct Piece {
        QStringView gap;     // the blanks before the word
        QStringView written; // the word as written
        qsizetype from, to;  // its bytes in runBytes
        bool decoded;        // false: the payload is broken
        bool afterWord;      // the gap separates it from the word before
    };
    out->reserve(out->size() + value.size());
    QVarLengthArray<Piece, 8> run;
    QStringView runCharset;
    WordBytes runBytes;
    bool lastWordKept = false; // the word before stays as written

    // Appends one piece, or a whole run as its first piece, decoded when it
    // can be.
    auto addPiece = [&](const Piece &p, QByteArrayView bytes) {
        const qsizetype mark = out->size();
        if (p.decoded && appendConverted(bytes, runCharset, out)) {
            if (addresses)
                quoteDecoded(out, mark, inQuotes);
            if (!p.afterWord || lastWordKept)
                out->insert(mark, p.gap);
            lastWordKept = false;
        } else {
            appendPlain(p.gap);
            appendPlain(p.written);
            lastWordKept = true;
        }
    };
    auto endRun = [&] {
        if (run.isEmpty())
            return;
        const QByteArrayView all(runBytes.constData(), runBytes.size());
        const qsizetype mark = out->size();
        const bool before = lastWordKept;
        addPiece(run.front(), all);
        if (lastWordKept && run.size() > 1) {
            // Word by word, so that only the words that do not decode are
            // shown as written.
            out->truncate(mark);
            lastWordKept = before;
            for (const Piece &p : run)
                addPiece(p, all.sliced(p.from, p.to - p.from));
        }
        run.clear();
        runBytes.clear();
    };

    bool afterWord = false;
    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype start = indexOfPair(value, u'=', u'?', pos);
        EncodedWord word;
        if (start < 0 || !readEncodedWord(value.mid(start), &word)) {
            // Plain text, or a "=?" that starts no word.
            endRun();
            const qsizetype next = start < 0 ? value.size() : start + 2;
            appendPlain(value.mid(pos, next - pos));
            pos = next;
            afterWord = false;
            lastWordKept = false;
            continue;
        }
        QStringView gap = value.mid(pos, start - pos);
        if (!std::all_of(gap.begin(), gap.end(), isBlank)) {
            endRun();
            appendPlain(gap);
            gap = QStringView();
            afterWord = false;
            lastWordKept = false;
        }
        const bool joins =
            !run.isEmpty() && runCharset.compare(word.charset, Qt::CaseInsensitive) == 0;
        if (!joins)
            endRun();
        const qsizetype from = runBytes.size();
        const bool decoded =
            word.base64 ? appendB(word.payload, &runBytes) : appendQ(word.payload, &runBytes);
        if (!decoded && joins)
            endRun(); // a broken word stands alone
        if (run.isEmpty())
            runCharset = word.charset;
        run.append(Piece{gap, value.mid(start, word.length), decoded ? from : 0,
                         decoded ? runBytes.size() : 0, decoded, afterWord});
        if (!decoded)
            endRun();
        pos = start + word.length;
        afterWord = true;
    }
    endRun();
}

QString joinEncodedWords(QStringView value)
{
    if (!mayHoldEncodedWords(value))
        return value.toString();
    QString out;
    out.reserve(value.size());
    // The run: where it stands in the value, its character set, its bytes.
    qsizetype runStart = 0, runEnd = 0;
    int runWords = 0;
    QStringView runCharset;
    WordBytes runBytes;
    auto endRun = [&] {
        if (runWords >= 2) {
            out += QLatin1String("=?");
            out += runCharset;
            out += QLatin1String("?B?");
            out += QLatin1String(QByteArray(runBytes.constData(), runBytes.size()).toBase64());
            out += QLatin1String("?=");
        } else if (runWords == 1) {
            out += value.mid(runStart, runEnd - runStart);
        }
        runWords = 0;
        runBytes.clear();
    };

    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype start = indexOfPair(value, u'=', u'?', pos);
        EncodedWord word;
        if (start < 0 || !readEncodedWord(value.mid(start), &word)) {
            endRun();
            const qsizetype next = start < 0 ? value.size() : start + 2;
            out += value.mid(pos, next - pos);
            pos = next;
            continue;
        }
        const QStringView gap = value.mid(pos, start - pos);
        const bool joins = runWords > 0 && std::all_of(gap.begin(), gap.end(), isBlank) &&
                           runCharset.compare(word.charset, Qt::CaseInsensitive) == 0;
        if (!joins) {
            endRun();
            out += gap;
        }
        pos = start + word.length;
        const qsizetype from = runBytes.size();
        const bool decoded =
            word.base64 ? appendB(word.payload, &runBytes) : appendQ(word.payload, &runBytes);
        if (!decoded) {
            // A broken word is left as it is, and ends the run.
            runBytes.resize(from);
            if (joins) {
                endRun();
                out += gap;
            }
            out += value.mid(start, word.length);
            continue;
        }
        if (!joins) {
            runStart = start;
            runCharset = word.charset;
        }
        runEnd = pos;
        ++runWords;
    }
    endRun();
    return out;
}

QByteArray htmlFileBytes(const QString &html)
{
    // Converted a piece at a time after the mark, so that a large text is
    // not held as UTF-8 twice. The room reserved for the worst case is never
    // touched beyond what is written, and given back at the end. A piece
    // never ends between the two halves of a surrogate pair.
    constexpr qsizetype piece = 1 << 20;
    QByteArray bytes;
    bytes.reserve(3 + html.size() * 3);
    bytes.append("\xEF\xBB\xBF");
    const QStringView text(html);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(piece, text.size() - at);
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            ++n;
        bytes.append(text.sliced(at, n).toUtf8());
        at += n;
    }
    bytes.squeeze();
    return bytes;
}

QString htmlFileText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    return decodeRaw(bytes);
}

QString repairC1(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && u < 0xA0)
            c = QChar(Cp1252High[u - 0x80]);
    }
    return text;
}

} // namespace bf::TextDecoding
