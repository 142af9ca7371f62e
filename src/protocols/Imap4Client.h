#pragma once

#include "protocols/FetchedMessage.h"
#include "protocols/ImapResponse.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QList>
#include <QString>

#include <functional>

namespace bf
{

class LineConnection;

// A small IMAP4 client (RFC 3501) for the mailbox "INBOX": LOGIN, SELECT,
// FETCH of RFC822.HEADER and of RFC822, STORE +FLAGS.SILENT (\Deleted) and
// LOGOUT, over a line connection it is given. Commands are tagged "C1",
// "C2", ... from the greeting on. Every failure throws bf::Error; when the
// connection fails it is closed and the client is back in "Non
// Authenticated", so nothing is read out of step.
class Imap4Client
{
public:
    enum class State { NonAuthenticated, Authenticated, Selected };

    explicit Imap4Client(LineConnection &connection) : m_connection(connection) {}

    // Runs right after the network connection is made, before the greeting.
    void setConnectedHandler(std::function<void()> handler) { m_connected = std::move(handler); }

    // Connects, reads the greeting and, unless it is PREAUTH, logs in. User
    // name and password go as quoted strings, or as literals when they hold
    // bytes a quoted string cannot carry. Any failure closes the connection;
    // a refusal carries the server's text.
    void connectAndLogin(const QString &host, quint16 port, bool tls, const QString &user,
                         const QString &password);
    bool isConnected() const;
    State state() const { return m_state; }
    // "Non Authenticated", "Authenticated" or "Selected".
    static QString stateName(State state);

    // SELECT "INBOX": the number of messages (the EXISTS count).
    int selectInbox();
    // FETCH n (RFC822.HEADER): the header lines of message n.
    QByteArray fetchHeader(int n);
    // FETCH n (RFC822): message n.
    FetchedMessage fetchMessage(int n);
    // The same two FETCH commands for pipelining (RFC 3501 section 5.5):
    // sendFetch sends the command without waiting and gives its tag;
    // readFetched reads its reply. Replies come in the order the commands
    // were sent and must be read in that order. A refused fetch throws with
    // the connection still open; a failed connection throws and closes it.
    QByteArray sendFetch(int n, bool headerOnly);
    FetchedMessage readFetched(const QByteArray &tag, int n, bool headerOnly);
    // STORE numbers +FLAGS.SILENT (\Deleted); nothing is sent for no numbers.
    void markDeleted(const QList<int> &numbers);
    // LOGOUT. The connection is closed in any case; a failure reply still
    // throws, after closing.
    void logout();

private:
    void requireState(std::initializer_list<State> allowed) const;
    QByteArray nextTag();
    QByteArray readLine();
    // Reads the rest of a response whose line ends with a literal marker.
    ImapResponse::Fetch readResponse(const QByteArray &firstLine);
    // Sends a command (arguments already in wire form, literals sent after
    // the server's continuation) and reads to its tagged reply; untagged
    // responses go to untagged. Throws on a status other than OK.
    void run(const QByteArray &command, const QList<ImapResponse::Argument> &arguments,
             const std::function<void(const ImapResponse::Fetch &)> &untagged);
    void sendCommand(const QByteArray &tag, const QByteArray &command,
                     const QList<ImapResponse::Argument> &arguments);
    void waitForContinuation(const QByteArray &tag);
    ImapResponse::StatusLine
    readToTagged(const QByteArray &tag,
                 const std::function<void(const ImapResponse::Fetch &)> &untagged);
    FetchedMessage fetch(int n, const QByteArray &item, bool headerOnly);
    FetchedMessage readFetch(const QByteArray &tag, int n, const QByteArray &item, bool headerOnly);
    void keepEarly(int n, const ImapResponse::Fetch &response);
    static QByteArray tagOf(const QByteArray &line);
    // Calls work; when it fails with the connection gone, the client is back
    // in "Non Authenticated".
    template <typename Work> auto guarded(Work work) -> decltype(work());

    LineConnection &m_connection;
    std::function<void()> m_connected;
    State m_state = State::NonAuthenticated;
    int m_tagCounter = 0;
    // FETCH data that came before its own command's turn (pipelining), by
    // message number and item.
    QHash<QPair<int, QByteArray>, FetchedMessage> m_early;
    // Tagged replies that came before their command's turn, by tag.
    QHash<QByteArray, QByteArray> m_earlyTagged;
};

} // namespace bf
