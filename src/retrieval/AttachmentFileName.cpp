/*
 * Turns the file names that attachments carry into names for saving. clean() keeps only the last
 * path part, replaces control, format and some punctuation characters with "_", trims spaces and
 * dots, and cuts the name to MaxBytes of UTF-8 while keeping its extension. sanitize() tries the
 * fallback name next and then "attachment". uniqueFileName() puts a growing number before the
 * extension until lstat finds nothing at that path, and fallbackFor() builds a name from a MIME
 * type.
 */
#include "AttachmentFileName.h"

#include <QFile>
#include <QHash>

#include <sys/stat.h>

namespace bf::AttachmentFileName
{

namespace
{

bool isUnsafe(QChar c)
{
    const char16_t u = c.unicode();
    // Covers C0 controls, DEL and C1 controls.
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
        return true;
    if (c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph)
        return true;
    switch (u) {
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

bool isTrimmed(QChar c)
{
    return c.isSpace() || c == QLatin1Char('.');
}

// Cuts text to at most maxBytes of UTF-8, never inside a character.
QString cutToBytes(const QString &text, int maxBytes)
{
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // A surrogate pair is measured and copied as one character, so a 4-byte emoji is either
        // kept whole or dropped; a lone surrogate counts alone.
        const QString ch = pair ? text.mid(i, 2) : text.mid(i, 1);
        const int n = int(ch.toUtf8().size());
        if (bytes + n > maxBytes)
            break;
        out += ch;
        bytes += n;
        if (pair)
            ++i;
    }
    return out;
}

QString clean(const QString &name)
{
    QString s = name;
    // Splits on both kinds of slash: "a\\b/c.txt" keeps "c.txt". A result of -1 means neither
    // occurs.
    const qsizetype slash =
        std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        s = s.mid(slash + 1);
    for (QChar &c : s)
        if (isUnsafe(c))
            c = QLatin1Char('_');
    qsizetype from = 0, to = s.size();
    while (from < to && isTrimmed(s.at(from)))
        ++from;
    while (to > from && isTrimmed(s.at(to - 1)))
        --to;
    // Leading dots are kept when something else follows them (".profile" is a
    // name), but a name of dots alone is no name.
    qsizetype dots = from;
    // Example: " .x" trims to "x" (from 2), the dot at 1 is given back, and the result is ".x".
    // For "...", from equals to, so it stays empty.
    while (dots > 0 && s.at(dots - 1) == QLatin1Char('.'))
        --dots;
    if (dots < from && from < to)
        from = dots;
    s = s.mid(from, to - from);
    // The extension survives unless it exceeds 24 bytes. The base is cut to the bytes left over
    // and then trimmed, so the result is never longer than MaxBytes.
    if (s.toUtf8().size() > MaxBytes) {
        QString ext = extension(s);
        if (ext.toUtf8().size() > 24)
            ext.clear();
        const QString base = ext.isEmpty() ? s : s.left(s.size() - ext.size());
        s = cutToBytes(base, MaxBytes - int(ext.toUtf8().size())).trimmed() + ext;
    }
    return s;
}

} // namespace

QString sanitize(const QString &name, const QString &fallback)
{
    // Each name is cleaned on its own, so a fallback that cleans to nothing also ends in
    // "attachment".
    QString s = clean(name);
    if (s.isEmpty())
        s = clean(fallback);
    if (s.isEmpty())
        s = QStringLiteral("attachment");
    return s;
}

QString extension(const QString &path)
{
    // Scans back to the last dot but stops at "/", "\\" or ":". So "a.tar.gz" gives ".gz",
    // "dir.d/file" gives "", and ".profile" gives ".profile".
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('.'))
            return path.mid(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            break;
    }
    return QString();
}

bool isTaken(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symlink still counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString uniqueFileName(const QString &path, int *next)
{
    const QString ext = extension(path);
    const QString base = path.left(path.size() - ext.size());
    // The given path itself is never returned. For "/d/a.txt" it tries "/d/a1.txt", "/d/a2.txt"
    // and so on; next, when given, is where to start and is set one past the number used.
    for (int i = next && *next > 0 ? *next : 1;; ++i) {
        const QString candidate = base + QString::number(i) + ext;
        if (!isTaken(candidate)) {
            if (next)
                *next = i + 1;
            return candidate;
        }
    }
}

QString fallbackFor(const QString &contentType)
{
    static const QHash<QString, QString> extensions = {
        {QStringLiteral("text/plain"), QStringLiteral(".txt")},
        {QStringLiteral("text/html"), QStringLiteral(".html")},
        {QStringLiteral("text/calendar"), QStringLiteral(".ics")},
        {QStringLiteral("text/csv"), QStringLiteral(".csv")},
        {QStringLiteral("text/xml"), QStringLiteral(".xml")},
        {QStringLiteral("message/rfc822"), QStringLiteral(".eml")},
        {QStringLiteral("message/delivery-status"), QStringLiteral(".txt")},
        {QStringLiteral("message/disposition-notification"), QStringLiteral(".txt")},
        {QStringLiteral("application/pdf"), QStringLiteral(".pdf")},
        {QStringLiteral("application/zip"), QStringLiteral(".zip")},
        {QStringLiteral("application/pgp-signature"), QStringLiteral(".asc")},
        {QStringLiteral("application/pgp-encrypted"), QStringLiteral(".asc")},
        {QStringLiteral("application/pkcs7-signature"), QStringLiteral(".p7s")},
        {QStringLiteral("application/x-pkcs7-signature"), QStringLiteral(".p7s")},
        {QStringLiteral("application/msword"), QStringLiteral(".doc")},
        {QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpg")},
        {QStringLiteral("image/gif"), QStringLiteral(".gif")},
        {QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")},
        {QStringLiteral("video/mp4"), QStringLiteral(".mp4")},
    };
    // Only lowercased, so parameters stay on: "text/plain; charset=utf-8" misses the table but
    // starts with "text/" and gets ".txt". "IMAGE/PNG" gives "attachment.png", and
    // "application/x-foo" gives "attachment.dat".
    const QString type = contentType.toLower();
    const QString fallback =
        type.startsWith(QLatin1String("text/")) ? QStringLiteral(".txt") : QStringLiteral(".dat");
    return QStringLiteral("attachment") + extensions.value(type, fallback);
}

} // namespace bf::AttachmentFileName
