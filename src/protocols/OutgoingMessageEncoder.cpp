/*
 * Turns a message model into the bytes sent between DATA and the final ".". encode() reads every
 * attachment first and decides once, for the whole body, between plain ASCII and UTF-8
 * quoted-printable. It then hands a copy of the model, with its Bcc lines removed, to
 * HeaderBlockGenerator. The header, the text, the base64 attachments and the closing boundary all
 * pass through one Writer, which adds CR LF and dot-stuffing; take() moves the finished buffer
 * out.
 */
#include "OutgoingMessageEncoder.h"

#include "common/Error.h"
#include "store/HeaderBlockGenerator.h"
#include "store/HeaderEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bf
{

namespace
{

// Both widths count characters before the CR LF; a quoted-printable piece includes its trailing
// soft-break "=".
const qsizetype QuotedPrintableWidth = 76;
const qsizetype Base64Width = 76;
const QString Utf8 = QStringLiteral("UTF-8");
const QString QuotedPrintableName = QStringLiteral("quoted-printable");

struct Attachment {
    QString fileName;
    QByteArray bytes;
};

// Collects the lines of the message and applies dot-stuffing to each.
class Writer
{
public:
    void line(const QByteArray &text)
    {
        // A lone "." goes out as "..", so it is not taken for the end of DATA.
        if (text.startsWith('.'))
            m_data += '.';
        m_data += text;
        m_data += "\r\n";
    }
    // Header texts may hold their own folds.
    void line(const QString &text)
    {
        // Each "\n" starts a new output line, so a folded header becomes its separate lines; an
        // empty text still gives one empty line.
        for (const QString &piece : text.split(QLatin1Char('\n')))
            line(piece.toUtf8());
    }
    void line(const char *text) { line(QByteArray(text)); }
    QByteArray take() { return std::move(m_data); }

private:
    QByteArray m_data;
};

// Opens the file for reading or throws the error the user reads.
void openAttachment(QFile &file)
{
    const QString path = file.fileName();
    // A folder is refused before open() is tried, with its own reason instead of the file's error
    // string.
    const bool folder = QFileInfo(path).isDir();
    if (folder || !file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path),
                             folder ? QStringLiteral("It is a folder.") : file.errorString()));
    }
}

Attachment readAttachment(const QString &path)
{
    QFile file(path);
    openAttachment(file);
    QByteArray bytes = file.readAll();
    // An empty result alone cannot tell an empty file from a failed read, so the device error is
    // checked.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return {QFileInfo(path).fileName(), bytes};
}

// The value of a name= or filename= parameter, quotes included.
QString fileNameParameter(const QString &name)
{
    // Example: "report.pdf" goes through quoted(); a name with non-ASCII letters becomes encoded
    // words inside double quotes.
    if (HeaderEncoder::isPrintableAscii(name))
        return HeaderEncoder::quoted(name);
    return QLatin1Char('"') + HeaderEncoder::encodeWords(name) + QLatin1Char('"');
}

// Blind copies stay blind: a "Bcc" line that came with the model (as a
// stored composed message has one) never goes out.
QStringList withoutBcc(const QStringList &lines)
{
    QStringList kept;
    bool dropping = false;
    for (const QString &line : lines) {
        const bool continuation =
            line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
        // Only a line not starting with a blank or tab decides; its continuation lines share that
        // decision. So "Bcc: a," and a following "\tb" both drop, while the next "Subject:" line
        // is kept.
        if (!continuation)
            dropping = line.section(QLatin1Char(':'), 0, 0)
                           .trimmed()
                           .compare(QStringLiteral("Bcc"), Qt::CaseInsensitive) == 0;
        if (!dropping)
            kept.append(line);
    }
    return kept;
}

void writeBody(Writer &out, const QStringList &body, bool ascii)
{
    for (const QString &text : body) {
        if (ascii) {
            out.line(text.toLatin1());
            continue;
        }
        // Once the body is not ASCII, every line is encoded, ASCII lines included; a piece
        // starting with "." is still stuffed by the Writer.
        for (const QByteArray &piece : OutgoingMessageEncoder::quotedPrintable(text.toUtf8()))
            out.line(piece);
    }
}

} // namespace

void OutgoingMessageEncoder::checkAttachments(const MailMessage &message)
{
    for (const MessagePart &part : message.parts) {
        if (part.kind != MessagePart::Kind::Attachment)
            continue;
        // Only opening is tested, and nothing is read; the QFile closes the file when it leaves
        // scope.
        QFile file(part.filePath);
        openAttachment(file);
    }
}

