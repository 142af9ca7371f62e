// bfmail-tool account DIR list|add|set|delete: the accounts of the settings
// file, changed by the rules of the Accounts page (numbering without gaps,
// scrambled passwords, the servers filled in from the address, the default
// ports of the server type, the port check and its refusal text).
#include "common/Error.h"
#include "settings/AccountList.h"
#include "settings/AccountRules.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>

using namespace bf;

namespace
{

// All four verbs share one option set. list and delete accept the options and ignore them.
void addOptions(tool::CommandLine &line)
{
    const QString text = QStringLiteral("TEXT");
    line.addOption(QStringLiteral("email"), text, QStringLiteral("The e-mail address."));
    line.addOption(QStringLiteral("name"), text, QStringLiteral("The display name."));
    line.addOption(QStringLiteral("user"), text, QStringLiteral("The user name."));
    line.addOption(QStringLiteral("password"), text,
                   QStringLiteral("The password (stored scrambled; empty: ask at every "
                                  "connection)."));
    line.addOption(QStringLiteral("incoming-server"), QStringLiteral("HOST"),
                   QStringLiteral("The POP3 or IMAP4 server."));
    line.addOption(QStringLiteral("outgoing-server"), QStringLiteral("HOST"),
                   QStringLiteral("The SMTP server."));
    line.addOption(QStringLiteral("incoming-port"), QStringLiteral("PORT"),
                   QStringLiteral("The incoming port (default by server type)."));
    line.addOption(QStringLiteral("outgoing-port"), QStringLiteral("PORT"),
                   QStringLiteral("The outgoing port (default by server type)."));
    line.addFlag(QStringLiteral("imap"), QStringLiteral("An IMAP4 account (POP3 without it)."));
    line.addFlag(QStringLiteral("pop"), QStringLiteral("A POP3 account (set only)."));
    line.addFlag(QStringLiteral("ssl"), QStringLiteral("Connects with SSL."));
    line.addFlag(QStringLiteral("no-ssl"), QStringLiteral("Connects without SSL (set only)."));
}

// Applies the options given to `a`. `adding` starts from an empty account.
void apply(const tool::CommandLine &line, AccountRecord &a, bool adding)
{
    // Contradicting flags are refused before anything in `a` changes.
    if (line.isSet(QStringLiteral("imap")) && line.isSet(QStringLiteral("pop")))
        throw Error(QStringLiteral("--imap and --pop exclude each other."));
    if (line.isSet(QStringLiteral("ssl")) && line.isSet(QStringLiteral("no-ssl")))
        throw Error(QStringLiteral("--ssl and --no-ssl exclude each other."));
    // The old type is kept so the ports are reset only on a real change: --imap on an account that
    // is already IMAP keeps its custom ports.
    const bool wasPop = a.isPop;
    if (line.isSet(QStringLiteral("imap")))
        a.isPop = false;
    if (line.isSet(QStringLiteral("pop")))
        a.isPop = true;
    if (line.isSet(QStringLiteral("ssl")))
        a.isSsl = true;
    if (line.isSet(QStringLiteral("no-ssl")))
        a.isSsl = false;
    // Choosing a server type sets both ports to its defaults, as on the page.
    if (adding || wasPop != a.isPop) {
        a.incomingPort = AccountRules::defaultPort(AccountRules::Port::Incoming, a.isPop);
        a.outgoingPort = AccountRules::defaultPort(AccountRules::Port::Outgoing, a.isPop);
    }
    // Copies an option's value only when the option is given; a given empty value clears the
    // field.
    auto text = [&](const char *option, QString &field) {
        const QString name = QString::fromLatin1(option);
        if (line.isSet(name))
            field = line.value(name);
    };
    text("name", a.realName);
    text("email", a.email);
    text("user", a.userName);
    text("incoming-server", a.incomingServer);
    text("outgoing-server", a.outgoingServer);
    // The fill-in runs after the text options, so it sees the new address and any given user or
    // servers. Its ports always replace the current ones, and the explicit port options below can
    // override them again.
    if (line.isSet(QStringLiteral("email"))) {
        // The fill-in made when the focus leaves the address field; what the
        // command line gives explicitly stays as given.
        AccountRules::Fields f{a.email,        a.userName,     a.incomingServer, a.outgoingServer,
                               a.incomingPort, a.outgoingPort, a.isSsl};
        const AccountRules::Fields out = AccountRules::fillIn(f);
        if (!line.isSet(QStringLiteral("user")))
            a.userName = out.userName;
        if (!line.isSet(QStringLiteral("incoming-server")))
            a.incomingServer = out.incomingServer;
        if (!line.isSet(QStringLiteral("outgoing-server")))
            a.outgoingServer = out.outgoingServer;
        a.incomingPort = out.incomingPort;
        a.outgoingPort = out.outgoingPort;
        // The fill-in's SSL choice applies only when neither --ssl nor --no-ssl was given.
        if (!line.isSet(QStringLiteral("ssl")) && !line.isSet(QStringLiteral("no-ssl")))
            a.isSsl = out.useSsl;
    }
    const struct {
        const char *option;
        AccountRules::Port port;
        QString *field;
    } ports[] = {{"incoming-port", AccountRules::Port::Incoming, &a.incomingPort},
                 {"outgoing-port", AccountRules::Port::Outgoing, &a.outgoingPort}};
    // Each given port is checked by portRefusal before it is stored. The first refusal throws, and
    // since the caller writes only after apply returns, nothing is saved.
    for (const auto &p : ports) {
        const QString name = QString::fromLatin1(p.option);
        if (!line.isSet(name))
            continue;
        if (const std::optional<QString> refusal =
                AccountRules::portRefusal(p.port, line.value(name)))
            throw Error(*refusal);
        *p.field = line.value(name);
    }
    // Spaces around the password are trimmed before scrambling. A given empty value is still
    // scrambled and stored.
    if (line.isSet(QStringLiteral("password")))
        a.password = scramblePassword(line.value(QStringLiteral("password")).trimmed());
}

// Parses a 1-based account number. Text that is not a number, zero or a number past the count
// throws; "4" with three accounts gives "numbered 1 to 3".
int accountNumber(const QString &text, const AccountList &accounts)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > accounts.count())
        throw Error(QStringLiteral("There is no account \"%1\"; the accounts are numbered 1 to %2.")
                        .arg(text)
                        .arg(accounts.count()));
    return n;
}

