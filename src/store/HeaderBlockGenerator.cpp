#include "HeaderBlockGenerator.h"

#include "store/HeaderEncoder.h"

namespace bf
{

const QString HeaderBlockGenerator::Boundary = QStringLiteral("=_NextPart_2rfkindysadvnqw3nerasdf");

namespace
{

const qsizetype FoldColumn = 78;
const QString FoldBreak = QStringLiteral("\r\n ");

bool isContinuation(QStringView line)
{
    return !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
}

bool isBreakChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',');
}

// A header block in the making: its lines are views into the message's own
// header lines and into the lines written here, which `owned` keeps, so that
// a received block of a million lines is not copied line by line.
struct Block {
    QList<QStringView> lines;
    QList<QStringList> owned;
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
// or is appended when there is none.
void setHeader(Block &block, const QString &name, const QString &value)
{
    QList<QStringView> &lines = block.lines;
    qsizetype at = findHeader(lines, name);
    if (at >= 0) {
        qsizetype end = at + 1;
        while (end < lines.size() && isContinuation(lines.at(end)))
            ++end;
        lines.remove(at, end - at);
    }
    if (value.isEmpty())
        return;
    block.owned.append(HeaderBlockGenerator::foldLine(name + QStringLiteral(": ") + value));
    const QStringList &folded = block.owned.constLast();
    if (at < 0)
        at = lines.size();
    for (qsizetype i = 0; i < folded.size(); ++i)
        lines.insert(at + i, QStringView(folded.at(i)));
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

// The scan follows the classic word-wrap of header lines: positions are
// counted from 1 as in the description of the rule. `breakPos` is the last
// break point (a blank, tab or comma outside quotes; the break falls after
// it), `linePos` the first character of the current piece and `col` the
// column reached in it. An existing fold (CR LF blank) inside the line ends a
// piece as it is.
QStringList HeaderBlockGenerator::foldLine(const QString &line)
{
    const qsizetype length = line.size();
    auto at = [&line](qsizetype pos) { return line.at(pos - 1); };
    QString result;
    qsizetype pos = 1;
    qsizetype linePos = 1;
    qsizetype breakPos = 0;
    qsizetype col = 1;
    bool quoted = false;
    bool existingBreak = false;
    while (pos <= length) {
        const QChar c = at(pos);
        if (c == QLatin1Char('\r')) {
            if (!quoted) {
                existingBreak = line.mid(pos - 1, FoldBreak.size()) == FoldBreak;
                if (existingBreak) {
                    pos += FoldBreak.size() - 1;
                    breakPos = pos;
                }
            }
        } else if (isBreakChar(c)) {
            if (!quoted)
                breakPos = pos;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        }
        ++pos;
        ++col;
        if (!quoted && (existingBreak || (col > FoldColumn && breakPos > linePos))) {
            col = pos - breakPos;
            result += QStringView(line).mid(linePos - 1, breakPos - linePos + 1);
            if (c != QLatin1Char('"')) {
                while (pos <= length && (isBreakChar(at(pos)) || at(pos) == QLatin1Char('\r') ||
                                         at(pos) == QLatin1Char('\n')))
                    ++pos;
            }
            if (!existingBreak && pos < length)
                result += FoldBreak;
            ++breakPos;
            linePos = breakPos;
            existingBreak = false;
        }
    }
    result += QStringView(line).mid(linePos - 1);

    // The pieces between the folds, cut out of the text one by one rather
    // than split into a list of their own first (a list of a quarter of a
    // million addresses is folded into tens of thousands of pieces).
    QStringList pieces;
    const QStringView text(result);
    qsizetype start = 0;
    for (qsizetype i = 0;; ++i) {
        const qsizetype end = text.indexOf(QLatin1String("\r\n"), start);
        QStringView piece = text.sliced(start, (end < 0 ? text.size() : end) - start);
        while (!piece.isEmpty() &&
               (piece.back() == QLatin1Char(' ') || piece.back() == QLatin1Char('\t')))
            piece.chop(1);
        // A fold next to an existing one would leave a blank line, which
        // would end the header block: such pieces are dropped.
        if (i == 0 || !piece.isEmpty())
            pieces.append(piece.toString());
        if (end < 0)
            break;
        start = end + 2;
    }
    return pieces;
}

namespace
{

Block build(const MailMessage &message, const QDateTime &now)
{
    using G = HeaderBlockGenerator;
    Block lines;
    addPhysicalLines(lines, message.rawHeaderLines);

    setHeader(lines, QStringLiteral("From"), HeaderEncoder::encodeAddressItem(message.from));
    setHeader(lines, QStringLiteral("Subject"), HeaderEncoder::encodeText(message.subject));
    setHeader(lines, QStringLiteral("To"), HeaderEncoder::encodeAddressList(message.to));
    setHeader(lines, QStringLiteral("Cc"), HeaderEncoder::encodeAddressList(message.cc));
    setHeader(lines, QStringLiteral("Newsgroups"), message.newsgroups.join(QLatin1Char(',')));
    setHeader(lines, QStringLiteral("Content-Type"), G::completedContentType(message));
    setHeader(lines, QStringLiteral("MIME-Version"),
              message.parts.isEmpty() ? QString() : QStringLiteral("1.0"));
    setHeader(lines, QStringLiteral("Content-Transfer-Encoding"), message.contentTransferEncoding);
    setHeader(lines, QStringLiteral("Sender"), plainAddressItem(message.sender));
    setHeader(lines, QStringLiteral("Reply-To"), HeaderEncoder::encodeAddressList(message.replyTo));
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
    const Block block = build(message, now);
    QStringList lines;
    lines.reserve(block.lines.size());
    for (const QStringView line : block.lines)
        lines.append(line.toString());
    return lines;
}

QString HeaderBlockGenerator::generateText(const MailMessage &message, const QDateTime &now)
{
    const Block block = build(message, now);
    qsizetype size = 0;
    for (const QStringView line : block.lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QStringView line : block.lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QByteArray HeaderBlockGenerator::generateUtf8(const MailMessage &message, const QDateTime &now)
{
    const Block block = build(message, now);
    // Converted a batch of lines at a time: a block of a million lines is
    // held as UTF-8 only, never also as one text.
    QByteArray bytes;
    QString batch;
    const auto flush = [&bytes, &batch] {
        bytes += batch.toUtf8();
        batch.clear();
    };
    for (const QStringView line : block.lines) {
        batch += line;
        batch += QLatin1String("\r\n");
        if (batch.size() >= 1 << 16)
            flush();
    }
    flush();
    return bytes;
}

} // namespace bf
