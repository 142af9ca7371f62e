#pragma once

#include "protocols/Imap4Client.h"
#include "protocols/Pop3Client.h"
#include "retrieval/IncomingServer.h"
#include "retrieval/MailSource.h"

#include <memory>

namespace bf
{

class LineConnection;

// The mailbox of an account on its POP3 server, through Pop3Client.
class Pop3Source : public MailSource
{
public:
    Pop3Source(LineConnection &connection, IncomingServer server);

    bool isPop() const override { return true; }
    void connectAndLogin() override;
    bool isConnected() const override { return m_client.isConnected(); }
    int messageCount() override { return m_client.messageCount(); }
    QByteArray header(int n) override { return m_client.header(n); }
    qint64 size(int n) override { return m_client.messageSize(n); }
    std::optional<QByteArray> retrieve(int n) override;
    void deleteMessage(int n) override { m_client.deleteMessage(n); }
    void markDeleted(const QList<int> &) override {}
    void disconnect() override { m_client.quit(); }
    void abandon() override;

private:
    LineConnection &m_connection;
    IncomingServer m_server;
    Pop3Client m_client;
};

// The inbox of an account on its IMAP4 server, through Imap4Client. The
// FETCH commands of the headers and messages it expects are sent a few ahead
// of the replies being read (RFC 3501 section 5.5), so that the server's
// turn-around overlaps with the storing of the message before; the commands
// on the wire are the same, in the same order.
class Imap4Source : public MailSource
{
public:
    // How many FETCH commands may wait for their replies at once.
    static constexpr int Window = 16;

    Imap4Source(LineConnection &connection, IncomingServer server);

    bool isPop() const override { return false; }
    void connectAndLogin() override;
    bool isConnected() const override { return m_client.isConnected(); }
    int messageCount() override;
    QByteArray header(int n) override;
    qint64 size(int) override { return 9999; }
    std::optional<QByteArray> retrieve(int n) override;
    void deleteMessage(int) override {}
    void markDeleted(const QList<int> &numbers) override;
    void expectHeaders(const QList<int> &numbers) override { expect(numbers, true); }
    void expectMessages(const QList<int> &numbers) override { expect(numbers, false); }
    void disconnect() override;
    void abandon() override;

private:
    struct Fetch {
        int n;
        bool header;
        QByteArray tag; // empty until sent
    };

    void expect(const QList<int> &numbers, bool header);
    // The reply to FETCH n, sent ahead when it was expected.
    FetchedMessage fetch(int n, bool header);
    void sendAhead();
    // Reads and drops the replies still on their way, so that the next
    // command's reply is read in step.
    void drain();
    void forget() { m_expected.clear(); }

    LineConnection &m_connection;
    IncomingServer m_server;
    Imap4Client m_client;
    QList<Fetch> m_expected; // in order; the first ones sent
};

// The source of the account's type on this connection.
std::unique_ptr<MailSource> makeMailSource(LineConnection &connection,
                                           const IncomingServer &server);

} // namespace bf
