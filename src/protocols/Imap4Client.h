#pragma once

#include "protocols/FetchedMessage.h"
#include "protocols/ImapResponse.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

namespace bf
{

class LineConnection;

// A small IMAP4 client (RFC 3501) for the mailbox "INBOX": LOGIN, SELECT,
// FETCH of RFC822.HEADER and of RFC822, STORE +FLAGS.SILENT (\Deleted),
// the removal of the messages so flagged (UID EXPUNGE of RFC 4315 where the
// server offers UIDPLUS, else EXPUNGE) and LOGOUT, over a line connection it
// is given. Commands are tagged "C1", "C2", ... from the greeting on. Every
// failure throws bf::Error; when the connection fails it is closed and the
// client is back in "Non Authenticated", so nothing is read out of step.
// A message larger than the message limit is read and dropped
// (MessageTooLarge); one the server answers with NIL or nothing is gone
// (MessageGone); after both the connection is still open and in step.
class Imap4Client
{
public:
    enum class State { NonAuthenticated, Authenticated, Selected };

    explicit Imap4Client(LineConnection &connection) : m_connection(connection) {}

    // Runs once the server's greeting has come, before it is checked and
    // before logging in.
    void setConnectedHandler(std::function<void()> handler) { m_connected = std::move(handler); }
    // The largest header or message taken, line ends counted
    // (FetchedMessage::maxSize unless set).
    void setMessageLimit(qint64 bytes) { m_messageLimit = bytes; }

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
    // Removes the messages (flagged deleted before) from the mailbox: with
    // UIDPLUS, their UIDs are fetched and exactly they are expunged (UID
    // EXPUNGE, RFC 4315 section 2.1); otherwise EXPUNGE (RFC 3501 section
    // 6.4.3), which removes every message flagged deleted. Nothing is sent for
    // no numbers. A refusal throws with the connection open. The message
    // numbers of the session are no longer valid afterwards.
    void expunge(const QList<int> &numbers);
    // Whether the server offers the capability (upper case), as it told in
    // its greeting or log-in reply, else as the command CAPABILITY tells.
    bool hasCapability(const QByteArray &name);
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
    // Data sent line by line up to a line ")" alone (no literal); nothing
    // when it is larger than the message limit (then read to its end).
    std::optional<FetchedMessage> readLineData(bool headerOnly);
    void noteCapabilities(const std::optional<QByteArrayList> &list);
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
    // Early FETCH data that was larger than the message limit.
    QSet<QPair<int, QByteArray>> m_earlyTooLarge;
    qint64 m_messageLimit = FetchedMessage::maxSize;
    QByteArrayList m_capabilities;
    bool m_capabilitiesKnown = false;
};

} // namespace bf
