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

// The inbox of an account on its IMAP4 server, through Imap4Client.
class Imap4Source : public MailSource
{
public:
    Imap4Source(LineConnection &connection, IncomingServer server);

    bool isPop() const override { return false; }
    void connectAndLogin() override;
    bool isConnected() const override { return m_client.isConnected(); }
    int messageCount() override;
    QByteArray header(int n) override { return m_client.fetchHeader(n); }
    qint64 size(int) override { return 9999; }
    std::optional<QByteArray> retrieve(int n) override;
    void deleteMessage(int) override {}
    void markDeleted(const QList<int> &numbers) override { m_client.markDeleted(numbers); }
    void disconnect() override { m_client.logout(); }
    void abandon() override;

private:
    LineConnection &m_connection;
    IncomingServer m_server;
    Imap4Client m_client;
};

// The source of the account's type on this connection.
std::unique_ptr<MailSource> makeMailSource(LineConnection &connection,
                                           const IncomingServer &server);

} // namespace bf
