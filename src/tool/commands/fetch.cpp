// bfmail-tool fetch DIR ACCOUNT: checks the mail of one account without windows.
#include "common/Error.h"
#include "protocols/SettingsCertificateMemory.h"
#include "protocols/SocketConnection.h"
#include "retrieval/IncomingServer.h"
#include "retrieval/RetrievalRun.h"
#include "retrieval/ServerMailSource.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"
#include "tool/ConsoleDialogs.h"
#include "tool/ToolCommand.h"

#include <QDir>

#include <cstdio>

namespace
{

using namespace bf;

void printLine(const QString &line)
{
    tool::writeOut(line + QLatin1Char('\n'));
    std::fflush(stdout);
}

// The same run as the check-mail dialog, for account number ACCOUNT of the
// program folder DIR: every waiting message is ticked, the transfer rules
// come from MailClient.ini, and the status lines and the closing message are
// printed. The password is the account's stored one: an account that keeps
// none is an error, since nobody is there to type it. A certificate that
// cannot be verified (and was not accepted in the program before) is refused.
// Exit status 0 when everything to download was stored, 1 otherwise.
int fetch(const QStringList &args)
{
    tool::CommandLine line(QStringLiteral("fetch"),
                           QStringLiteral("Checks the mail of account number ACCOUNT of the "
                                          "program folder DIR as the check-mail dialog does, "
                                          "every waiting message ticked."));
    if (const std::optional<int> rc = line.parse(args, 2, 2))
        return *rc;
    const QStringList positional = line.positional();
    const QString folder = positional.at(0);
    Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));
    AccountList accounts(settings);
    bool ok = false;
    const int n = positional.at(1).toInt(&ok);
    if ((!ok || n < 1 || n > accounts.count()) && !settings.problem().isEmpty())
        throw Error(settings.problem());
    if (!ok || n < 1 || n > accounts.count())
        throw Error(QStringLiteral("There is no account \"%1\" (the settings file has %2).")
                        .arg(positional.at(1))
                        .arg(accounts.count()));
    const AccountRecord account = accounts.read(n);
    const QString password = accounts.storedPassword(n);
    if (password.trimmed().isEmpty())
        throw Error(
            QStringLiteral("Account %1 keeps no password; bfmail-tool does not ask for one.")
                .arg(n));

    TDataForm data(folder);
    tool::ConsoleDialogs dialogs;
    SettingsCertificateMemory certificates(settings);
    SocketConnection connection(&dialogs, &certificates);
    connection.setStatusHandler(printLine);
    const IncomingServer server{account.isPop,
                                account.incomingServer,
                                IncomingServer::portFrom(account.incomingPort, account.isPop),
                                account.isSsl,
                                account.userName,
                                password};
    const std::unique_ptr<MailSource> source = makeMailSource(connection, server);
    RetrievalRun run(*source, data, settings, dialogs, {printLine, {}, {}});
    try {
        switch (run.listHeaders()) {
        case RetrievalRun::Listing::Listed:
            break;
        case RetrievalRun::Listing::NoMessages:
            run.close();
            return 0;
        default:
            run.close();
            return 1;
        }
        const RetrievalRun::Outcome outcome = run.getAndDelete();
        return outcome.connectionLost || outcome.failed > 0 ? 1 : 0;
    } catch (const Error &) {
        run.close();
        throw;
    }
}

} // namespace

BF_TOOL_COMMAND("fetch", "DIR ACCOUNT", fetch);
