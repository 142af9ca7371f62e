/*
 * Runs an SMTP session over a LineConnection. connectToServer() reads the 220 greeting and sends
 * EHLO or HELO, collecting the AUTH schemes. send() encodes the message, then sends RSET, AUTH
 * LOGIN if needed, MAIL FROM, one RCPT per recipient, and DATA. m_authenticated and m_authSchemes
 * are reset on connecting and disconnecting.
 */
#include "SmtpClient.h"

#include "common/Error.h"
#include "protocols/OutgoingMessageEncoder.h"

#include <QSysInfo>

namespace bf
{

const QString SmtpClient::MailAgent = QStringLiteral("Brightfern MailClient v.2");

SmtpClient::SmtpClient(LineConnection &connection) : m_connection(connection)
{
}

QByteArray SmtpClient::localHostName() const
{
    // An empty or blank host name falls back to "localhost".
    QString name = m_localHostName.isEmpty() ? QSysInfo::machineHostName() : m_localHostName;
    if (name.trimmed().isEmpty())
        name = QStringLiteral("localhost");
    return name.toUtf8();
}

SmtpReply SmtpClient::readReply()
{
    SmtpReply reply;
    // Multi-line replies are read line by line until the reply reports itself complete.
    while (!reply.isComplete())
        reply.addLine(m_connection.readLine());
    return reply;
}

SmtpReply SmtpClient::command(const QByteArray &line, std::initializer_list<int> accepted)
{
    // An address or name holding a line break would smuggle in a command of
    // its own.
    if (line.contains('\r') || line.contains('\n'))
        throw Error(QStringLiteral("The SMTP command \"%1\" holds a line break.")
                        .arg(QString::fromUtf8(line.simplified())));
    m_connection.writeLine(line);
    SmtpReply reply = readReply();
    // An empty accepted list takes any code, as RSET and EHLO do.
    if (accepted.size() > 0 &&
        std::find(accepted.begin(), accepted.end(), reply.code()) == accepted.end())
        throw Error(reply.text());
    return reply;
}

// Greeting (RFC 5321 3.1), then EHLO (4.1.1.1) with the AUTH keyword of the
// reply (RFC 4954 3), also in the older "AUTH=" form; HELO when EHLO fails.
void SmtpClient::greet()
{
    const SmtpReply greeting = readReply();
    if (greeting.code() != 220)
        throw Error(greeting.text());

    m_authSchemes.clear();
    const SmtpReply ehlo = command("EHLO " + localHostName(), {});
    if (ehlo.code() == 250) {
        for (const QByteArray &line : ehlo.lines()) {
            // Example: "AUTH LOGIN PLAIN" and "AUTH=LOGIN" both yield " LOGIN..." or "=LOGIN"
            // after mid(4); with "=" turned into a blank, the split gives LOGIN and PLAIN. Each
            // scheme is upper-cased and kept once.
            const QByteArray head = line.left(5).toUpper();
            if (head != "AUTH " && head != "AUTH=")
                continue;
            const QString schemes =
                QString::fromUtf8(line.mid(4)).replace(QLatin1Char('='), QLatin1Char(' '));
            for (const QString &scheme : schemes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!m_authSchemes.contains(scheme.toUpper()))
                    m_authSchemes.append(scheme.toUpper());
            }
        }
    } else {
        // After HELO the scheme list stays empty, so send() never authenticates.
        command("HELO " + localHostName(), {250});
    }
}

void SmtpClient::connectToServer()
{
    m_authenticated = false;
    m_authSchemes.clear();
    m_connection.open(m_host, m_port, m_useTls);
    try {
        greet();
    } catch (...) {
        m_connection.close();
        throw;
    }
}

// AUTH LOGIN: user name and password, each in base64, after a 334 prompt.
void SmtpClient::authenticate()
{
    command("AUTH LOGIN", {334});
    command(m_userName.toUtf8().toBase64(), {334});
    command(m_password.toUtf8().toBase64(), {235});
    m_authenticated = true;
}

// A mail transaction, RFC 5321 3.3.
void SmtpClient::send(const MailMessage &message)
{
    MailMessage outgoing = message;
    const QString mailer = QStringLiteral("X-Mailer");
    // Any X-Mailer line of the model is dropped, whatever its case, so exactly one goes out.
    outgoing.extraHeaderLines.removeIf([&mailer](const QString &line) {
        return line.section(QLatin1Char(':'), 0, 0)
                   .trimmed()
                   .compare(mailer, Qt::CaseInsensitive) == 0;
    });
    outgoing.extraHeaderLines.append(mailer + QStringLiteral(": ") + MailAgent);
    // Encoding comes before the connection check and before any command, so an unreadable
    // attachment fails without a started transaction.
    const QByteArray data = OutgoingMessageEncoder::encode(
        outgoing, m_clock ? m_clock() : QDateTime::currentDateTime());

    if (!isConnected())
        throw Error(QStringLiteral("Not connected to the SMTP server."));
    command("RSET", {});
    // Login runs at most once per connection, and only when the server offered LOGIN.
    if (!m_authenticated && m_authSchemes.contains(QStringLiteral("LOGIN")))
        authenticate();
    command("MAIL FROM:<" + message.from.address.toUtf8() + ">", {250});
    // Bcc recipients get an RCPT, though the encoded data carries no Bcc line.
    for (const AddressList *list : {&message.to, &message.cc, &message.bcc}) {
        for (const AddressItem &item : *list)
            command("RCPT TO:<" + item.address.toUtf8() + ">", {250, 251});
    }
    command("DATA", {354});
    m_connection.write(data);
    // The encoded data ends with CR LF, so this "." forms the terminating line.
    command(".", {250});
}

void SmtpClient::disconnectFromServer()
{
    if (isConnected()) {
        try {
            m_connection.writeLine("QUIT");
        } catch (const Error &) {
            // The connection is going away anyway.
        }
        m_connection.close();
    }
    // Cleared even when no connection was open.
    m_authenticated = false;
}

} // namespace bf
