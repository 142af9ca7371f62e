#include "MessageParser.h"

#include "common/TextLines.h"
#include "retrieval/AttachmentFileName.h"
#include "retrieval/TextDecoding.h"

#include "retrieval/GMimeInclude.h"

#include <QHash>

#include <algorithm>
#include <mutex>
#include <optional>

namespace bf
{

namespace
{

using TextDecoding::decodeRaw;

// Owns a GObject reference for the length of a scope.
template <typename T> struct GRef {
    T *p = nullptr;
    explicit GRef(T *ptr) : p(ptr) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
};

struct GFreeString {
    char *p;
    explicit GFreeString(char *s) : p(s) {}
    ~GFreeString() { g_free(p); }
    QByteArray bytes() const { return p ? QByteArray(p) : QByteArray(); }
};

void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QString warningText(GMimeParserWarning code, const char *item)
{
    QString text;
    switch (code) {
    case GMIME_WARN_DUPLICATED_HEADER:
        text = QStringLiteral("duplicated header");
        break;
    case GMIME_WARN_DUPLICATED_PARAMETER:
        text = QStringLiteral("duplicated parameter");
        break;
    case GMIME_WARN_UNENCODED_8BIT_HEADER:
        text = QStringLiteral("unencoded 8-bit header");
        break;
    case GMIME_WARN_INVALID_CONTENT_TYPE:
        text = QStringLiteral("invalid content type");
        break;
    case GMIME_WARN_INVALID_RFC2047_HEADER_VALUE:
        text = QStringLiteral("invalid encoded word");
        break;
    case GMIME_WARN_MALFORMED_MULTIPART:
        text = QStringLiteral("multipart without parts");
        break;
    case GMIME_WARN_TRUNCATED_MESSAGE:
        text = QStringLiteral("truncated message");
        break;
    case GMIME_WARN_MALFORMED_MESSAGE:
        text = QStringLiteral("malformed message");
        break;
    case GMIME_CRIT_INVALID_HEADER_NAME:
        text = QStringLiteral("invalid header name");
        break;
    case GMIME_CRIT_CONFLICTING_HEADER:
        text = QStringLiteral("conflicting header");
        break;
    case GMIME_CRIT_CONFLICTING_PARAMETER:
        text = QStringLiteral("conflicting parameter");
        break;
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
        text = QStringLiteral("multipart without boundary");
        break;
    case GMIME_WARN_INVALID_PARAMETER:
        text = QStringLiteral("invalid parameter");
        break;
    case GMIME_WARN_INVALID_ADDRESS_LIST:
        text = QStringLiteral("invalid address list");
        break;
    case GMIME_CRIT_NESTING_OVERFLOW:
        text = QStringLiteral("parts nested too deeply");
        break;
    case GMIME_WARN_PART_WITHOUT_CONTENT:
        text = QStringLiteral("part without content");
        break;
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
        text = QStringLiteral("empty part");
        break;
    default:
        text = QStringLiteral("parser warning %1").arg(int(code));
        break;
    }
    if (item && *item)
        text += QStringLiteral(": ") + decodeRaw(QByteArray(item).left(80)).simplified();
    return text;
}

void collectWarning(gint64, GMimeParserWarning code, const gchar *item, gpointer userData)
{
    auto *problems = static_cast<QStringList *>(userData);
    const QString text = warningText(code, item);
    if (!problems->contains(text))
        problems->append(text);
}

// Lenient options: broken encoded words, parameters and addresses are read
// as well as they can be; 8-bit text without a declared character set is
// tried as UTF-8 first, then as Windows-1252.
GMimeParserOptions *newOptions(QStringList *problems)
{
    GMimeParserOptions *options = g_mime_parser_options_new();
    g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_allow_addresses_without_domain(options, TRUE);
    static const char *fallback[] = {"UTF-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);
    g_mime_parser_options_set_warning_callback(options, collectWarning, problems);
    return options;
}

using HeldFields = QHash<QByteArray, QByteArray>;
bool isHeldField(QByteArrayView lowerName);

QString utf8(const char *text)
{
    return text ? TextDecoding::repairC1(QString::fromUtf8(text)) : QString();
}

// The raw value of the first header of this name (any case), unfolded.
QByteArray unfolded(const char *raw)
{
    GFreeString text(g_mime_utils_header_unfold(raw));
    return text.bytes().trimmed();
}

// The raw value of the first header of this name (any case), as received.
QByteArray foldedHeader(GMimeObject *object, const char *name, const HeldFields *held = nullptr)
{
    if (held && !held->isEmpty()) {
        const QByteArray key = QByteArray(name).toLower();
        if (isHeldField(key))
            return held->value(key);
    }

    GMimeHeaderList *list = g_mime_object_get_header_list(object);
    const int count = list ? g_mime_header_list_get_count(list) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader *header = g_mime_header_list_get_header_at(list, i);
        const char *headerName = g_mime_header_get_name(header);
        if (headerName && g_ascii_strcasecmp(headerName, name) == 0)
            return QByteArray(g_mime_header_get_raw_value(header));
    }
    return QByteArray();
}

QByteArray rawHeader(GMimeObject *object, const char *name, const HeldFields *held = nullptr)
{
    const QByteArray folded = foldedHeader(object, name, held);
    return folded.isNull() ? QByteArray() : unfolded(folded.constData());
}

// A text header (Subject, Organization) decoded as the list and the viewer
// decode it: adjacent encoded words of one character set together, and words
// that do not decode kept as written. The value is written again from this
// text when the message is stored, so what is lost here is lost for good.
QString decodedHeader(GMimeObject *object, const char *name, const HeldFields *held = nullptr)
{
    return TextDecoding::decodeHeaderValue(decodeRaw(rawHeader(object, name, held))).trimmed();
}

void appendAddresses(InternetAddressList *list, PackedAddressList *out)
{
    const int n = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < n; ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(ia)) {
            appendAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(ia)) {
            ReceivedAddress item{
                utf8(internet_address_get_name(ia)).trimmed(),
                utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))).trimmed()};
            if (!item.isEmpty())
                out->append(item);
        }
    }
}

