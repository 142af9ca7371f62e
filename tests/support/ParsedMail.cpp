// GLib names a struct member "signals", which Qt defines as a macro: GMime
// comes first.
#include <gmime/gmime.h>

#include "ParsedMail.h"

namespace
{

void ensureInit()
{
    // The initialisation of a function-local static runs only once, so g_mime_init is called once
    // per process however many messages are parsed.
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(done);
}

QString fromUtf8(const char *text)
{
    // A null C string from GMime becomes a null QString.
    return text ? QString::fromUtf8(text) : QString();
}

QList<ParsedMail::Address> addresses(InternetAddressList *list)
{
    QList<ParsedMail::Address> result;
    if (!list)
        return result;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        ParsedMail::Address a;
        a.name = fromUtf8(internet_address_get_name(ia));
        // Only a mailbox carries an address; for a group entry, address stays empty and only the
        // name is filled in.
        if (INTERNET_ADDRESS_IS_MAILBOX(ia))
            a.address = fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)));
        result.append(a);
    }
    return result;
}

QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream *mem = g_mime_stream_mem_new();
    // Writing the data wrapper to a stream decodes the part's content transfer encoding. The bytes
    // are copied into the QByteArray before the memory stream is released.
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    QByteArray result(reinterpret_cast<const char *>(bytes->data), int(bytes->len));
    g_object_unref(mem);
    return result;
}

void collectParts(GMimeObject *object, QList<GMimeObject *> &parts)
{
    // Multiparts are walked depth first, so the leaves come out in message order. For example,
    // alternative(plain, html) followed by a file gives plain, html, file.
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            collectParts(g_mime_multipart_get_part(multipart, i), parts);
    } else {
        parts.append(object);
    }
}

} // namespace

ParsedMail::ParsedMail(const QByteArray &message)
{
    ensureInit();
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(message.constData(), message.size());
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    // The forward-declared struct keeps GMime types out of ParsedMail.h. When parsing fails, the
    // pointer is null and isValid is false.
    m_message = reinterpret_cast<_GMimeMessage *>(g_mime_parser_construct_message(parser, nullptr));
    g_object_unref(parser);
    g_object_unref(stream);
}

ParsedMail::~ParsedMail()
{
    if (m_message)
        g_object_unref(m_message);
}

QString ParsedMail::subject() const
{
    return fromUtf8(g_mime_message_get_subject(reinterpret_cast<GMimeMessage *>(m_message)));
}

QList<ParsedMail::Address> ParsedMail::from() const
{
    return addresses(g_mime_message_get_from(reinterpret_cast<GMimeMessage *>(m_message)));
}

QList<ParsedMail::Address> ParsedMail::to() const
{
    return addresses(g_mime_message_get_to(reinterpret_cast<GMimeMessage *>(m_message)));
}

QList<ParsedMail::Address> ParsedMail::cc() const
{
    return addresses(g_mime_message_get_cc(reinterpret_cast<GMimeMessage *>(m_message)));
}

QString ParsedMail::header(const char *name) const
{
    GMimeObject *object = GMIME_OBJECT(reinterpret_cast<GMimeMessage *>(m_message));
    const char *raw = g_mime_object_get_header(object, name);
    if (!raw)
        return {};
    return decodeHeaderText(raw);
}

QString ParsedMail::text() const
{
    QList<GMimeObject *> parts;
    collectParts(g_mime_message_get_mime_part(reinterpret_cast<GMimeMessage *>(m_message)), parts);
    for (GMimeObject *object : parts) {
        // The first leaf that is a text part and not an attachment wins, whatever its subtype. In
        // alternative(plain, html) that is the plain part.
        if (!GMIME_IS_TEXT_PART(object) || g_mime_part_is_attachment(GMIME_PART(object)))
            continue;
        // g_mime_text_part_get_text returns a newly allocated UTF-8 string, which is copied into a
        // QString and then freed with g_free.
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
        const QString result = fromUtf8(text);
        g_free(text);
        return result;
    }
    return {};
}

QList<ParsedMail::Attachment> ParsedMail::attachments() const
{
    QList<Attachment> result;
    QList<GMimeObject *> parts;
    collectParts(g_mime_message_get_mime_part(reinterpret_cast<GMimeMessage *>(m_message)), parts);
    for (GMimeObject *object : parts) {
        if (!GMIME_IS_PART(object) || !g_mime_part_is_attachment(GMIME_PART(object)))
            continue;
        GMimePart *part = GMIME_PART(object);
        // A part with no file name gives an empty fileName.
        result.append({fromUtf8(g_mime_part_get_filename(part)), decodedContent(part)});
    }
    return result;
}

QString ParsedMail::decodeHeaderText(const QByteArray &value)
{
    // This is a static function that can run before any ParsedMail is built, so it initialises
    // GMime itself.
    ensureInit();
    char *decoded = g_mime_utils_header_decode_text(nullptr, value.constData());
    const QString result = fromUtf8(decoded);
    g_free(decoded);
    return result;
}
