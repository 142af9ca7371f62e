#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace bf {

// A client connection that the protocol sessions (POP3, IMAP4, SMTP) talk
// through: lines out, lines and counted bytes in. The socket/TLS layer
// implements it for real servers; tests implement it with a script.
// Every failure (refused connection, lost connection, abort, over-long line)
// throws bf::Error with a readable text and leaves the connection closed.
class LineConnection {
public:
    virtual ~LineConnection() = default;

    // Resolves, connects and, when tls is set, negotiates TLS before the
    // first byte is read.
    virtual void open(const QString &host, quint16 port, bool tls) = 0;
    // The next line without its CR LF (a lone LF ends a line too).
    virtual QByteArray readLine() = 0;
    // Exactly count bytes (IMAP literals).
    virtual QByteArray readBytes(qint64 count) = 0;
    // Writes bytes as they are.
    virtual void write(const QByteArray &bytes) = 0;
    // Writes the line followed by CR LF.
    void writeLine(const QByteArray &line) { write(line + "\r\n"); }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Status notices ("Connecting to %s.", "Connected.", ...) for the status box.
    void setStatusHandler(std::function<void(const QString &)> handler) { m_status = std::move(handler); }

protected:
    void status(const QString &text) { if (m_status) m_status(text); }

private:
    std::function<void(const QString &)> m_status;
};

} // namespace bf
