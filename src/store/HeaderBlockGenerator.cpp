#include "HeaderBlockGenerator.h"

#include "store/HeaderEncoder.h"
#include "store/HeaderFolder.h"

namespace bf
{

const QString HeaderBlockGenerator::Boundary = QStringLiteral("=_NextPart_2rfkindysadvnqw3nerasdf");

namespace
{

bool isContinuation(QStringView line)
{
    return !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
}

// A header the generator writes: its name and its value, or the address
// list its value is encoded from as it is written.
struct Generated {
    QString name;
    QString value;
    const PackedAddressList *addresses = nullptr;
};

const qsizetype MaxGenerated = 32;

// A header block in the making: its lines are views into the message's own
// header lines, so that a received block of a million lines is not copied
// line by line. A header the generator writes stands in the list as one
// view into `markers`, its character's index being its index in
// `generated`; it is encoded and folded only as the block is written out,
// so that a header of a quarter of a million recipients never stands
// whole in between.
struct Block {
    QList<QStringView> lines;
    QString markers = QString(MaxGenerated, QLatin1Char('#'));
    QList<Generated> generated;

    qsizetype generatedIndex(QStringView line) const
    {
        const QChar *base = markers.constData();
        return line.data() >= base && line.data() < base + MaxGenerated ? line.data() - base : -1;
    }
};

// Raw header lines may arrive with their folds still inside one entry (a
// received header block may even be one entry): every entry is cut at CR LF,
// CR and LF, and each piece is a line, the last one too.
void addPhysicalLines(Block &block, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const qsizetype n = entry.size();
        qsizetype start = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = entry.at(i);
            if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                continue;
            block.lines.append(QStringView(entry).sliced(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && entry.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        block.lines.append(QStringView(entry).sliced(start));
    }
}

qsizetype findHeader(const QList<QStringView> &lines, const QString &name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        if (isContinuation(line))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Setting a header: an empty value removes the first line of that name
// with its continuation lines; any other value replaces it where it stands
// or is appended when there is none. (The generator sets every name once,
// so a header it wrote is never looked for again.)
void setHeader(Block &block, Generated header)
{
    QList<QStringView> &lines = block.lines;
    qsizetype at = findHeader(lines, header.name);
    if (at >= 0) {
        qsizetype end = at + 1;
        while (end < lines.size() && isContinuation(lines.at(end)))
            ++end;
        lines.remove(at, end - at);
    }
    const bool empty =
        header.addresses ? header.addresses->isEmpty() ||
                               (header.addresses->size() == 1 && header.addresses->at(0).isEmpty())
                         : header.value.isEmpty();
    if (empty)
        return;
    Q_ASSERT(block.generated.size() < MaxGenerated);
    if (at < 0)
        at = lines.size();
    lines.insert(at, QStringView(block.markers).sliced(block.generated.size(), 1));
    block.generated.append(std::move(header));
}

void setHeader(Block &block, const QString &name, const QString &value)
{
    setHeader(block, Generated{name, value});
}

// Writes the block out line by line, folding the generated headers.
void writeLines(const Block &block, const HeaderFolder::LineSink &sink)
{
    for (const QStringView line : block.lines) {
        const qsizetype index = block.generatedIndex(line);
        if (index < 0) {
            sink(line);
            continue;
        }
        const Generated &header = block.generated.at(index);
        HeaderFolder folder(sink);
        folder.add(header.name);
        folder.add(u": ");
        if (header.addresses)
            HeaderEncoder::encodeAddressList(*header.addresses,
                                             [&folder](QStringView text) { folder.add(text); });
        else
            folder.add(header.value);
        folder.finish();
    }
}

QString plainAddressItem(const AddressItem &item)
{
    if (item.name.isEmpty())
        return item.address;
    return item.name + QStringLiteral(" <") + item.address + QLatin1Char('>');
}

} // namespace

QString HeaderBlockGenerator::withCharset(const QString &contentType, const QString &charset)
{
    const QString parameter = QStringLiteral("charset=\"") + charset + QLatin1Char('"');
    if (contentType.isEmpty())
        return parameter;
    return contentType + QStringLiteral(";\r\n\t") + parameter;
}

QString HeaderBlockGenerator::completedContentType(const MailMessage &message)
{
    QString type = message.contentType;
    if (message.contentIdCount() > 0) {
        type = QStringLiteral("multipart/related; type=\"multipart/alternative\"; "
                              "boundary=\"=_NextPart_2relrfksadvnqindyw3nerasdf\"");
    } else if (message.attachmentCount() > 0) {
        type = QStringLiteral("multipart/mixed; boundary=\"") + Boundary + QLatin1Char('"');
    } else if (message.textPartCount() > 0) {
        type = QStringLiteral("multipart/alternative; boundary=\"") + Boundary + QLatin1Char('"');
    }
    if (!message.charset.isEmpty())
        type = withCharset(type, message.charset);
    return type;
}

QString HeaderBlockGenerator::formatDate(const QDateTime &date)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const int offset = local.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return QStringLiteral("%1, %2 %3 %4 %5 %6%7")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.toString(QStringLiteral("HH:mm:ss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60 * 100 + minutes % 60, 4, 10, QLatin1Char('0'));
}

QStringList HeaderBlockGenerator::foldLine(const QString &line)
{
    QStringList pieces;
    HeaderFolder folder([&pieces](QStringView piece) { pieces.append(piece.toString()); });
    folder.add(line);
    folder.finish();
    return pieces;
}

namespace
{

Block build(const MailMessage &message, const QDateTime &now,
            const HeaderBlockGenerator::PackedAddresses *packed)
{
    using G = HeaderBlockGenerator;
    Block lines;
    addPhysicalLines(lines, message.rawHeaderLines);

    setHeader(lines, QStringLiteral("From"), HeaderEncoder::encodeAddressItem(message.from));
    setHeader(lines, QStringLiteral("Subject"), HeaderEncoder::encodeText(message.subject));
    const auto addressHeader = [&lines, packed](const QString &name, const AddressList &list,
                                                const PackedAddressList *packedList) {
        if (packed)
            setHeader(lines, Generated{name, QString(), packedList});
        else
            setHeader(lines, name, HeaderEncoder::encodeAddressList(list));
    };
    addressHeader(QStringLiteral("To"), message.to, packed ? &packed->to : nullptr);
    addressHeader(QStringLiteral("Cc"), message.cc, packed ? &packed->cc : nullptr);
    setHeader(lines, QStringLiteral("Newsgroups"), message.newsgroups.join(QLatin1Char(',')));
    setHeader(lines, QStringLiteral("Content-Type"), G::completedContentType(message));
    setHeader(lines, QStringLiteral("MIME-Version"),
              message.parts.isEmpty() ? QString() : QStringLiteral("1.0"));
    setHeader(lines, QStringLiteral("Content-Transfer-Encoding"), message.contentTransferEncoding);
    setHeader(lines, QStringLiteral("Sender"), plainAddressItem(message.sender));
    addressHeader(QStringLiteral("Reply-To"), message.replyTo, packed ? &packed->replyTo : nullptr);
    setHeader(lines, QStringLiteral("Organization"),
              HeaderEncoder::encodeText(message.organization));
    setHeader(lines, QStringLiteral("Disposition-Notification-To"),
              HeaderEncoder::encodeAddressItem(message.dispositionNotificationTo));
    setHeader(lines, QStringLiteral("References"), message.references);
    setHeader(lines, QStringLiteral("Date"),
              G::formatDate(message.date.isValid() ? message.date : now));
    setHeader(lines, QStringLiteral("X-Priority"), QString::number(int(message.priority)));
    setHeader(lines, QStringLiteral("X-Library"), QStringLiteral("Indy 9.00.10"));

    addPhysicalLines(lines, message.extraHeaderLines);
    return lines;
}

} // namespace

QStringList HeaderBlockGenerator::generate(const MailMessage &message, const QDateTime &now)
{
    QStringList lines;
    writeLines(build(message, now, nullptr),
               [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QString HeaderBlockGenerator::generateText(const MailMessage &message, const QDateTime &now)
{
    QString text;
    writeLines(build(message, now, nullptr), [&text](QStringView line) {
        text += line;
        text += QLatin1String("\r\n");
    });
    return text;
}

QByteArray HeaderBlockGenerator::generateUtf8(const MailMessage &message, const QDateTime &now,
                                              const PackedAddresses *addresses)
{
    // Converted a batch of lines at a time: a block of a million lines is
    // held as UTF-8 only, never also as one text.
    QByteArray bytes;
    QString batch;
    const auto flush = [&bytes, &batch] {
        bytes += batch.toUtf8();
        batch.resize(0);
    };
    writeLines(build(message, now, addresses), [&batch, &flush](QStringView line) {
        batch += line;
        batch += QLatin1String("\r\n");
        if (batch.size() >= 1 << 16)
            flush();
    });
    flush();
    return bytes;
}

} // namespace bf
