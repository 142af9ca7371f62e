#include "MailboxNames.h"

namespace bf {

QString mailboxTableName(const QString &mailbox)
{
    QString base = mailbox;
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
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && name.at(end - 1).unicode() <= 0x20)
        --end;
    return name.mid(start, end - start);
}

} // namespace bf
