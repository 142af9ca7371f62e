/*
 * Takes one connection's password from a prompt when the account's PW is blank or whitespace, and
 * otherwise from AccountList's stored password.
 */
#include "ConnectionPassword.h"

#include "common/Dialogs.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"

namespace bf
{

std::optional<QString> obtainConnectionPassword(Settings &settings, int n, Dialogs &dialogs)
{
    AccountList accounts(settings);
    if (accounts.read(n).password.trimmed().isEmpty())
        return dialogs.enterPassword(connectionPasswordPromptText());
    return accounts.storedPassword(n);
}

} // namespace bf
