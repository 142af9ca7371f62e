#pragma once

#include "protocols/LineConnection.h"
#include "protocols/SmtpReply.h"
#include "store/MailMessage.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace bf
{

// An SMTP client session (RFC 5321) over a line connection: connect and
// greet, send messages one transaction each, disconnect. Authentication is
// AUTH LOGIN, once per connection, when the server advertises it. TLS, when
// asked for, starts with the first byte (no STARTTLS).
//
// Every reply is checked against the codes its command accepts; any other
// code throws bf::Error carrying the server's reply text.
class SmtpClient
{
public:
    static const QString MailAgent;

    // The connection must outlive the client.
    explicit SmtpClient(LineConnection &connection);

    void setHost(const QString &host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }
    void setUseTls(bool useTls) { m_useTls = useTls; }
    void setUserName(const QString &userName) { m_userName = userName; }
    void setPassword(const QString &password) { m_password = password; }
    // The name given in EHLO and HELO; the machine's host name by default.
    void setLocalHostName(const QString &name) { m_localHostName = name; }
    // Supplies the Date of messages that carry none (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool useTls() const { return m_useTls; }

    // Opens the connection, reads the greeting (220) and introduces the
    // client: EHLO, whose reply lists the AUTH schemes, or HELO when EHLO is
    // refused. Throws bf::Error with the socket's or the server's text; the
    // connection is closed then.
    void connectToServer();

    // One mail transaction: RSET, AUTH LOGIN when due, MAIL FROM, RCPT TO for
    // every To, Cc and Bcc address in that order, DATA, the message, ".".
    // The message (with "X-Mailer" added) is encoded before the first command,
    // so an attachment that cannot be read fails before anything is sent.
    // Throws bf::Error with the server's reply text, the file error or the
    // connection's error; nothing counts as sent unless this returns.
    void send(const MailMessage &message);

    // Says QUIT (without waiting for the reply) and closes the connection.
    // Never fails.
    void disconnectFromServer();

    bool isConnected() const { return m_connection.isOpen(); }
    bool isAuthenticated() const { return m_authenticated; }
    // The schemes from the last EHLO reply, in upper case.
    const QStringList &authSchemes() const { return m_authSchemes; }

private:
    SmtpReply readReply();
    SmtpReply command(const QByteArray &line, std::initializer_list<int> accepted);
    void greet();
    void authenticate();
    QByteArray localHostName() const;

    LineConnection &m_connection;
    QString m_host;
    quint16 m_port = 25;
    bool m_useTls = false;
    QString m_userName;
    QString m_password;
    QString m_localHostName;
    std::function<QDateTime()> m_clock;
    QStringList m_authSchemes;
    bool m_authenticated = false;
};

} // namespace bf
