// Fuzzes the message parser (build and run: see CMakeLists.txt here). Each
// input is parsed as a whole message and as a header block alone; every part
// is walked, every attachment's file name is made safe, and the header lines
// and the whole input are decoded as header values. Besides crashes and
// sanitizer reports, it stops on a safe file name that could leave the
// attachments folder, and on a decoded value that grew.
#include "retrieval/AttachmentFileName.h"
#include "retrieval/MessageParser.h"
#include "retrieval/TextDecoding.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace
{

void checkName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.toUtf8().size() > bf::AttachmentFileName::MaxBytes)
        std::abort();
}

// Header values as the list and the viewer show them: every decoded word is
// shorter than the word as written, and a word that does not decode is kept.
void checkDecoded(const QString &value)
{
    if (bf::TextDecoding::decodeHeaderValue(value).size() > value.size())
        std::abort();
    (void)bf::TextDecoding::decodeHeaderValue(value, bf::TextDecoding::Value::AddressList);
    (void)bf::TextDecoding::joinEncodedWords(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bf::ReceivedMessage message = bf::MessageParser::parse(bytes);
    qsizetype total = message.bodyLines().size();
    for (const bf::ReceivedPart &part : message.parts) {
        total += part.text.size() + part.content.size();
        if (part.isAttachment())
            checkName(bf::AttachmentFileName::sanitize(part.fileName, part.fallbackName));
    }
    (void)message.fromDisplay();
    for (const QString &line : message.rawHeaderLines())
        checkDecoded(line);
    checkDecoded(QString::fromUtf8(bytes));
    (void)bf::MessageParser::parseHeader(bytes);
    (void)total;
    return 0;
}
