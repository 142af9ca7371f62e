#include "Pop3Client.h"

#include "common/Error.h"
#include "protocols/LineConnection.h"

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

Pop3Reply Pop3Client::command(const QByteArray &line)
{
    m_connection.writeLine(line);
    return Pop3Reply::parse(readLine());
}

QByteArray Pop3Client::require(const QByteArray &line)
{
    const Pop3Reply reply = command(line);
    if (!reply.ok)
        throw Error(reply.errorText());
    return reply.text;
}

std::optional<QByteArray> Pop3Client::readDataLine()
{
    // RFC 1939 section 3: a line of "." alone ends the data; a line that
    // starts with the termination octet has been byte-stuffed.
    QByteArray line = readLine();
    if (line == ".")
        return std::nullopt;
    if (line.startsWith(".."))
        line.remove(0, 1);
    return line;
}

void Pop3Client::connectAndLogin(const QString &host, quint16 port, bool tls, const QString &user,
                                 const QString &password)
{
    m_connection.open(host, port, tls);
    try {
        if (m_connected)
            m_connected();
        // Greeting, RFC 1939 section 4.
        const Pop3Reply greeting = Pop3Reply::parse(readLine());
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

qint64 Pop3Client::messageSize(int n)
{
    // LIST msg, RFC 1939 section 5: "+OK n size".
    return Pop3Reply::parseSize(require("LIST " + QByteArray::number(n)));
}

QByteArray Pop3Client::header(int n)
{
    // TOP msg 0, RFC 1939 section 7: the header, the empty line, no body.
    require("TOP " + QByteArray::number(n) + " 0");
    QByteArray header;
    while (const auto line = readDataLine()) {
        if (!line->isEmpty())
            header += *line + "\r\n";
    }
    return header;
}

std::optional<FetchedMessage> Pop3Client::retrieve(int n)
{
    // RETR msg, RFC 1939 section 5.
    if (!command("RETR " + QByteArray::number(n)).ok)
        return std::nullopt;
    FetchedMessage message;
    bool inHeader = true;
    while (const auto line = readDataLine()) {
        if (inHeader && line->isEmpty())
            inHeader = false;
        else
            (inHeader ? message.header : message.body) += *line + "\r\n";
    }
    return message;
}

void Pop3Client::deleteMessage(int n)
{
    // DELE msg, RFC 1939 section 5.
    require("DELE " + QByteArray::number(n));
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
