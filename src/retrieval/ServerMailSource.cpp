#include "ServerMailSource.h"

#include "protocols/LineConnection.h"

namespace bf
{

Pop3Source::Pop3Source(LineConnection &connection, IncomingServer server)
    : m_connection(connection), m_server(std::move(server)), m_client(connection)
{
    m_client.setConnectedHandler([this] { connected(); });
    m_client.setMessageLimit(m_server.messageLimit);
    m_connection.setConnectTimeout(m_server.connectTimeout);
}

void Pop3Source::connectAndLogin()
{
    m_plan.clear();
    m_client.connectAndLogin(m_server.host, m_server.port, m_server.tls, m_server.user,
                             m_server.password);
}

int Pop3Source::messageCount()
{
    drain();
    return m_client.messageCount();
}

void Pop3Source::expectHeaders(const QList<int> &numbers)
{
    drain();
    // LIST n is asked only of a header the server gave: it waits for the
    // reply to TOP n 0, and the next TOP goes along with it.
    for (int n : numbers) {
        m_plan.append({Command::Header, n});
        m_plan.append({Command::Size, n, false, true});
    }
}

void Pop3Source::expectMessages(const QList<int> &retrieved, const QList<int> &deleted)
{
    drain();
    // Both lists ascend; per message RETR comes before DELE. A RETR goes
    // out whatever the RETR before it was answered, so a run of them is sent
    // ahead. A DELE waits for its message to be stored, and the command
    // after a DELE for its reply (a refused DELE ends the run).
    qsizetype r = 0;
    qsizetype d = 0;
    bool afterDelete = false;
    while (r < retrieved.size() || d < deleted.size()) {
        if (d == deleted.size() || (r < retrieved.size() && retrieved[r] <= deleted[d])) {
            m_plan.append({Command::Retrieve, retrieved[r++], false, afterDelete});
            afterDelete = false;
        } else {
            m_plan.append({Command::Delete, deleted[d++], false, true});
            afterDelete = true;
        }
    }
}

void Pop3Source::sendAhead()
{
    QByteArrayList lines;
    int waiting = 0;
    for (qsizetype i = 0; i < m_plan.size() && waiting < Window; ++i, ++waiting) {
        Step &step = m_plan[i];
        if (step.sent)
            continue;
        // Nothing planned after a held step may overtake it.
        if (step.held)
            break;
        lines.append(Pop3Client::commandLine(step.command, step.n));
        step.sent = true;
    }
    if (!lines.isEmpty())
        m_client.send(lines);
}

void Pop3Source::discardReply(Command command)
{
    try {
        switch (command) {
        case Command::Size:
            m_client.readSize();
            break;
        case Command::Header:
            m_client.readHeader();
            break;
        case Command::Retrieve:
            m_client.readRetrieved();
            break;
        case Command::Delete:
            m_client.readDeleted();
            break;
        }
    } catch (const Error &) {
        // A refusal of a reply nobody waits for does not matter; a lost
        // connection does.
        if (!m_client.isConnected()) {
            m_plan.clear();
            throw;
        }
    }
}

void Pop3Source::dropFirst()
{
    const Step step = m_plan.takeFirst();
    if (step.sent)
        discardReply(step.command);
}

bool Pop3Source::advanceTo(Command command, int n)
{
    while (!m_plan.isEmpty()) {
        if (m_plan.first().command == command && m_plan.first().n == n)
            return true;
        dropFirst();
    }
    return false;
}

void Pop3Source::drain()
{
    while (!m_plan.isEmpty())
        dropFirst();
}

template <typename Read>
auto Pop3Source::exchange(Command command, int n, Read read) -> decltype(read())
{
    try {
        if (advanceTo(command, n)) {
            m_plan.first().held = false; // asked for now
            sendAhead();
            m_plan.removeFirst();
        } else {
            m_client.send({Pop3Client::commandLine(command, n)});
        }
        return read();
    } catch (const Error &) {
        if (!m_client.isConnected())
            m_plan.clear();
        throw;
    }
}

QByteArray Pop3Source::header(int n)
{
    return exchange(Command::Header, n, [this, n] {
        m_client.readHeaderStatus();
        // The header is there: its size may be asked, and the next header
        // with it, while this one's lines are still being read.
        if (!m_plan.isEmpty() && m_plan.first().command == Command::Size && m_plan.first().n == n) {
            m_plan.first().held = false;
            sendAhead();
        }
        return m_client.readHeaderLines();
    });
}

qint64 Pop3Source::size(int n)
{
    return exchange(Command::Size, n, [this] { return m_client.readSize(); });
}

std::optional<QByteArray> Pop3Source::retrieve(int n)
{
    std::optional<FetchedMessage> message =
        exchange(Command::Retrieve, n, [this] { return m_client.readRetrieved(); });
    if (!message)
        return std::nullopt;
    return std::move(*message).text(); // grown where it lies, not copied
}

void Pop3Source::deleteMessage(int n)
{
    exchange(Command::Delete, n, [this] { m_client.readDeleted(); });
}

void Pop3Source::disconnect()
{
    // The replies still on their way are read first: closing a socket with
    // unread data resets the connection, and the server might then never
    // see the QUIT that carries out the deletions.
    try {
        if (m_client.isConnected())
            drain();
    } catch (const Error &) {
    }
    m_plan.clear();
    m_client.quit();
}

void Pop3Source::abandon()
{
    m_plan.clear();
    try {
        m_connection.close();
    } catch (...) {
    }
}

Imap4Source::Imap4Source(LineConnection &connection, IncomingServer server)
    : m_connection(connection), m_server(std::move(server)), m_client(connection)
{
    m_client.setConnectedHandler([this] { connected(); });
    m_client.setMessageLimit(m_server.messageLimit);
    m_connection.setConnectTimeout(m_server.connectTimeout);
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
    } catch (const MessageTooLarge &) {
        throw;
    } catch (const MessageGone &) {
        throw;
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

void Imap4Source::expunge(const QList<int> &numbers)
{
    drain();
    m_client.expunge(numbers);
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
