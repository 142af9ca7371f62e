#include "MessageParseQueue.h"

#include "retrieval/MessageParser.h"

namespace bf
{

MessageParseQueue::MessageParseQueue()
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

void MessageParseQueue::submit(QByteArray raw)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(std::move(raw));
    }
    ++m_pending;
    m_changed.notify_all();
}

ReceivedMessage MessageParseQueue::take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_parsed.empty(); });
    ReceivedMessage message = std::move(m_parsed.front());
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
        QByteArray raw = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        ReceivedMessage message = MessageParser::parse(raw);
        raw = QByteArray(); // the bytes are freed on this thread, not under the lock
        lock.lock();
        m_parsed.push_back(std::move(message));
        m_changed.notify_all();
    }
}

} // namespace bf
