/*
 * Reads an account's port text as a number, falling back to the protocol's usual port.
 */
#include "IncomingServer.h"

namespace bf
{

quint16 IncomingServer::portFrom(const QString &text, bool isPop)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    if (ok && port > 0 && port <= 65535)
        return quint16(port);
    return isPop ? 110 : 143;
}

} // namespace bf