// GMime keeps an object for every address of a list it parses. A long list
// (a quarter of a million recipients) is therefore parsed a piece at a time,
// cut after a comma between two addresses, as received (each piece is then
// unfolded and decoded on its own, so that the list is never held whole as
// text):
//   list = address *("," address), cut only at a "," outside quoted strings
//   (RFC 5322 3.2.4, "\" escapes), comments (3.2.2, nested) and "<" ... ">".
// A list with a group (":" or ";" outside those) is parsed whole, as is any
// list shorter than LongAddressList bytes.
constexpr qsizetype LongAddressList = 64 * 1024;
constexpr qsizetype AddressListPiece = 16 * 1024;

QList<QByteArrayView> addressListPieces(QByteArrayView list)
{
    if (list.size() < LongAddressList)
        return {list};
    QList<QByteArrayView> pieces;
    qsizetype start = 0;
    bool quoted = false;
    int comment = 0;
    bool angle = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const char c = list.at(i);
        if (c == '\\' && (quoted || comment)) {
            ++i;
        } else if (quoted) {
            quoted = c != '"';
        } else if (comment) {
            comment += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            comment = 1;
        } else if (angle) {
            angle = c != '>';
        } else if (c == '<') {
            angle = true;
        } else if (c == ':' || c == ';') {
            return {list};
        } else if (c == ',' && i + 1 - start >= AddressListPiece) {
            pieces.append(list.sliced(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < list.size())
        pieces.append(list.sliced(start));
    return pieces;
}

// The addresses of a header. When the header holds text that is no address
// list at all, that text is kept as one address rather than lost.
PackedAddressList addresses(GMimeParserOptions *options, GMimeObject *object, const char *name,
                            const HeldFields &held)
{
    const QByteArray raw = foldedHeader(object, name, &held);
    PackedAddressList out;
    if (QByteArrayView(raw).trimmed().isEmpty())
        return out;
    for (const QByteArrayView piece : addressListPieces(raw)) {
        // GMime decodes the encoded words of a display name one by one:
        // words that share a character set are joined first, so that a
        // character split over two of them is not lost.
        const QByteArray joined =
            TextDecoding::joinEncodedWords(decodeRaw(unfolded(piece.toByteArray().constData())))
                .toUtf8();
        InternetAddressList *list = internet_address_list_parse(options, joined.constData());
        appendAddresses(list, &out);
        if (list)
            g_object_unref(list);
    }
    out.squeeze();
    if (!out.isEmpty())
        return out;
    // Text without a single letter or digit (",,, ;") is no address at all.
    const QString text = decodedHeader(object, name, &held);
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        out.append({QString(), text});
    return out;
}

ReceivedAddress firstAddress(GMimeParserOptions *options, GMimeObject *object, const char *name,
                             const HeldFields &held)
{
    const PackedAddressList list = addresses(options, object, name, held);
    return list.isEmpty() ? ReceivedAddress() : list.at(0);
}

QDateTime toQDateTime(GDateTime *date)
{
    if (!date)
        return QDateTime();
    const qint64 secs = g_date_time_to_unix(date);
    const int offset = int(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::OffsetFromUTC, offset);
}

ReceivedMessage::Priority priorityOf(const QByteArray &xPriority, const QByteArray &importance)
{
    for (char c : xPriority) {
        if (c >= '1' && c <= '5')
            return ReceivedMessage::Priority(c - '0');
        if (c != ' ' && c != '\t' && c != '(')
            break;
    }
    const QByteArray word = importance.trimmed().toLower();
    if (word == "high")
        return ReceivedMessage::High;
    if (word == "low")
        return ReceivedMessage::Low;
    return ReceivedMessage::Normal;
}

QByteArray streamBytes(GMimeStream *stream)
{
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return array ? QByteArray(reinterpret_cast<const char *>(array->data), array->len)
                 : QByteArray();
}

QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return QByteArray();
    // Decoding never makes content larger: room for the encoded length
    // spares the doubling steps of a growing buffer on large content.
    GMimeStream *source = g_mime_data_wrapper_get_stream(wrapper);
    const gint64 length = source ? g_mime_stream_length(source) : -1;
    GByteArray *array = g_byte_array_sized_new(guint(std::clamp<gint64>(length, 0, 1 << 30)));
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
    g_mime_data_wrapper_write_to_stream(wrapper, stream.p);
    return streamBytes(stream.p);
}

QByteArray serialised(GMimeObject *object)
{
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, nullptr, stream.p);
    return streamBytes(stream.p);
}

