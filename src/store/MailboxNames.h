#pragma once

#include <QString>
#include <QStringList>

namespace bf {

// Names of the five standard mailboxes, in the order the program shows them.
inline QStringList standardMailboxes()
{
    return {QStringLiteral("In"), QStringLiteral("Draft"), QStringLiteral("Trash"),
            QStringLiteral("Sent"), QStringLiteral("Queued")};
}

// The table that holds a mailbox: the name without its extension, followed by
// "MBX". The extension runs from the last "." to the end, provided no "\" or
// ":" follows that "." (a "/" is an ordinary character of a mailbox name);
// "Work.old" gives "WorkMBX", "In" gives "InMBX".
QString mailboxTableName(const QString &mailbox);

// Trims blanks and control characters from both ends, as a mailbox name typed
// by the user is tested.
QString trimmedName(const QString &name);

} // namespace bf
