#include "MessageParseQueue.h"

#include "retrieval/MessageParser.h"
#include "retrieval/ReceivedMessageStorer.h"

#include <utility>

namespace bf
{

MessageParseQueue::MessageParseQueue(std::function<QDateTime()> now) : m_now(std::move(now))
{
    // The MIME library is set up once per process, by the first parse; that
    // first parse happens here, on the owner's thread, rather than on two
    // threads at once.
    MessageParser::parseHeader(QByteArray("Subject: x\r\n"));
    m_thread = std::thread([this] { run(); });
}

MessageParseQueue::~MessageParseQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void MessageParseQueue::submit(QByteArray raw, bool headerOnly)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back({std::move(raw), headerOnly});
    }
    ++m_pending;
    m_changed.notify_all();
}

MessageParseQueue::Parsed MessageParseQueue::take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_parsed.empty(); });
    Parsed message = std::move(m_parsed.front());
    m_parsed.pop_front();
    --m_pending;
    return message;
}

void MessageParseQueue::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_waiting.empty())
            return; // stopped, and nothing left to parse
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        Parsed message;
        // The bytes are let go as soon as they are parsed (on this thread, not
        // under the lock), so a large message is not held while its header
        // text is made.
        if (job.headerOnly) {
            message.message =
                MessageParser::parseHeaderFields(std::exchange(job.raw, QByteArray()));
        } else {
            message.message = MessageParser::parse(std::exchange(job.raw, QByteArray()));
            if (m_now) {
                message.headerBytes = ReceivedMessageStorer::headerBytes(message.message, m_now());
                message.message.rawHeader = QString();
            }
        }
        lock.lock();
        m_parsed.push_back(std::move(message));
        m_changed.notify_all();
    }
}

} // namespace bf
