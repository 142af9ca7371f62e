/*
 * Parses POP3 status lines and the numbers in STAT and LIST replies. The status word is the text
 * before the first blank, compared in upper case.
 */
#include "Pop3Reply.h"

#include "common/Error.h"

namespace bf
{

Pop3Reply Pop3Reply::parse(const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    const QByteArray status = (blank < 0 ? line : line.left(blank)).toUpper();
    Pop3Reply reply;
    if (status == "+OK")
        reply.ok = true;
    else if (status != "-ERR")
        throw Error(QStringLiteral("Unrecognized POP3 Response Header:\n\"%1\"")
                        .arg(QString::fromUtf8(line)));
    if (blank >= 0)
        reply.text = line.mid(blank + 1);
    return reply;
}

QString Pop3Reply::errorText() const
{
    return text.isEmpty() ? QStringLiteral("-ERR") : QString::fromUtf8(text);
}

int Pop3Reply::parseCount(const QByteArray &text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype blank = text.indexOf(' ');
    bool ok = false;
    // Example: "2 320" gives 2; "2" has no blank, leaves ok false and throws.
    const int count = blank < 0 ? 0 : text.left(blank).toInt(&ok);
    if (!ok || count < 0)
        throw Error(QStringLiteral("The message count \"%1\" is not a valid number.")
                        .arg(QString::fromUtf8(text)));
    return count;
}

qint64 Pop3Reply::parseSize(const QByteArray &text)
{
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0)
        return -1;
    bool ok = false;
    // Example: "1 120" gives 120; "1" or "1 x" gives -1.
    const qint64 size = text.mid(blank + 1).toLongLong(&ok);
    return ok ? size : -1;
}

} // namespace bf
