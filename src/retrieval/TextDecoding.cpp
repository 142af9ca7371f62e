#include "TextDecoding.h"

#include "retrieval/GMimeInclude.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace bf::TextDecoding
{

namespace
{

// Windows-1252 in the range 0x80-0x9F; the other bytes are Latin-1.
const char16_t Cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

QString fromCp1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar((b >= 0x80 && b < 0xA0) ? Cp1252High[b - 0x80] : char16_t(b));
    }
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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

// Converts through iconv; a byte sequence that does not fit the character set
// becomes U+FFFD and the conversion goes on after it. False when iconv does
// not know the character set.
bool viaIconv(const QByteArray &bytes, const char *charset, QString *out)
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
    // Pure ASCII reads the same in every ASCII-based character set; the 7-bit
    // encodings (ISO-2022-JP, UTF-7, HZ) write their text with ASCII bytes.
    const bool sevenBitEncoding =
        name.startsWith("iso-2022") || name.startsWith("utf-7") || name.startsWith("hz");
    if (!sevenBitEncoding && isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (name == "utf-8" || name == "utf8")
        return QString::fromUtf8(bytes);
    // No character set, or one that cannot hold 8-bit text at all: the sender's
    // software did not say what it wrote, so guess as for raw header text.
    if (name.isEmpty() || name == "us-ascii" || name == "ascii" || name == "ansi_x3.4-1968" ||
        name == "unknown-8bit" || name == "x-unknown")
        return decodeRaw(bytes);
    // Latin-1 labels are read as Windows-1252, its superset, as every mail
    // reader does: senders put curly quotes there all the time.
    if (name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" || name == "windows-1252" ||
        name == "cp1252")
        return fromCp1252(bytes);
    QString out;
    const char *iconvName = g_mime_charset_iconv_name(name.constData());
    if (iconvName && viaIconv(bytes, iconvName, &out))
        return out;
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
