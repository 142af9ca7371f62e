#pragma once

#include <QByteArray>

#include <optional>

namespace bf
{

// Bytes received from a server, cut into lines or counted blocks.
//
//   line = *BYTE (CRLF / LF)      ; the line end is not part of the line
//
// A line may hold at most maxLineLength characters; a longer one is an error
// ("Max line length exceeded.") as soon as it is known to be longer, so a
// server can never make the buffer grow without bound.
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
    // Throws bf::Error("Max line length exceeded.") for an over-long line.
    std::optional<QByteArray> takeLine();
    // Exactly count bytes once that many have arrived, else nothing.
    std::optional<QByteArray> takeBytes(qsizetype count);

private:
    // Taken bytes are only dropped from the front now and then, so that
    // reading many short lines out of a large block stays linear.
    void compact();

    QByteArray m_data;
    qsizetype m_start = 0;
};

} // namespace bf
