#pragma once

#include "protocols/LineBuffer.h"
#include "protocols/LineConnection.h"

#include <QByteArray>

// A line connection without a network: the server's side is a fixed block of
// bytes, handed to the reader one byte at a time (so every line and literal
// boundary falls at every possible place), and everything the client writes
// is recorded. Running out of server bytes fails like a closed connection.
class FakeConnection : public bf::LineConnection
{
public:
    explicit FakeConnection(const QByteArray &serverBytes = {}) : m_server(serverBytes) {}

    void setServerBytes(const QByteArray &bytes)
    {
        m_server = bytes;
        m_pos = 0;
    }
    // Everything the client wrote.
    const QByteArray &written() const { return m_written; }
    // Server bytes not read yet.
    QByteArray unread() const { return m_server.mid(m_pos); }
    int openCount() const { return m_opens; }

    void open(const QString &host, quint16 port, bool tls) override;
    QByteArray readLine() override;
    QByteArray readBytes(qint64 count) override;
    std::optional<QByteArray> readDataLine(qint64 maxLength) override;
    void skipBytes(qint64 count) override;
    void write(const QByteArray &bytes) override;
    void close() override;
    bool isOpen() const override { return m_open; }

private:
    void receiveOne();

    QByteArray m_server;
    qsizetype m_pos = 0;
    QByteArray m_written;
    bf::LineBuffer m_in;
    bool m_open = false;
    int m_opens = 0;
};
