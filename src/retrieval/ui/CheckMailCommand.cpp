/*
 * Turns an account number into a modal check-mail dialog. It checks the number against the account
 * list, reads the record, obtains the password and builds the server description, then creates the
 * certificate memory, socket connection and mail source that the dialog uses. The connection and
 * certificate memory live on this function's stack, so they last as long as the dialog and end
 * with it.
 */
#include "CheckMailCommand.h"

#include "common/Error.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"
#include "retrieval/IncomingServer.h"
#include "retrieval/ServerMailSource.h"
#include "retrieval/ui/TCheckMailFrm.h"
#include "settings/AccountList.h"
#include "settings/ConnectionPassword.h"

namespace bf
{

void startCheckMail(int account, TDataForm &data, Settings &settings, Dialogs &dialogs,
                    CheckMailHost &host, QWidget *parent, const ExecHook &exec)
{
    IncomingServer server;
    // Only setup is guarded: an Error from reading the account or the password ends the command
    // quietly, while errors raised later by the dialog are not caught here.
    try {
        // An entry of a menu that outlived its account checks nothing.
        if (account < 1 || account > AccountList(settings).count())
            return;
        const AccountRecord record = AccountList(settings).read(account);
        const std::optional<QString> password =
            obtainConnectionPassword(settings, account, dialogs);
        if (!password)
            return;
        // The password is dereferenced only after the cancelled-prompt check above; portFrom
        // chooses the port from the stored value and the account type.
        server = {record.isPop,
                  record.incomingServer,
                  IncomingServer::portFrom(record.incomingPort, record.isPop),
                  record.isSsl,
                  record.userName,
                  *password};
    } catch (const Error &) {
        return;
    }
    SettingsCertificateMemory certificates(settings);
    SocketConnection connection(&dialogs, &certificates);
    TCheckMailFrm dialog(account, makeMailSource(connection, server), &connection, data, settings,
                         dialogs, host, parent);
    execDialog(exec, dialog);
}

} // namespace bf
