/*
 * Builds a mailbox's table name by cutting off its extension and appending "MBX", and trims typed
 * names through trimControls.
 */
#include "MailboxNames.h"

#include "common/TextTrim.h"

namespace bf
{

QString mailboxTableName(const QString &mailbox)
{
    QString base = mailbox;
    // The scan runs from the end, so only the last "." counts, and a "\" or ":" reached first
    // keeps the whole name.
    for (qsizetype i = mailbox.size() - 1; i >= 0; --i) {
        const QChar c = mailbox.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(':'))
            break;
        if (c == QLatin1Char('.')) {
            base = mailbox.left(i);
            break;
        }
    }
    return base + QStringLiteral("MBX");
}

QString trimmedName(const QString &name)
{
    return trimControls(name);
}

} // namespace bf