int accountCommand(const QStringList &args)
{
    tool::CommandLine line(
        QStringLiteral("account"),
        QStringLiteral(
            "Manages the accounts of the program folder DIR. \"list\" prints one line "
            "per account: its number, the address, the server type and the user name, "
            "separated by tabs; \"add\" appends an account; \"set N\" changes account N; "
            "\"delete N\" deletes account N (the later ones move down by one)."));
    addOptions(line);
    // At least two positional arguments (DIR and the verb) and at most three (with the number).
    if (const std::optional<int> rc = line.parse(args, 2, 3))
        return *rc;
    const QStringList pos = line.positional();
    const QString folder = pos.at(0);
    const QString verb = pos.at(1);
    // Only the folder's existence is checked before the settings path inside it is built.
    if (!QFileInfo(folder).isDir())
        throw Error(QStringLiteral("There is no folder \"%1\".").arg(folder));
    const bool numbered = verb == QLatin1String("set") || verb == QLatin1String("delete");
    // set and delete need the third argument, and every other verb must not have it. "list 2" is
    // too many arguments, "delete" alone asks for the number, and an unknown verb with two
    // arguments reaches the error at the end.
    if (numbered != (pos.size() == 3))
        return line.usageError(numbered ? QStringLiteral("%1 needs the account number.").arg(verb)
                                        : QStringLiteral("too many arguments"));
    Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));
    AccountList accounts(settings);

    if (verb == QLatin1String("list")) {
        QString out;
        for (int n = 1; n <= accounts.count(); ++n) {
            const AccountRecord a = accounts.read(n);
            out += QString::number(n) + QLatin1Char('\t') + a.email + QLatin1Char('\t') +
                   a.serverTypeText() + QLatin1Char('\t') + a.userName + QLatin1Char('\n');
        }
        tool::writeOut(out);
        return 0;
    }
    if (verb == QLatin1String("add")) {
        // The address is checked before anything else; a missing --email is passed on as an empty
        // string.
        const QString refusal = AccountRules::addressRefusal(line.value(QStringLiteral("email")));
        if (!refusal.isEmpty())
            throw Error(refusal);
        AccountRecord a;
        apply(line, a, true);
        // Prints the number that accounts.add gave the new account.
        tool::writeOut(QString::number(accounts.add(a)) + QLatin1Char('\n'));
        return 0;
    }
    if (verb == QLatin1String("set")) {
        const int n = accountNumber(pos.at(2), accounts);
        // set starts from the record readForEditor returns, so options that are not given keep
        // those values.
        AccountRecord a = accounts.readForEditor(n);
        // The address is checked only when a new one is given.
        if (line.isSet(QStringLiteral("email"))) {
            const QString refusal =
                AccountRules::addressRefusal(line.value(QStringLiteral("email")));
            if (!refusal.isEmpty())
                throw Error(refusal);
        }
        apply(line, a, false);
        accounts.write(n, a);
        return 0;
    }
    if (verb == QLatin1String("delete")) {
        // The number is checked against the current count before the removal.
        accounts.remove(accountNumber(pos.at(2), accounts));
        return 0;
    }
    return line.usageError(QStringLiteral("unknown action \"%1\"").arg(verb));
}

} // namespace

// Registers during static initialisation, before main looks the command up. The usage text is what
// usageError and --help print after the command name.
BF_TOOL_COMMAND("account", "DIR list|add|set N|delete N [options]", accountCommand);
