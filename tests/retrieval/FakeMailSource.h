#pragma once

#include "protocols/FetchedMessage.h"
#include "retrieval/MailSource.h"
#include "retrieval/MessageParser.h"

#include <QSet>
#include <QStringList>

// A mailbox on a pretend server for the retrieval run: the messages it holds,
// a log of the protocol commands the run caused ("TOP 1 0", "RETR 2",
// "DELE 2", "QUIT", "STORE 1,3", ...), and failures to put in its way.
class FakeMailSource : public bf::MailSource
{
public:
    explicit FakeMailSource(bool pop, QList<QByteArray> messages = {})
        : messages(std::move(messages)), m_pop(pop)
    {
    }

    QList<QByteArray> messages;
    QStringList log;
    QSet<int> deleted; // numbers whose deletion took effect (QUIT / STORE)

    // Failures.
    bool refuseConnection = false; // fails before the network connection is made
    QString refuseLogin;           // fails after it, with this text
    bool refuseSelect = false;     // IMAP4 SELECT answered NO
    QSet<int> failHeader;          // TOP / FETCH header fails
    QSet<int> refuseRetrieve;      // RETR answered -ERR
    QHash<int, qint64> sizes;      // LIST answers (default: the message size)
    QSet<int> failSize;            // LIST answered -ERR
    QSet<int> refuseDelete;        // DELE answered -ERR
    QSet<int> gone;                // FETCH answered NIL: another client deleted it
    QSet<int> tooLarge;            // larger than the message limit
    QString refuseExpunge;         // EXPUNGE answered NO with this text
    QSet<int> expunged;            // numbers removed by EXPUNGE
    // Runs before each command, as window events run while a real
    // connection waits (a Cancel button pressed mid-transfer).
    std::function<void(const QString &)> beforeCommand;
    int dropOnCommand = -1; // the connection drops at this log entry (0-based)

    bool isPop() const override { return m_pop; }

    void connectAndLogin() override
    {
        if (refuseConnection)
            throw bf::Error(QStringLiteral("Connection refused."));
        m_open = true;
        connected();
        command(m_pop ? QStringLiteral("USER/PASS") : QStringLiteral("LOGIN"));
        if (!refuseLogin.isEmpty()) {
            m_open = false;
            throw bf::Error(refuseLogin);
        }
        m_pending.clear();
    }
    bool isConnected() const override { return m_open; }
    int messageCount() override
    {
        command(m_pop ? QStringLiteral("STAT") : QStringLiteral("SELECT"));
        if (refuseSelect)
            throw bf::SelectRefused(QStringLiteral("NO no such mailbox"));
        return int(messages.size());
    }
    QByteArray header(int n) override
    {
        command(m_pop ? QStringLiteral("TOP %1 0").arg(n)
                      : QStringLiteral("FETCH %1 HEADER").arg(n));
        if (failHeader.contains(n))
            throw bf::Error(QStringLiteral("-ERR no such message"));
        const QByteArray &m = messages.at(n - 1);
        const qsizetype end = m.indexOf("\r\n\r\n");
        return end < 0 ? m : m.left(end + 2);
    }
    qint64 size(int n) override
    {
        if (!m_pop)
            return 9999;
        command(QStringLiteral("LIST %1").arg(n));
        if (failSize.contains(n))
            throw bf::Error(QStringLiteral("no such message"));
        return sizes.value(n, messages.at(n - 1).size());
    }
    std::optional<QByteArray> retrieve(int n) override
    {
        command(m_pop ? QStringLiteral("RETR %1").arg(n) : QStringLiteral("FETCH %1").arg(n));
        if (refuseRetrieve.contains(n) || n < 1 || n > messages.size())
            return std::nullopt;
        if (gone.contains(n))
            throw bf::MessageGone(QStringLiteral("The server no longer has message %1.").arg(n));
        if (tooLarge.contains(n))
            throw bf::MessageTooLarge(QStringLiteral("The message is larger than 256 MB."));
        return messages.at(n - 1);
    }
    void deleteMessage(int n) override
    {
        command(QStringLiteral("DELE %1").arg(n));
        if (refuseDelete.contains(n))
            throw bf::Error(QStringLiteral("-ERR cannot delete"));
        m_pending.insert(n);
    }
    void markDeleted(const QList<int> &numbers) override
    {
        QStringList list;
        for (int n : numbers)
            list.append(QString::number(n));
        command(QStringLiteral("STORE ") + list.join(QLatin1Char(',')));
        for (int n : numbers)
            deleted.insert(n);
    }
    void expunge(const QList<int> &numbers) override
    {
        if (m_pop)
            return;
        QStringList list;
        for (int n : numbers)
            list.append(QString::number(n));
        command(QStringLiteral("EXPUNGE ") + list.join(QLatin1Char(',')));
        if (!refuseExpunge.isEmpty())
            throw bf::Error(refuseExpunge);
        for (int n : numbers)
            expunged.insert(n);
    }
    void disconnect() override
    {
        command(m_pop ? QStringLiteral("QUIT") : QStringLiteral("LOGOUT"));
        if (m_pop)
            deleted += m_pending; // the server carries out the DELEs at QUIT
        m_pending.clear();
        m_open = false;
    }
    void abandon() override
    {
        log.append(QStringLiteral("(closed)"));
        m_pending.clear();
        m_open = false;
    }

private:
    void command(const QString &text)
    {
        if (!m_open)
            throw bf::Error(QStringLiteral("Not connected."));
        if (beforeCommand)
            beforeCommand(text);
        if (dropOnCommand == log.size()) {
            log.append(text + QStringLiteral(" (dropped)"));
            m_open = false;
            m_pending.clear();
            throw bf::Error(QStringLiteral("Connection closed by the server."));
        }
        log.append(text);
    }

    bool m_pop;
    bool m_open = false;
    QSet<int> m_pending;
};
