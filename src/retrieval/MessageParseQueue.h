#pragma once

#include "retrieval/ReceivedMessage.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace bf
{

// Parses retrieved messages on a thread of its own, so that the next
// message is parsed while the one before is being stored and the one after
// is on its way from the server. Messages come out in the order they went
// in. The parser (MessageParser::parse) needs nothing but the bytes, and
// the queue hands over nothing but bytes and the parsed result, so the two
// threads share no other state.
//
// The thread is started with the queue and ended when it is destroyed; a
// message still being parsed then is finished first.
class MessageParseQueue
{
public:
    MessageParseQueue();
    ~MessageParseQueue();
    MessageParseQueue(const MessageParseQueue &) = delete;
    MessageParseQueue &operator=(const MessageParseQueue &) = delete;

    // Starts parsing a whole message (as MessageParser::parse takes it).
    void submit(QByteArray raw);
    // The oldest message submitted and not yet taken, parsed; waits until it
    // is. Must not be called when nothing was submitted.
    ReceivedMessage take();
    // Messages submitted and not yet taken.
    int pending() const { return m_pending; }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_waiting;     // to be parsed, oldest first
    std::deque<ReceivedMessage> m_parsed; // parsed, oldest first
    bool m_stop = false;
    int m_pending = 0; // touched by the owner's thread only
    std::thread m_thread;
};

} // namespace bf