bool OutgoingMessageEncoder::isAscii(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (QChar c : line) {
            // Compares UTF-16 code units, so any non-ASCII character makes the answer false; an
            // empty list answers true.
            if (c.unicode() > 0x7F)
                return false;
        }
    }
    return true;
}

QList<QByteArray> OutgoingMessageEncoder::quotedPrintable(const QByteArray &line)
{
    static const char hex[] = "0123456789ABCDEF";
    // Encode each byte on its own first, then cut the result into pieces
    // without splitting an "=XX" triplet.
    QList<QByteArray> tokens;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar c = uchar(line.at(i));
        const bool last = i == line.size() - 1;
        // "=" and unprintable bytes become "=XX"; a blank or tab is kept literal except as the
        // last byte. Example: "a=b " gives a, =3D, b, =20.
        const bool literal =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        if (literal) {
            tokens.append(QByteArray(1, char(c)));
        } else {
            QByteArray token("=");
            token += hex[c >> 4];
            token += hex[c & 0xF];
            tokens.append(token);
        }
    }
    QList<QByteArray> pieces;
    QByteArray current;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QByteArray &token = tokens.at(i);
        // The last piece needs no room for the soft break.
        const bool lastToken = i == tokens.size() - 1;
        const qsizetype room = lastToken ? QuotedPrintableWidth : QuotedPrintableWidth - 1;
        // Example: 80 plain characters give a piece of 75 plus "=" (76 in all) and a piece of 5.
        // 76 characters fit in one piece, because the last token may use the full width. A triplet
        // that would cross the limit moves whole to the next piece.
        if (current.size() + token.size() > room) {
            pieces.append(current + '=');
            current.clear();
        }
        current += token;
    }
    // Always appended, so an empty line yields one empty piece and is still written as an empty
    // line.
    pieces.append(current);
    return pieces;
}

QByteArray OutgoingMessageEncoder::encode(const MailMessage &message, const QDateTime &now)
{
    // All files are read before the header is built, so an unreadable file throws before any
    // output exists.
    QList<Attachment> attachments;
    for (const MessagePart &part : message.parts) {
        if (part.kind == MessagePart::Kind::Attachment)
            attachments.append(readAttachment(part.filePath));
    }

    const bool ascii = isAscii(message.body);
    // Any part makes the message multipart, but only attachment parts are written after the text
    // part.
    const bool multipart = !message.parts.isEmpty();
    MailMessage model = message;
    model.rawHeaderLines = withoutBcc(message.rawHeaderLines);
    if (!ascii && !multipart) {
        model.contentType = QStringLiteral("text/plain");
        model.charset = Utf8;
        model.contentTransferEncoding = QuotedPrintableName;
        // Without parts the generator writes no MIME-Version, and without it
        // the charset would not count (RFC 2045 4).
        model.extraHeaderLines.prepend(QStringLiteral("MIME-Version: 1.0"));
    }

    Writer out;
    for (const QString &line : HeaderBlockGenerator::generate(model, now))
        out.line(line);
    out.line("");

    if (!multipart) {
        writeBody(out, message.body, ascii);
        return out.take();
    }

    const QString boundary = QStringLiteral("--") + HeaderBlockGenerator::Boundary;
    out.line("This is a multi-part message in MIME format");
    out.line("");
    out.line(boundary);
    if (ascii) {
        out.line("Content-Type: text/plain");
        out.line("Content-Transfer-Encoding: 7bit");
    } else {
        // A CR LF in withCharset()'s text becomes "\n", which the Writer splits into lines, so no
        // bare CR reaches the output.
        out.line(QStringLiteral("Content-Type: ") +
                 HeaderBlockGenerator::withCharset(QStringLiteral("text/plain"), Utf8)
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        out.line(QStringLiteral("Content-Transfer-Encoding: ") + QuotedPrintableName);
    }
    out.line("");
    writeBody(out, message.body, ascii);
    for (const Attachment &attachment : attachments) {
        const QString name = fileNameParameter(attachment.fileName);
        out.line("");
        out.line(boundary);
        out.line("Content-Type: application/octet-stream;");
        out.line(QStringLiteral("        name=") + name);
        out.line("Content-Transfer-Encoding: base64");
        out.line("Content-Disposition: attachment;");
        out.line(QStringLiteral("        filename=") + name);
        out.line("");
        const QByteArray encoded = attachment.bytes.toBase64();
        // Example: 100 bytes give 136 base64 characters, written as a line of 76 and a line of 60;
        // an empty file writes no lines.
        for (qsizetype at = 0; at < encoded.size(); at += Base64Width)
            out.line(encoded.mid(at, Base64Width));
        out.line("");
    }
    out.line(boundary + QStringLiteral("--"));
    return out.take();
}

} // namespace bf