QString mimeType(GMimeObject *object)
{
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (!type)
        return QStringLiteral("text/plain");
    GFreeString text(g_mime_content_type_get_mime_type(type));
    return utf8(text.p).toLower();
}

QString parameter(GMimeParamList *list, const char *name)
{
    if (!list)
        return QString();
    const int n = g_mime_param_list_length(list);
    for (int i = 0; i < n; ++i) {
        GMimeParam *param = g_mime_param_list_get_parameter_at(list, i);
        if (g_ascii_strcasecmp(g_mime_param_get_name(param), name) == 0)
            return utf8(g_mime_param_get_value(param));
    }
    return QString();
}

// A file name parameter of a Content-Type or Content-Disposition header.
// GMime decodes the encoded words of a parameter one by one, so a header
// that holds encoded words is read again with the adjacent words of one
// character set joined, and a character split over two of them stays whole.
QString fileNameParameter(GMimeParserOptions *options, GMimeObject *object, const char *header,
                          GMimeParamList *parsed, const char *name)
{
    const QByteArray raw = rawHeader(object, header);
    if (!raw.contains("=?"))
        return parameter(parsed, name);
    const QByteArray joined = TextDecoding::joinEncodedWords(decodeRaw(raw)).toUtf8();
    if (g_ascii_strcasecmp(header, "Content-Type") == 0) {
        GRef<GMimeContentType> type(g_mime_content_type_parse(options, joined.constData()));
        return type.p ? parameter(g_mime_content_type_get_parameters(type.p), name)
                      : parameter(parsed, name);
    }
    GRef<GMimeContentDisposition> disposition(
        g_mime_content_disposition_parse(options, joined.constData()));
    return disposition.p ? parameter(g_mime_content_disposition_get_parameters(disposition.p), name)
                         : parameter(parsed, name);
}

// What one parse builds up while it walks the tree.
struct Walk {
    GMimeParserOptions *options;
    ReceivedMessage *message;
    bool topLevel = true;
};

void addBodyText(Walk &walk, const char *text)
{
    if (!text)
        return;
    const QString decoded = decodeRaw(QByteArray(text));
    if (QStringView(decoded).trimmed().isEmpty())
        return;
    walk.message->body += withCrLf(decoded);
}

