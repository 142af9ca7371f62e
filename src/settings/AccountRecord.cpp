/*
 * Derives two values from an account's stored texts: the incoming port as an int, with a protocol
 * default, and its choice label.
 */
#include "AccountRecord.h"

namespace bf
{

int AccountRecord::incomingPortNumber() const
{
    bool ok = false;
    const int port = incomingPort.trimmed().toInt(&ok, 10);
    if (ok)
        return port;
    return isPop ? 110 : 143;
}

QString AccountRecord::label() const
{
    if (realName.trimmed().isEmpty())
        return email;
    return realName + QStringLiteral(" <") + email + QLatin1Char('>');
}

} // namespace bf
