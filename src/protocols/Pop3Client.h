#pragma once

#include "protocols/FetchedMessage.h"
#include "protocols/Pop3Reply.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>
#include <optional>

namespace bf
{

class LineConnection;

// A POP3 client (RFC 1939) that uses exactly USER, PASS, STAT, LIST n,
// TOP n 0, RETR n, DELE n and QUIT, over a line connection it is given. Every
// failure throws bf::Error; after a connection failure (including a status
// line over 16384 characters) the connection is closed, so no later reply is
// ever read out of step. Lines of message data (TOP, RETR) may be of any
// length while the message stays within the message limit; a larger message
// is read to its end and dropped (MessageTooLarge), the connection in step.
//
// Besides the one-command operations, LIST, TOP, RETR and DELE can be sent
// ahead of reading the replies to the ones before (send(), then the matching
// read...() for each command in the order sent), so that a caller can keep
// the server busy while it works on a reply.
class Pop3Client
{
public:
    enum class Command { Size, Header, Retrieve, Delete };
    explicit Pop3Client(LineConnection &connection) : m_connection(connection) {}

    // Runs once the server's greeting has come, before it is checked and
    // before logging in.
    void setConnectedHandler(std::function<void()> handler) { m_connected = std::move(handler); }
    // The largest header or message taken, line ends counted
    // (FetchedMessage::maxSize unless set).
    void setMessageLimit(qint64 bytes) { m_messageLimit = bytes; }
    qint64 messageLimit() const { return m_messageLimit; }

    // Connects, requires the "+OK" greeting and logs in with USER and PASS.
    // Any failure closes the connection; the error carries the server's text.
    void connectAndLogin(const QString &host, quint16 port, bool tls, const QString &user,
                         const QString &password);
    bool isConnected() const;

    // STAT: the number of messages in the mailbox.
    int messageCount();
    // LIST n: the size of message n in octets, -1 when the reply has none.
    qint64 messageSize(int n);
    // TOP n 0: the header lines of message n (empty lines left out).
    // Throws MessageTooLarge past the message limit.
    QByteArray header(int n);
    // RETR n: message n; nothing when the server answers "-ERR". Throws
    // MessageTooLarge past the message limit.
    std::optional<FetchedMessage> retrieve(int n);
    // DELE n: marks message n for deletion at QUIT.
    void deleteMessage(int n);
    // The command line of one of the commands above for message n.
    static QByteArray commandLine(Command command, int n);
    // Writes the command lines in one go, without reading any reply.
    void send(const QByteArrayList &lines);
    // The reply to a LIST n, TOP n 0, RETR n or DELE n sent before, as the
    // one-command operations above answer it.
    qint64 readSize();
    QByteArray readHeader();
    // readHeader() in two halves: the status line (throws on "-ERR"), then
    // the header lines up to ".".
    void readHeaderStatus();
    QByteArray readHeaderLines();
    std::optional<FetchedMessage> readRetrieved();
    void readDeleted();

    // QUIT: sent without reading the reply; the connection is closed right
    // after. Never throws.
    void quit();

private:
    // Sends the line and requires "+OK"; throws with the reply text otherwise.
    QByteArray require(const QByteArray &line);
    // Reads a reply line and requires "+OK"; answers the reply text.
    QByteArray readRequired();
    QByteArray readLine();
    // Multi-line data up to the line "." with dot-unstuffing, each line given
    // to take. Past the message limit the rest is read and dropped, and the
    // answer is false.
    bool readData(const std::function<void(QByteArray &line)> &take);

    LineConnection &m_connection;
    std::function<void()> m_connected;
    qint64 m_messageLimit = FetchedMessage::maxSize;
};

} // namespace bf
