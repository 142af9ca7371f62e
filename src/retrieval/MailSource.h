#pragma once

#include "common/Error.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

namespace bf
{

// The server side of a check-mail run: the POP3 or IMAP4 mailbox of one
// account, reduced to what the run asks of it. Pop3Source and Imap4Source
// put the real clients behind it; tests put a scripted mailbox.
//
// Every failure throws bf::Error with a readable text. A failure that loses
// the connection leaves isConnected() false.
class MailSource
{
public:
    virtual ~MailSource() = default;

    virtual bool isPop() const = 0;

    // Runs once the server's greeting has come, before logging in.
    void setConnectedHandler(std::function<void()> handler) { m_connected = std::move(handler); }

    // Connects and logs in (POP3: USER, PASS; IMAP4: greeting, LOGIN).
    virtual void connectAndLogin() = 0;
    virtual bool isConnected() const = 0;
    // POP3: STAT. IMAP4: SELECT "INBOX"; a refusal throws SelectRefused.
    virtual int messageCount() = 0;
    // The header block of message n (TOP n 0, FETCH n (RFC822.HEADER)).
    virtual QByteArray header(int n) = 0;
    // POP3: LIST n (-1 when the reply holds no number). IMAP4: 9999, not asked.
    virtual qint64 size(int n) = 0;
    // The whole message n; nothing when the server refuses it. Throws
    // MessageTooLarge (past the account's message limit) and MessageGone
    // (another program deleted it) with the connection still open.
    virtual std::optional<QByteArray> retrieve(int n) = 0;
    // POP3: DELE n, which takes effect at QUIT.
    virtual void deleteMessage(int n) = 0;
    // IMAP4: one STORE ... +FLAGS.SILENT (\Deleted) for all the numbers.
    virtual void markDeleted(const QList<int> &numbers) = 0;
    // IMAP4: removes the messages flagged by markDeleted from the server
    // (UID EXPUNGE of exactly these where the server offers UIDPLUS, else
    // EXPUNGE). A refusal throws with the connection still open. POP3: the
    // DELEs take effect at QUIT; nothing to do.
    virtual void expunge(const QList<int> &numbers) { (void)numbers; }
    // Tells the source which headers (with their sizes), or which whole
    // messages, will be asked for next, in that order, so that it may ask the
    // server ahead (pipelining). With the messages come the ones that will be
    // deleted once stored (POP3), in ascending order as well: a message is
    // retrieved before it is deleted. Asking for others, or leaving some out,
    // is still allowed. By default nothing.
    virtual void expectHeaders(const QList<int> &) {}
    virtual void expectMessages(const QList<int> & /*retrieved*/, const QList<int> & /*deleted*/) {}

    // POP3: QUIT. IMAP4: LOGOUT. Closes the connection in any case.
    virtual void disconnect() = 0;
    // Closes the connection without QUIT or LOGOUT, so that a POP3 server
    // carries out none of the deletions it was given. Never throws.
    virtual void abandon() = 0;

protected:
    void connected()
    {
        if (m_connected)
            m_connected();
    }

private:
    std::function<void()> m_connected;
};

// Thrown by MailSource::messageCount when the IMAP4 server refuses to select
// the inbox (as opposed to a failure of the connection).
class SelectRefused : public Error
{
public:
    using Error::Error;
};

} // namespace bf