void addLeaf(Walk &walk, GMimeObject *object)
{
    GMimeContentType *type = g_mime_object_get_content_type(object);
    GMimeParamList *typeParams = type ? g_mime_content_type_get_parameters(type) : nullptr;
    GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(object);
    GMimeParamList *dispParams =
        disposition ? g_mime_content_disposition_get_parameters(disposition) : nullptr;

    // The first word of the disposition as written, so that "attachment" is
    // seen even when the rest of the header is broken.
    const QByteArray rawDisposition = rawHeader(object, "Content-Disposition");
    qsizetype end = 0;
    while (end < rawDisposition.size() && rawDisposition.at(end) != ';' &&
           rawDisposition.at(end) != ' ' && rawDisposition.at(end) != '\t')
        ++end;
    const bool dispositionAttachment =
        rawDisposition.left(end).compare("attachment", Qt::CaseInsensitive) == 0;

    ReceivedPart part;
    part.contentType = mimeType(object);
    part.charset = parameter(typeParams, "charset");
    part.fileName =
        fileNameParameter(walk.options, object, "Content-Disposition", dispParams, "filename");
    if (part.fileName.isEmpty())
        part.fileName = fileNameParameter(walk.options, object, "Content-Type", typeParams, "name");
    part.fileName = part.fileName.trimmed();

    // A type that mentions "name" anywhere (a name or a filename parameter,
    // in any case) makes a part an attachment. A part that is not text at all
    // (an image, an enclosed message, a signature) is one too, under a
    // made-up name when it has none, rather than binary data read as text.
    const bool named = rawHeader(object, "Content-Type").toLower().contains("name");
    const bool isText = part.contentType.startsWith(QLatin1String("text/"));
    const bool attachment = dispositionAttachment || named || !isText;

    if (attachment) {
        part.kind = ReceivedPart::Kind::Attachment;
        part.fallbackName = AttachmentFileName::fallbackFor(part.contentType);
        if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            part.content = inner ? serialised(GMIME_OBJECT(inner)) : QByteArray();
        } else if (GMIME_IS_PART(object)) {
            part.content = decodedContent(GMIME_PART(object));
        }
        walk.message->parts.append(part);
        return;
    }

    QString text = TextDecoding::decode(GMIME_IS_PART(object) ? decodedContent(GMIME_PART(object))
                                                              : QByteArray(),
                                        part.charset.toLatin1());
    if (walk.topLevel) {
        // A single-part text message: its text is the message's own body.
        makeCrLf(text);
        walk.message->body = std::move(text);
        return;
    }
    part.kind = ReceivedPart::Kind::Text;
    part.text = std::move(text);
    walk.message->parts.append(part);
}

void walkObject(Walk &walk, GMimeObject *object)
{
    if (!object)
        return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const bool top = walk.topLevel;
        walk.topLevel = false;
        addBodyText(walk, g_mime_multipart_get_prologue(multipart));
        const int n = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < n; ++i)
            walkObject(walk, g_mime_multipart_get_part(multipart, i));
        addBodyText(walk, g_mime_multipart_get_epilogue(multipart));
        walk.topLevel = top;
        return;
    }
    addLeaf(walk, object);
}

// A header line: a field name of printable characters other than ":", then
// a colon (RFC 2822 2.2); blanks before the colon are tolerated.
bool isHeaderLine(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i) > ' ' && line.at(i) < 127 && line.at(i) != ':')
        ++i;
    if (i == 0)
        return false;
    while (i < line.size() && (line.at(i) == ' ' || line.at(i) == '\t'))
        ++i;
    return i < line.size() && line.at(i) == ':';
}

// Some servers hand out mail imported from mbox files with the mbox
// separator line still in front of the header block ("From " sender date,
// RFC 4155). Returns the offset of the header block after one such line.
qsizetype afterMboxSeparator(const QByteArray &raw)
{
    if (!raw.startsWith("From "))
        return 0;
    qsizetype end = raw.indexOf('\n');
    if (end < 0)
        end = raw.size();
    QByteArray line = raw.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // "From : x" is a header line with a blank before its colon.
    return isHeaderLine(line) ? 0 : std::min(end + 1, raw.size());
}

constexpr qsizetype LargeAddressField = 64 * 1024;

