#include "LineBuffer.h"

#include "common/Error.h"

#include <utility>

namespace bf
{

static Error lineTooLong()
{
    return Error(QStringLiteral("Max line length exceeded."));
}

void LineBuffer::append(const QByteArray &bytes)
{
    compact();
    m_data.append(bytes);
}

void LineBuffer::clear()
{
    m_data.clear();
    m_start = 0;
}

void LineBuffer::compact()
{
    if (m_start > 0 && m_start >= m_data.size() / 2) {
        m_data.remove(0, m_start);
        m_start = 0;
    }
}

std::optional<QByteArray> LineBuffer::takeLine(qsizetype maxLength)
{
    const qsizetype end = m_data.indexOf('\n', m_start);
    if (end < 0) {
        // Room for the longest allowed line and the CR of its line end.
        const qsizetype waiting = size();
        if (waiting > maxLength + 1 || (waiting == maxLength + 1 && !m_data.endsWith('\r')))
            throw lineTooLong();
        return std::nullopt;
    }
    qsizetype length = end - m_start;
    if (length > 0 && m_data.at(end - 1) == '\r')
        --length;
    if (length > maxLength)
        throw lineTooLong();
    // A large line (an HTML mail on one line) is handed over where it lies,
    // as a large block is: the buffer would otherwise keep its room, and a
    // copy of it, while the message is stored.
    if (length >= LargeBlock && m_data.size() - (end + 1) <= length) {
        QByteArray line = std::exchange(m_data, QByteArray());
        m_data = line.mid(end + 1);
        line.truncate(m_start + length);
        line.remove(0, m_start);
        m_start = 0;
        return line;
    }
    QByteArray line = m_data.mid(m_start, length);
    m_start = end + 1;
    return line;
}

std::optional<QByteArray> LineBuffer::takeBytes(qsizetype count)
{
    if (size() < count)
        return std::nullopt;
    // A large block (a whole message as an IMAP literal) is handed over where
    // it lies when little follows it: only what follows is copied, into a
    // buffer of its own, so the message is never held twice.
    if (count >= LargeBlock && size() - count <= count) {
        QByteArray block = std::exchange(m_data, QByteArray());
        m_data = block.mid(m_start + count);
        block.truncate(m_start + count);
        block.remove(0, m_start);
        m_start = 0;
        return block;
    }
    QByteArray block = m_data.mid(m_start, count);
    m_start += count;
    return block;
}

bool LineBuffer::skipLine()
{
    const qsizetype end = m_data.indexOf('\n', m_start);
    if (end < 0) {
        clear();
        return false;
    }
    m_start = end + 1;
    return true;
}

qsizetype LineBuffer::skipBytes(qsizetype count)
{
    const qsizetype dropped = qMin(count, size());
    m_start += dropped;
    if (m_start == m_data.size())
        clear();
    return dropped;
}

} // namespace bf
