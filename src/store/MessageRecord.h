#pragma once

#include <QString>
#include <QStringList>

namespace bf {

class TDataForm;

// Texts and rules derived from a stored message row.
namespace MessageRecord {

enum Status { Unread = 0, Read = 1, Replied = 2, Forwarded = 3 };

// "Unread", "Read", "Read(r)", "Read(f)"; empty for any other value.
QString statusCaption(int status);

// Characters of the header block plus the body: "n b" up to 1024, else "n/1024 kb".
QString sizeText(qsizetype characters);
QString sizeText(const QString &hdrs, const QString &msg);

// "no", or "yes " and the number of entries of an attachment list.
QString attachmentText(bool hasAttc, const QString &attcs);
// The entries of an attachment list: the lines of ATTCS, ended by CR LF, LF or
// CR alike; a trailing line end adds none.
QStringList attachmentEntries(const QString &attcs);
// The attachment list of one message (empty when it has none).
QString attachmentList(TDataForm &data, const QString &mailbox, qint64 id);

// The body that stands for an HTML text saved as a file.
QString htmlMarker(const QString &fileName);
// The file name in a marker body: after the first "*" up to the next "*"
// (or to the end when no second "*" follows).
QString storedHtmlFileName(const QString &body);
// True when the body holds the marker.
bool hasHtmlMarker(const QString &body);
// True when the lower-cased body holds "<head>", "<br>", "</blockquote>" or "<html>".
bool looksLikeHtml(const QString &body);
// looksLikeHtml, or the body holds the marker (used before printing).
bool isHtmlBody(const QString &body);

// An attachment entry as a path: a full path when it is absolute or holds
// ":", otherwise the file of that name in the attachments folder.
QString attachmentPath(const QString &attachmentsFolder, const QString &entry);

} // namespace MessageRecord
} // namespace bf
