#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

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
    // A line of message data (the lines of a POP3 RETR or TOP reply, IMAP
    // data sent line by line), which may be far longer than a status line:
    // at most maxLength characters without its line end. A longer line is
    // read to its end and dropped, and nothing is answered; the connection
    // stays in step. By default the line is read byte by byte.
    virtual std::optional<QByteArray> readDataLine(qint64 maxLength);
    // Reads count bytes and drops them (a literal too large to keep). By
    // default in blocks through readBytes.
    virtual void skipBytes(qint64 count);
    // Writes bytes as they are.
    virtual void write(const QByteArray &bytes) = 0;
    // Writes the line followed by CR LF.
    void writeLine(const QByteArray &line) { write(line + "\r\n"); }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Limits how long open() and the first line read after it (the server's
    // greeting) may take together; 0 is no limit, the default. Past it the
    // connection fails with an error that says so. Connections that never
    // wait (test scripts) ignore it.
    virtual void setConnectTimeout(int milliseconds) { (void)milliseconds; }

    // Status notices ("Connecting to %s.", "Connected.", ...) for the status box.
    void setStatusHandler(std::function<void(const QString &)> handler) { m_status = std::move(handler); }

protected:
    void status(const QString &text) { if (m_status) m_status(text); }

private:
    std::function<void(const QString &)> m_status;
};

} // namespace bf
