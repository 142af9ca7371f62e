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
    forget();
    m_client.connectAndLogin(m_server.host, m_server.port, m_server.tls, m_server.user,
                             m_server.password);
}

int Imap4Source::messageCount()
{
    drain();
    try {
        return m_client.selectInbox();
    } catch (const Error &e) {
        // A refusal leaves the connection open; a lost connection does not.
        if (m_client.isConnected())
            throw SelectRefused(e.message());
        throw;
    }
}

void Imap4Source::expect(const QList<int> &numbers, bool header)
{
    drain();
    for (int n : numbers)
        m_expected.append({n, header, QByteArray()});
}

void Imap4Source::sendAhead()
{
    int sent = 0;
    for (Fetch &f : m_expected) {
        if (sent >= Window)
            break;
        if (f.tag.isEmpty())
            f.tag = m_client.sendFetch(f.n, f.header);
        ++sent;
    }
}

void Imap4Source::drain()
{
    while (!m_expected.isEmpty() && !m_expected.first().tag.isEmpty()) {
        const Fetch f = m_expected.takeFirst();
        try {
            m_client.readFetched(f.tag, f.n, f.header);
        } catch (const Error &) {
            if (!m_client.isConnected()) {
                forget();
                throw;
            }
        }
    }
    forget();
}

FetchedMessage Imap4Source::fetch(int n, bool header)
{
    if (m_expected.isEmpty() || m_expected.first().n != n || m_expected.first().header != header) {
        // Not the one expected next: the ones on their way are read first.
        drain();
        return header ? FetchedMessage{m_client.fetchHeader(n), QByteArray()}
                      : m_client.fetchMessage(n);
    }
    try {
        sendAhead();
        const Fetch f = m_expected.takeFirst();
        return m_client.readFetched(f.tag, f.n, f.header);
    } catch (const Error &) {
        if (!m_client.isConnected())
            forget();
        throw;
    }
}

QByteArray Imap4Source::header(int n)
{
    return fetch(n, true).header;
}

std::optional<QByteArray> Imap4Source::retrieve(int n)
{
    try {
        return fetch(n, false).text();
    } catch (const Error &) {
        if (m_client.isConnected())
            return std::nullopt; // refused, or a reply we could not read
        throw;
    }
}

void Imap4Source::markDeleted(const QList<int> &numbers)
{
    drain();
    m_client.markDeleted(numbers);
}

void Imap4Source::disconnect()
{
    try {
        if (m_client.isConnected())
            drain();
    } catch (const Error &) {
    }
    forget();
    m_client.logout();
}

void Imap4Source::abandon()
{
    forget();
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
