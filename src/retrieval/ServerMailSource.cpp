#include "ServerMailSource.h"

#include "protocols/LineConnection.h"

namespace bf
{

Pop3Source::Pop3Source(LineConnection &connection, IncomingServer server)
    : m_connection(connection), m_server(std::move(server)), m_client(connection)
{
    m_client.setConnectedHandler([this] { connected(); });
}

void Pop3Source::connectAndLogin()
{
    m_client.connectAndLogin(m_server.host, m_server.port, m_server.tls, m_server.user,
                             m_server.password);
}

std::optional<QByteArray> Pop3Source::retrieve(int n)
{
    const std::optional<FetchedMessage> message = m_client.retrieve(n);
    if (!message)
        return std::nullopt;
    return message->text();
}

void Pop3Source::abandon()
{
    try {
        m_connection.close();
    } catch (...) {
    }
}

Imap4Source::Imap4Source(LineConnection &connection, IncomingServer server)
    : m_connection(connection), m_server(std::move(server)), m_client(connection)
{
    m_client.setConnectedHandler([this] { connected(); });
}

void Imap4Source::connectAndLogin()
{
    m_client.connectAndLogin(m_server.host, m_server.port, m_server.tls, m_server.user,
                             m_server.password);
}

int Imap4Source::messageCount()
{
    try {
        return m_client.selectInbox();
    } catch (const Error &e) {
        // A refusal leaves the connection open; a lost connection does not.
        if (m_client.isConnected())
            throw SelectRefused(e.message());
        throw;
    }
}

std::optional<QByteArray> Imap4Source::retrieve(int n)
{
    try {
        return m_client.fetchMessage(n).text();
    } catch (const Error &) {
        if (m_client.isConnected())
            return std::nullopt; // refused, or a reply we could not read
        throw;
    }
}

void Imap4Source::abandon()
{
    try {
        m_connection.close();
    } catch (...) {
    }
}

std::unique_ptr<MailSource> makeMailSource(LineConnection &connection, const IncomingServer &server)
{
    if (server.isPop)
        return std::make_unique<Pop3Source>(connection, server);
    return std::make_unique<Imap4Source>(connection, server);
}

} // namespace bf
