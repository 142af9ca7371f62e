#pragma once

#include "protocols/Imap4Client.h"
#include "protocols/Pop3Client.h"
#include "retrieval/IncomingServer.h"
#include "retrieval/MailSource.h"

#include <memory>

namespace bf
{

class LineConnection;

// The mailbox of an account on its POP3 server, through Pop3Client. The
// commands of the headers, sizes and messages it expects are sent ahead of
// the replies being read, so that the server's turn-around overlaps with the
// work on the reply before; the commands on the wire are the same, in the
// same order, as when each waited for the reply before. A command that
// depends on an earlier reply waits for it: LIST n goes out once TOP n 0 was
// answered "+OK" (a refused header has no size asked), DELE n only when
// asked for, which is once message n is stored, and the command after a
// DELE once the DELE was answered. The one exception: the next TOP goes out
// with a LIST, before a refusal of that LIST could end the listing.
class Pop3Source : public MailSource
{
public:
    // How many commands may wait for their replies at once.
    static constexpr int Window = 32;

    Pop3Source(LineConnection &connection, IncomingServer server);

    bool isPop() const override { return true; }
    void connectAndLogin() override;
    bool isConnected() const override { return m_client.isConnected(); }
    int messageCount() override;
    QByteArray header(int n) override;
    qint64 size(int n) override;
    std::optional<QByteArray> retrieve(int n) override;
    void deleteMessage(int n) override;
    void markDeleted(const QList<int> &) override {}
    void expectHeaders(const QList<int> &numbers) override;
    void expectMessages(const QList<int> &retrieved, const QList<int> &deleted) override;
    void disconnect() override;
    void abandon() override;

private:
    using Command = Pop3Client::Command;
    struct Step {
        Command command;
        int n;
        bool sent = false;
        bool held = false; // waits for an earlier reply or for being asked for
    };

    // Sends the command for message n, the ones planned after it as far as
    // the window goes, and reads its reply with read.
    template <typename Read> auto exchange(Command command, int n, Read read) -> decltype(read());
    // Drops the planned steps before the one for (command, n), reading the
    // replies of those sent; false when that step is not planned (nothing
    // is then left planned).
    bool advanceTo(Command command, int n);
    void sendAhead();
    // Reads and drops the replies still on their way, so that the next
    // command's reply is read in step.
    void drain();
    void discardReply(Command command);
    // Takes the first planned step off, reading its reply when it was sent.
    void dropFirst();

    LineConnection &m_connection;
    IncomingServer m_server;
    Pop3Client m_client;
    QList<Step> m_plan; // in order; the first ones sent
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
    void expunge(const QList<int> &numbers) override;
    void expectHeaders(const QList<int> &numbers) override { expect(numbers, true); }
    void expectMessages(const QList<int> &numbers, const QList<int> &) override
    {
        expect(numbers, false);
    }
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
