/*
 * Formats a stored message row for display and interprets its texts. It turns the status into a
 * caption, the character count into a size text, and the ATTCS list into an entry count and file
 * paths. It also builds and reads the body marker that stands for an HTML text saved as a file,
 * and recognises HTML bodies. attachmentList is the only function that queries the store.
 */
#include "MessageRecord.h"

#include "common/TextLines.h"
#include "store/TDataForm.h"

#include <QDir>

namespace bf::MessageRecord {

// htmlMarker writes this prefix and hasHtmlMarker looks for it.
static const QString MarkerStart = QStringLiteral("[+++Cannot displ html: *");

QString statusCaption(int status)
{
    switch (status) {
    case Unread: return QStringLiteral("Unread");
    case Read: return QStringLiteral("Read");
    case Replied: return QStringLiteral("Read(r)");
    case Forwarded: return QStringLiteral("Read(f)");
    default: return QString();
    }
}

// Integer division: 1024 gives "1024 b", 1025 and 2047 both give "1 kb".
QString sizeText(qsizetype n)
{
    if (n <= 1024)
        return QString::number(n) + QStringLiteral(" b");
    return QString::number(n / 1024) + QStringLiteral(" kb");
}

// Counts QString characters, not encoded bytes.
QString sizeText(const QString &hdrs, const QString &msg) { return sizeText(hdrs.size() + msg.size()); }

QStringList attachmentEntries(const QString &attcs)
{
    // Lists written by hand or by other tools may end their lines with a lone
    // LF or CR; an entry is never a name with a line break in it.
    return splitLines(attcs);
}

QString attachmentText(bool hasAttc, const QString &attcs)
{
    if (!hasAttc)
        return QStringLiteral("no");
    // A set flag with zero entries still gives "no"; "a.pdf\r\nb.jpg\r\n" gives "yes 2".
    const qsizetype n = attachmentEntries(attcs).size();
    return n == 0 ? QStringLiteral("no") : QStringLiteral("yes ") + QString::number(n);
}

QString attachmentList(TDataForm &data, const QString &mailbox, qint64 id)
{
    // Only the lowest-rowid Attachm row for this message and mailbox is read.
    Statement st(data.database(),
                 QStringLiteral("SELECT ATTCS FROM Attachm WHERE MSGID = ?1 AND MbxID = ?2 ORDER BY rowid LIMIT 1"));
    st.bind(1, QString::number(id)).bind(2, mailbox);
    return st.step() ? st.text(0) : QString();
}

QString htmlMarker(const QString &fileName)
{
    // "a.html" gives the prefix, "a.html", "*+++]" and CR LF. The prefix ends in the first "*", so
    // storedHtmlFileName returns "a.html" again.
    return MarkerStart + fileName + QStringLiteral("*+++]\r\n");
}

QString storedHtmlFileName(const QString &body)
{
    // Looks for the first "*" anywhere in the body, not only inside a marker.
    const qsizetype star = body.indexOf(QLatin1Char('*'));
    if (star < 0)
        return QString();
    const qsizetype end = body.indexOf(QLatin1Char('*'), star + 1);
    return end < 0 ? body.mid(star + 1) : body.mid(star + 1, end - star - 1);
}

bool hasHtmlMarker(const QString &body) { return body.contains(MarkerStart); }

bool looksLikeHtml(const QString &body)
{
    return body.contains(QLatin1String("<head>"), Qt::CaseInsensitive)
           || body.contains(QLatin1String("<br>"), Qt::CaseInsensitive)
           || body.contains(QLatin1String("</blockquote>"), Qt::CaseInsensitive)
           || body.contains(QLatin1String("<html>"), Qt::CaseInsensitive);
}

bool isHtmlBody(const QString &body) { return looksLikeHtml(body) || hasHtmlMarker(body); }

QString attachmentPath(const QString &attachmentsFolder, const QString &entry)
{
    // Any ":" returns the entry unchanged, for example "C:x.txt".
    if (entry.contains(QLatin1Char(':')) || QDir::isAbsolutePath(entry))
        return entry;
    return QDir(attachmentsFolder).filePath(entry);
}

} // namespace bf::MessageRecord
