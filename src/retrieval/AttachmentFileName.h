#pragma once

#include <QString>

namespace bf::AttachmentFileName
{

// The longest file name we write, in UTF-8 bytes. File systems allow 255; the
// rest leaves room for the number that makes a name unique.
constexpr int MaxBytes = 200;

// Makes a file name that came with a message safe to use inside the
// attachments folder. The sender chooses it, so it may try to leave the
// folder ("../../x", "/etc/x", "C:\x"), hide control characters or be very
// long. The result is a plain file name: only the part after the last "/" or
// "\" is kept, control characters and the characters that the program or
// other systems read specially (: * ? " < > |) become "_", blanks and dots
// at either end are trimmed, and a name longer than MaxBytes is shortened,
// keeping its extension. A name that comes out empty, "." or ".." gives
// `fallback` (itself made safe the same way, or "attachment" as a last
// resort). Never fails.
QString sanitize(const QString &name, const QString &fallback = QString());

// The extension of a file name or path: from the last "." to the end, dot
// included, provided no "/", "\" or ":" follows it; empty otherwise.
QString extension(const QString &path);

// True when the folder holds an entry of that name: a file, a folder, or a
// symbolic link, also one that points nowhere.
bool isTaken(const QString &path);

// The first of base + 1 + ext, base + 2 + ext, ... that is not taken, where
// ext is the path's extension and base the path without it: "report.pdf"
// gives "report1.pdf". The count goes on past 1000 rather than giving a name
// that exists, whose file would be overwritten. When `next` is given the
// search starts there, and it is set to the number after the one taken, so
// that a run of many names does not test every taken one again.
QString uniqueFileName(const QString &path, int *next = nullptr);

// A made-up file name for an attachment without one: "attachment" followed
// by the usual extension of its content type (".dat" for an unknown type).
QString fallbackFor(const QString &contentType);

} // namespace bf::AttachmentFileName
