/*
 * Plays a fixed block of server bytes to the reader one byte at a time through a LineBuffer, and
 * records everything the client writes. Each read first takes what the buffer already holds. When
 * that is not enough, receiveOne moves one more server byte in, and running out of bytes closes
 * the connection and throws. open clears the buffer but keeps the read position.
 */
#include "FakeConnection.h"

#include "common/Error.h"

void FakeConnection::open(const QString &, quint16, bool)
{
    m_open = true;
    ++m_opens;
    // m_pos is not reset here, so a reopened connection goes on from the next unread server byte.
    m_in.clear();
}

void FakeConnection::receiveOne()
{
    if (m_pos >= m_server.size()) {
        close();
        throw bf::Error(QStringLiteral("The server closed the connection."));
    }
    m_in.append(m_server.mid(m_pos++, 1));
}

QByteArray FakeConnection::readLine()
{
    if (!m_open)
        throw bf::Error(QStringLiteral("Not connected."));
    for (;;) {
        std::optional<QByteArray> line;
        try {
            line = m_in.takeLine();
        } catch (const bf::Error &) {
            close();
            throw;
        }
        if (line)
            return *line;
        receiveOne();
    }
}

QByteArray FakeConnection::readBytes(qint64 count)
{
    if (!m_open)
        throw bf::Error(QStringLiteral("Not connected."));
    for (;;) {
        if (auto block = m_in.takeBytes(count))
            return *block;
        receiveOne();
    }
}

std::optional<QByteArray> FakeConnection::readDataLine(qint64 maxLength)
{
    if (!m_open)
        throw bf::Error(QStringLiteral("Not connected."));
    for (;;) {
        std::optional<QByteArray> line;
        try {
            line = m_in.takeLine(qsizetype(maxLength));
        } catch (const bf::Error &) {
            // An over-long line is dropped up to its end, receiving bytes as needed. The call
            // returns nullopt and leaves the connection open.
            while (!m_in.skipLine())
                receiveOne();
            return std::nullopt;
        }
        if (line)
            return line;
        receiveOne();
    }
}

void FakeConnection::skipBytes(qint64 count)
{
    if (!m_open)
        throw bf::Error(QStringLiteral("Not connected."));
    for (;;) {
        // skipBytes returns how many bytes it dropped. The remainder is taken from bytes received
        // later.
        count -= m_in.skipBytes(qsizetype(count));
        if (count <= 0)
            return;
        receiveOne();
    }
}

void FakeConnection::write(const QByteArray &bytes)
{
    if (!m_open)
        throw bf::Error(QStringLiteral("Not connected."));
    m_written += bytes;
}

void FakeConnection::close()
{
    m_open = false;
    m_in.clear();
}
