// bfmail-tool send DIR ACCOUNT ...: sends one message through an account's
// SMTP server, built as the composer's "Send now" builds it. Nothing is stored.
#include "common/Error.h"
#include "protocols/OutgoingMessageEncoder.h"
#include "protocols/SmtpClient.h"
#include "protocols/SocketConnection.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "store/AddressListParser.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace
{

struct Options {
    QString dir;
    int account = 0;
    QString to;
    QString subject;
    QString cc;
    QString bcc;
    QStringList attachments;
};

// DIR ACCOUNT, then --to, --subject, --cc, --bcc (each once, with a value)
// and --attach (any number of times). Returns false on a malformed line.
bool parseOptions(const QStringList &args, Options &options)
{
    if (args.size() < 2)
        return false;
    options.dir = args.at(0);
    bool isNumber = false;
    options.account = args.at(1).toInt(&isNumber);
    if (!isNumber)
        return false;
    bool haveTo = false;
    bool haveSubject = false;
    for (qsizetype i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return false;
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == QLatin1String("--to")) {
            options.to = value;
            haveTo = true;
        } else if (name == QLatin1String("--subject")) {
            options.subject = value;
            haveSubject = true;
        } else if (name == QLatin1String("--cc")) {
            options.cc = value;
        } else if (name == QLatin1String("--bcc")) {
            options.bcc = value;
        } else if (name == QLatin1String("--attach")) {
            options.attachments.append(value);
        } else {
            return false;
        }
    }
    return haveTo && haveSubject;
}

// The editor's lines: the text split at CR LF, LF or CR; a final line break
// ends the last line rather than starting an empty one.
QStringList bodyLines(const QByteArray &input)
{
    QString text = QString::fromUtf8(input);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

QByteArray readStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw bf::Error(QStringLiteral("Cannot read the message text from standard input."));
    return in.readAll();
}

// The outgoing port: a whole number, else 25.
quint16 outgoingPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : quint16(25);
}

int send(const QStringList &args)
{
    Options options;
    if (!parseOptions(args, options))
        return bf::tool::usageError(QStringLiteral("send"));

    const QString iniPath = QDir(options.dir).filePath(QStringLiteral("MailClient.ini"));
    if (!QFileInfo::exists(iniPath))
        throw bf::Error(QStringLiteral("There is no settings file \"%1\".").arg(iniPath));
    bf::Settings settings(iniPath);
    bf::AccountList accounts(settings);
    if (options.account < 1 || options.account > accounts.count())
        throw bf::Error(QStringLiteral("There is no account %1.").arg(options.account));
    const bf::AccountRecord account = accounts.read(options.account);

    if (options.to.trimmed().isEmpty() || options.subject.trimmed().isEmpty())
        throw bf::Error(QStringLiteral("The From, To and Subject fields has to be filled in!"));

    bf::MailMessage message;
    message.from = bf::AddressItem::fromSenderText(account.label());
    message.subject = options.subject;
    message.to = bf::AddressListParser::parse(options.to);
    message.cc = bf::AddressListParser::parse(options.cc);
    message.bcc = bf::AddressListParser::parse(options.bcc);
    if (!options.attachments.isEmpty()) {
        message.parts.append(bf::MessagePart::textPart());
        for (const QString &file : options.attachments)
            message.parts.append(bf::MessagePart::attachment(QFileInfo(file).absoluteFilePath()));
    }
    message.body = bodyLines(readStandardInput());
    // A wrong path is reported before any connection is made.
    bf::OutgoingMessageEncoder::checkAttachments(message);

    if (account.password.trimmed().isEmpty())
        throw bf::Error(QStringLiteral("Account %1 keeps no password, and bfmail-tool cannot ask "
                                       "for one.")
                            .arg(options.account));
    const QString password = accounts.storedPassword(options.account);

    bf::SocketConnection connection;
    bf::SmtpClient smtp(connection);
    smtp.setHost(account.outgoingServer.trimmed().isEmpty() ? account.incomingServer.trimmed()
                                                            : account.outgoingServer.trimmed());
    smtp.setPort(outgoingPort(account.outgoingPort));
    smtp.setUseTls(account.isSsl);
    smtp.setUserName(account.userName);
    smtp.setPassword(password);
    smtp.connectToServer();
    try {
        smtp.send(message);
    } catch (...) {
        smtp.disconnectFromServer();
        throw;
    }
    smtp.disconnectFromServer();
    return 0;
}

} // namespace

BF_TOOL_COMMAND("send",
                "DIR ACCOUNT --to LIST --subject TEXT [--cc LIST] [--bcc LIST] [--attach FILE]... "
                "(body on standard input)",
                send);
