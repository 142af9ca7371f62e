// Fuzzes the message parser (build and run: see CMakeLists.txt here). Each
// input is parsed as a whole message and as a header block alone; every part
// is walked, and every attachment's file name is made safe. Besides crashes
// and sanitizer reports, it stops on a safe file name that could leave the
// attachments folder.
#include "retrieval/AttachmentFileName.h"
#include "retrieval/MessageParser.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace
{

void checkName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':'))
        || name.toUtf8().size() > bf::AttachmentFileName::MaxBytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bf::ReceivedMessage message = bf::MessageParser::parse(bytes);
    qsizetype total = message.bodyLines.size();
    for (const bf::ReceivedPart &part : message.parts) {
        total += part.text.size() + part.content.size();
        if (part.isAttachment())
            checkName(bf::AttachmentFileName::sanitize(part.fileName, part.fallbackName));
    }
    (void)message.fromDisplay();
    (void)bf::MessageParser::parseHeader(bytes);
    (void)total;
    return 0;
}
