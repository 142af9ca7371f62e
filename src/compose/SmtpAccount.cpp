/*
 * Reads one account's outgoing server values into an SmtpAccount and turns a port text into a port
 * number.
 */
#include "SmtpAccount.h"

#include "settings/AccountList.h"

namespace bf
{

SmtpAccount SmtpAccount::read(Settings &settings, int n)
{
    SmtpAccount account;
    AccountList accounts(settings);
    if (accounts.count() <= 0)
        return account;
    const AccountRecord record = accounts.read(n);
    // A blank outgoing server falls back to the incoming one; both are trimmed.
    account.host = record.outgoingServer.trimmed().isEmpty() ? record.incomingServer.trimmed()
                                                             : record.outgoingServer.trimmed();
    account.port = portFrom(record.outgoingPort);
    account.useTls = record.isSsl;
    account.userName = record.userName;
    account.storedPassword = record.password;
    return account;
}

quint16 SmtpAccount::portFrom(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Example: " 587" trims to 587 and is kept; "70000" and "-1" fall outside the range and give
    // 25.
    return ok && port > 0 && port <= 65535 ? quint16(port) : quint16(25);
}

} // namespace bf
