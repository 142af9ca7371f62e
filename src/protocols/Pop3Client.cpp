#include "Pop3Client.h"

#include "common/Error.h"
#include "protocols/LineConnection.h"

#include <utility>

namespace bf
{

bool Pop3Client::isConnected() const
{
    return m_connection.isOpen();
}

QByteArray Pop3Client::readLine()
{
    try {
        return m_connection.readLine();
    } catch (const Error &) {
        // The connection closes itself on failure; make sure of it, so the
        // rest of a half-read reply can never be taken for the next one.
        m_connection.close();
        throw;
    }
}

QByteArray Pop3Client::require(const QByteArray &line)
{
    m_connection.writeLine(line);
    return readRequired();
}

QByteArray Pop3Client::readRequired()
{
    const Pop3Reply reply = Pop3Reply::parse(readLine());
    if (!reply.ok)
        throw Error(reply.errorText());
    return reply.text;
}

bool Pop3Client::readData(const std::function<void(QByteArray &line)> &take)
{
    // RFC 1939 section 3: a line of "." alone ends the data; a line that
    // starts with the termination octet has been byte-stuffed. The limit is
    // on the whole: once past it, lines are only looked at for the ".".
    qint64 total = 0;
    bool tooLarge = false;
    for (;;) {
        const qint64 room = tooLarge ? 1 : qMax<qint64>(1, m_messageLimit - total);
        std::optional<QByteArray> line;
        try {
            line = m_connection.readDataLine(room);
        } catch (const Error &) {
            m_connection.close();
            throw;
        }
        if (!line) {
            tooLarge = true;
            continue;
        }
        if (*line == ".")
            return !tooLarge;
        if (tooLarge)
            continue;
        if (line->startsWith(".."))
            line->remove(0, 1);
        total += line->size() + 2;
        if (total > m_messageLimit) {
            tooLarge = true;
            continue;
        }
        take(*line);
    }
}

static MessageTooLarge tooLargeError(qint64 limit)
{
    return MessageTooLarge(
        QStringLiteral("The message is larger than %1.").arg(FetchedMessage::sizeText(limit)));
}

void Pop3Client::connectAndLogin(const QString &host, quint16 port, bool tls, const QString &user,
                                 const QString &password)
{
    m_connection.open(host, port, tls);
    try {
        // Greeting, RFC 1939 section 4.
        const QByteArray line = readLine();
        if (m_connected)
            m_connected();
        const Pop3Reply greeting = Pop3Reply::parse(line);
        if (!greeting.ok)
            throw Error(greeting.errorText());
        // USER and PASS, RFC 1939 section 7.
        require("USER " + user.toUtf8());
        require("PASS " + password.toUtf8());
    } catch (...) {
        m_connection.close();
        throw;
    }
}

int Pop3Client::messageCount()
{
    // STAT, RFC 1939 section 5: "+OK nn mm".
    return Pop3Reply::parseCount(require("STAT"));
}

QByteArray Pop3Client::commandLine(Command command, int n)
{
    const QByteArray number = QByteArray::number(n);
    switch (command) {
    case Command::Size:
        return "LIST " + number; // RFC 1939 section 5: "+OK n size"
    case Command::Header:
        return "TOP " + number + " 0"; // section 7: the header, the empty line, no body
    case Command::Retrieve:
        return "RETR " + number; // section 5
    case Command::Delete:
        return "DELE " + number; // section 5
    }
    return {};
}

void Pop3Client::send(const QByteArrayList &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    m_connection.write(bytes);
}

qint64 Pop3Client::messageSize(int n)
{
    send({commandLine(Command::Size, n)});
    return readSize();
}

qint64 Pop3Client::readSize()
{
    return Pop3Reply::parseSize(readRequired());
}

QByteArray Pop3Client::header(int n)
{
    send({commandLine(Command::Header, n)});
    return readHeader();
}

QByteArray Pop3Client::readHeader()
{
    readHeaderStatus();
    return readHeaderLines();
}

void Pop3Client::readHeaderStatus()
{
    readRequired();
}

QByteArray Pop3Client::readHeaderLines()
{
    QByteArray header;
    const bool whole = readData([&header](QByteArray &line) {
        if (!line.isEmpty())
            header.append(line).append("\r\n");
    });
    if (!whole)
        throw tooLargeError(m_messageLimit);
    return header;
}

std::optional<FetchedMessage> Pop3Client::retrieve(int n)
{
    send({commandLine(Command::Retrieve, n)});
    return readRetrieved();
}

std::optional<FetchedMessage> Pop3Client::readRetrieved()
{
    if (!Pop3Reply::parse(readLine()).ok)
        return std::nullopt;
    FetchedMessage message;
    bool inHeader = true;
    const bool whole = readData([&](QByteArray &line) {
        if (inHeader && line.isEmpty()) {
            inHeader = false;
            return;
        }
        QByteArray &part = inHeader ? message.header : message.body;
        // The first line is taken over rather than copied (a message on one
        // line is as large as the message).
        if (part.isEmpty())
            part = std::move(line);
        else
            part.append(line);
        part.append("\r\n");
    });
    if (!whole)
        throw tooLargeError(m_messageLimit);
    return message;
}

void Pop3Client::deleteMessage(int n)
{
    send({commandLine(Command::Delete, n)});
    readDeleted();
}

void Pop3Client::readDeleted()
{
    readRequired();
}

void Pop3Client::quit()
{
    // QUIT, RFC 1939 section 6: the server removes the deleted messages on
    // receiving it; its reply is not waited for.
    if (!m_connection.isOpen())
        return;
    try {
        m_connection.writeLine("QUIT");
    } catch (const Error &) {
        // The connection is gone already; there is nothing left to end.
    }
    m_connection.close();
}

} // namespace bf
