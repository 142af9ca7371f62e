#pragma once

#include <QByteArray>

#include <optional>

namespace bf
{

// Bytes received from a server, cut into lines or counted blocks.
//
//   line = *BYTE (CRLF / LF)      ; the line end is not part of the line
//
// A status line may hold at most maxLineLength characters; a longer one is an
// error ("Max line length exceeded.") as soon as it is known to be longer, so
// a server can never make the buffer grow without bound. Lines of message
// data are taken with a limit of their own, and a line past it can be dropped
// piece by piece (skipLine) without ever being held whole.
class LineBuffer
{
public:
    static constexpr qsizetype maxLineLength = 16384;

    void append(const QByteArray &bytes);
    void clear();
    // Bytes received and not yet taken.
    qsizetype size() const { return m_data.size() - m_start; }
    bool isEmpty() const { return size() == 0; }

    // The next complete line, or nothing while its end has not arrived.
    // Throws bf::Error("Max line length exceeded.") for a line longer than
    // maxLength characters (line end not counted); the line is then still
    // waiting, to be dropped with skipLine().
    std::optional<QByteArray> takeLine(qsizetype maxLength = maxLineLength);
    // Exactly count bytes once that many have arrived, else nothing.
    std::optional<QByteArray> takeBytes(qsizetype count);
    // Drops the waiting bytes up to and including the next line end: true
    // when the line end was among them, false when every waiting byte was
    // dropped and the line goes on in bytes still to come.
    bool skipLine();
    // Drops at most count waiting bytes; answers how many were dropped.
    qsizetype skipBytes(qsizetype count);

private:
    // From this size on, takeBytes and takeLine hand a block or a line over
    // without copying it.
    static constexpr qsizetype LargeBlock = 64 * 1024;

    // Taken bytes are only dropped from the front now and then, so that
    // reading many short lines out of a large block stays linear.
    void compact();

    QByteArray m_data;
    qsizetype m_start = 0;
};

} // namespace bf