// The address fields the header block generator writes again from the
// parsed addresses: it replaces the first field of each of these names, the
// line that holds "name:" (any case, blanks around the name) with the lines
// after it that start with a blank or a tab. Returns the index of the name,
// or -1. The line is compared as the generator compares it: as text, which
// for a line of ASCII is its bytes.
template <typename View> int rewrittenField(View line)
{
    static const char *const names[] = {"From",     "To",     "Cc",
                                        "Reply-To", "Sender", "Disposition-Notification-To"};
    if (line.isEmpty() || line.front() == u' ' || line.front() == u'\t')
        return -1;
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return -1;
    const auto name = line.first(colon).trimmed();
    for (int i = 0; i < int(std::size(names)); ++i)
        if (name.compare(QLatin1StringView(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A large first address field (over LargeAddressField bytes, a list of a
// quarter of a million recipients) is kept as its "name:" alone: the
// generator writes it again from the parsed list where it stands, so the
// text would only be held twice for nothing. Returns where the field ends
// when it is kept short so, else -1. A line with a CR of its own inside is
// cut there by the generator, which then sees other lines than these: such
// a field is kept whole.
qsizetype largeFieldEnd(QByteArrayView raw, qsizetype pos)
{
    qsizetype end = pos;
    while (end < raw.size()) {
        const qsizetype newline = raw.indexOf('\n', end);
        const qsizetype next = newline < 0 ? raw.size() : newline + 1;
        QByteArrayView line = raw.sliced(end, next - end);
        if (end > pos && !line.startsWith(' ') && !line.startsWith('\t'))
            break;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r'))
            return -1;
        end = next;
    }
    return end - pos > LargeAddressField ? end : -1;
}

// The header block runs to the first empty line. A message whose first line
// is no header line has no header block at all: all of it is body.
// Returns the offset of the body; the header lines go to *lines, joined by
// LF, unless lines is null.
qsizetype splitHeaderBlock(QByteArrayView raw, QString *lines)
{
    qsizetype pos = 0;
    bool first = true;
    // Which address fields were met, while the lines are the ones the
    // generator will see (it cuts a line at a CR of its own as well).
    bool seen[6] = {};
    bool sameLines = true;
    while (pos < raw.size()) {
        qsizetype end = raw.indexOf('\n', pos);
        const qsizetype next = end < 0 ? raw.size() : end + 1;
        if (end < 0)
            end = raw.size();
        QByteArrayView line = raw.sliced(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return next;
        if (first && !isHeaderLine(line))
            return 0;
        const qsizetype start = pos;
        pos = next;
        if (!lines) {
            first = false;
            continue;
        }
        if (!first)
            lines->append(QLatin1Char('\n'));
        first = false;
        // ASCII, as nearly every header line is, goes in without a string
        // of its own: a million short-lived strings would leave the heap
        // in pieces that are never given back.
        const bool ascii =
            std::all_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x80; });
        const QString decoded = ascii ? QString() : decodeRaw(line.toByteArray());
        sameLines = sameLines && !line.contains('\r');
        const int field = ascii ? rewrittenField(QLatin1StringView(line.data(), line.size()))
                                : rewrittenField(QStringView(decoded));
        if (field >= 0 && !seen[field]) {
            seen[field] = true;
            const qsizetype end = sameLines ? largeFieldEnd(raw, start) : -1;
            if (end >= 0) {
                if (ascii)
                    lines->append(QLatin1StringView(line.data(), line.indexOf(':') + 1));
                else
                    lines->append(QStringView(decoded).first(decoded.indexOf(u':') + 1));
                pos = end;
                continue;
            }
        }
        if (ascii)
            lines->append(QLatin1StringView(line.data(), line.size()));
        else
            lines->append(decoded);
    }
    return raw.size();
}

void fillFields(ReceivedMessage &m, GMimeParserOptions *options, GMimeMessage *message,
                const HeldFields &held)
{
    GMimeObject *object = GMIME_OBJECT(message);
    m.from = firstAddress(options, object, "From", held);
    m.to = addresses(options, object, "To", held);
    m.cc = addresses(options, object, "Cc", held);
    m.replyTo = addresses(options, object, "Reply-To", held);
    m.sender = firstAddress(options, object, "Sender", held);
    m.dispositionNotificationTo =
        firstAddress(options, object, "Disposition-Notification-To", held);
    m.subject = decodedHeader(object, "Subject");
    m.organization = decodedHeader(object, "Organization");
    m.references = decodeRaw(rawHeader(object, "References"));
    m.date = toQDateTime(g_mime_message_get_date(message));
    m.priority = priorityOf(rawHeader(object, "X-Priority"), rawHeader(object, "Importance"));
    // GMime keeps the Content-* headers of a message with its body part.
    GMimeObject *body = g_mime_message_get_mime_part(message);
    if (body)
        m.contentTransferEncoding = decodeRaw(rawHeader(body, "Content-Transfer-Encoding"));
    if (body && !rawHeader(body, "Content-Type").isEmpty()) {
        m.contentType = mimeType(body);
        GMimeContentType *type = g_mime_object_get_content_type(body);
        m.charset = parameter(type ? g_mime_content_type_get_parameters(type) : nullptr, "charset");
    }
}

// A GMime stream that reads bytes in place where GMime's memory stream would
// copy them first. The bytes must outlive the stream and everything GMime
// builds from it; they are only ever read.
class BorrowedStream
{
public:
    explicit BorrowedStream(QByteArrayView bytes)
        : m_array(g_byte_array_new_take(
              reinterpret_cast<guint8 *>(const_cast<char *>(bytes.data())), gsize(bytes.size()))),
          m_stream(g_mime_stream_mem_new_with_byte_array(m_array))
    {
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(m_stream), FALSE);
    }
    ~BorrowedStream()
    {
        g_object_unref(m_stream);
        g_byte_array_free(m_array, FALSE); // the bytes stay with their owner
    }
    BorrowedStream(const BorrowedStream &) = delete;
    BorrowedStream &operator=(const BorrowedStream &) = delete;

    GMimeStream *stream() const { return m_stream; }

private:
    GByteArray *m_array;
    GMimeStream *m_stream;
};

// GMime keeps an object for every header field it reads, many times the
// size of the field itself. A header block larger than this is handed to it
// without the fields that nothing here reads from it.
constexpr qsizetype LargeHeaderBlock = 64 * 1024;

// The address fields of a large header block are read here rather than by
// GMime, which would keep an object for every address it meets (and the
// parser reads them again anyway): the raw value of the first field of each
// name, as GMime keeps it, under its name in lower case (HeldFields).

bool isHeldField(QByteArrayView lowerName)
{
    return lowerName == "from" || lowerName == "to" || lowerName == "cc" ||
           lowerName == "reply-to" || lowerName == "sender" ||
           lowerName == "disposition-notification-to";
}

// The other fields read from GMime's view of the message: the ones
// fillFields asks for, the MIME fields of the body and MIME-Version.
bool isReadField(QByteArrayView lowerName)
{
    static const char *const names[] = {"subject",    "organization", "references",  "date",
                                        "x-priority", "importance",   "mime-version"};
    return lowerName.startsWith("content-") ||
           std::any_of(std::begin(names), std::end(names),
                       [lowerName](const char *n) { return lowerName == n; });
}

// The header block (empty line included) without the fields GMime is never
// asked about and without the held address fields, each with its
// continuation lines:
//   block = *(field / continuation) empty-line
//   field = name ":" text, name = 1*(%d33-57 / %d59-126)   (RFC 2822 2.2)
//   continuation = (SP / HTAB) text with something besides blanks
// A block of any other shape is left as it is (nothing): GMime then reads it
// whole, and finds the end of the header where it always did.
std::optional<QByteArray> fieldsToParse(QByteArrayView header, HeldFields *held)
{
    QByteArray out;
    qsizetype pos = 0;
    bool dropping = false;
    QByteArray *capture = nullptr;
    while (pos < header.size()) {
        const qsizetype newline = header.indexOf('\n', pos);
        const qsizetype next = newline < 0 ? header.size() : newline + 1;
        const QByteArrayView line = header.sliced(pos, next - pos);
        pos = next;
        if (line == "\n" || line == "\r\n") {
            if (pos != header.size())
                return std::nullopt;
            out += line;
            return out;
        }
        if (line.at(0) == ' ' || line.at(0) == '\t') {
            if (line.trimmed().isEmpty())
                return std::nullopt;
            if (capture)
                *capture += line;
            if (!dropping)
                out += line;
            continue;
        }
        qsizetype k = 0;
        while (k < line.size() && line.at(k) > ' ' && line.at(k) < 127 && line.at(k) != ':')
            ++k;
        if (k == 0 || k == line.size() || line.at(k) != ':')
            return std::nullopt;
        const QByteArray name = line.first(k).toByteArray().toLower();
        capture = nullptr;
        if (isHeldField(name)) {
            dropping = true;
            if (!held->contains(name)) {
                capture = &(*held)[name];
                *capture = line.sliced(k + 1).toByteArray();
            }
        } else {
            dropping = !isReadField(name);
        }
        if (!dropping)
            out += line;
    }
    return std::nullopt; // no empty line: not a header block of this shape
}

ReceivedMessage parseBytes(const QByteArray &input, bool headerOnly, bool keepLines = true)
{
    initGMime();
    ReceivedMessage m;
    // A header block alone gets its empty line, so that GMime sees the end of
    // the header and an empty body. A whole message is read where it lies.
    QByteArray owned;
    QByteArrayView raw = QByteArrayView(input).sliced(afterMboxSeparator(input));
    if (headerOnly && !raw.endsWith("\n\n") && !raw.endsWith("\r\n\r\n")) {
        owned.reserve(raw.size() + 2);
        owned.append(raw);
        owned.append(raw.endsWith('\n') ? "\n" : "\n\n");
        raw = owned;
    }

    QString headerLines;
    const qsizetype bodyStart = splitHeaderBlock(raw, keepLines ? &headerLines : nullptr);
    if (bodyStart == 0)
        headerLines.clear();
    headerLines.squeeze();
    m.rawHeader = std::move(headerLines);

    GMimeParserOptions *options = newOptions(&m.problems);
    {
        // Declared before what GMime builds from them, so that they go last.
        std::optional<BorrowedStream> whole;
        HeldFields held;
        QByteArray fields;
        std::optional<BorrowedStream> fieldStream;
        std::optional<BorrowedStream> bodyStream;
        GRef<GMimeStream> joined(nullptr);
        GMimeStream *source;
        std::optional<QByteArray> filtered;
        if (bodyStart > LargeHeaderBlock) {
            filtered = fieldsToParse(raw.first(bodyStart), &held);
            if (!filtered)
                held.clear();
        }
        if (filtered) {
            fields = std::move(*filtered);
            fieldStream.emplace(fields);
            bodyStream.emplace(raw.sliced(bodyStart));
            joined.p = g_mime_stream_cat_new();
            g_mime_stream_cat_add_source(GMIME_STREAM_CAT(joined.p), fieldStream->stream());
            g_mime_stream_cat_add_source(GMIME_STREAM_CAT(joined.p), bodyStream->stream());
            source = joined.p;
        } else {
            whole.emplace(raw);
            source = whole->stream();
        }
        GRef<GMimeParser> parser(g_mime_parser_new_with_stream(source));
        g_mime_parser_set_format(parser.p, GMIME_FORMAT_MESSAGE);
        GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.p, options));

        if (!message.p || bodyStart == 0) {
            // Nothing GMime can read as a message: keep the text after the
            // header block as the body.
            m.problems.append(QStringLiteral("not a message"));
            if (!headerOnly)
                m.body = withCrLf(decodeRaw(raw.sliced(bodyStart).toByteArray()));
        } else {
            fillFields(m, options, message.p, held);
            if (!headerOnly) {
                Walk walk{options, &m};
                walkObject(walk, g_mime_message_get_mime_part(message.p));
            }
        }
    }
    g_mime_parser_options_free(options);
    return m;
}

// A header block alone gets its empty line here, in the bytes it came in,
// rather than in a copy.
ReceivedMessage parseHeaderBlock(QByteArray header, bool keepLines)
{
    const QByteArrayView raw = QByteArrayView(header).sliced(afterMboxSeparator(header));
    if (!raw.endsWith("\n\n") && !raw.endsWith("\r\n\r\n"))
        header.append(raw.endsWith('\n') ? "\n" : "\n\n");
    return parseBytes(header, true, keepLines);
}

} // namespace

ReceivedMessage MessageParser::parse(const QByteArray &raw)
{
    return parseBytes(raw, false);
}

ReceivedMessage MessageParser::parseHeader(QByteArray header)
{
    return parseHeaderBlock(std::move(header), true);
}

ReceivedMessage MessageParser::parseHeaderFields(QByteArray header)
{
    return parseHeaderBlock(std::move(header), false);
}

} // namespace bf
