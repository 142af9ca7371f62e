#pragma once

#include "common/ui/ExecHook.h"

class QWidget;

namespace bf
{

class CheckMailHost;
class Dialogs;
class Settings;
class TDataForm;

// Choosing an account under "Check mail": reads the account, obtains the
// connection password (asking for it when the account keeps none), sets up
// the connection (the account's port or the default of its type, TLS from
// the first byte when IsSSL) and shows the check-mail dialog modally. A
// cancelled password prompt ends the command; so does any error while
// setting up, without a message.
// exec shows the dialog (tests answer it without an event loop).
void startCheckMail(int account, TDataForm &data, Settings &settings, Dialogs &dialogs,
                    CheckMailHost &host, QWidget *parent, const ExecHook &exec = {});

} // namespace bf
