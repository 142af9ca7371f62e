#pragma once

#include <QString>

#include <optional>

namespace bf
{

class Dialogs;
class Settings;

// The line the password prompt shows when it asks for the password of an
// account that keeps none.
inline QString connectionPasswordPromptText()
{
    return QStringLiteral("Please enter the account password.");
}

// The password to log in with for one connection of account n. When the
// account keeps no password (PW blank), the user is asked through the password
// prompt; what is typed is used as typed for this one connection and never
// stored. Returns std::nullopt when the user cancels the prompt: the caller
// then abandons its connection. A stored password that cannot be unscrambled
// throws bf::Error naming the account.
std::optional<QString> obtainConnectionPassword(Settings &settings, int n, Dialogs &dialogs);

} // namespace bf
