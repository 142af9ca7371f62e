#pragma once

#include "retrieval/ReceivedMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace bf
{

// Parses retrieved messages (or header blocks) on a thread of its own, so
// that the next message is parsed while the one before is being stored and
// the one after is on its way from the server. Messages come out in the
// order they went in. The parser (MessageParser) and the header block
// generator need nothing but the bytes and the clock, and the queue hands
// over nothing but bytes and results, so the two threads share no other
// state.
//
// The thread is started with the queue and ended when it is destroyed; the
// messages still waiting then are finished first.
class MessageParseQueue
{
public:
    struct Parsed {
        ReceivedMessage message;
        // The header block to store (ReceivedMessageStorer::headerBytes) of a
        // whole message, when the queue was given a clock; else empty.
        QByteArray headerBytes;
    };

    // With a clock, the header block of every whole message is made as well,
    // and the message's rawHeader is let go once the block is made from it
    // (the block holds those lines, and the storer reads no other copy).
    explicit MessageParseQueue(std::function<QDateTime()> now = {});
    ~MessageParseQueue();
    MessageParseQueue(const MessageParseQueue &) = delete;
    MessageParseQueue &operator=(const MessageParseQueue &) = delete;

    // Starts parsing a whole message (as MessageParser::parse takes it).
    void submit(QByteArray raw) { submit(std::move(raw), false); }
    // Starts parsing a header block alone, for a list of headers: its fields,
    // without the received lines (MessageParser::parseHeaderFields).
    void submitHeader(QByteArray header) { submit(std::move(header), true); }
    // The oldest message submitted and not yet taken, parsed; waits until it
    // is. Must not be called when nothing was submitted.
    Parsed take();
    // Messages submitted and not yet taken.
    int pending() const { return m_pending; }

private:
    struct Job {
        QByteArray raw;
        bool headerOnly;
    };

    void submit(QByteArray raw, bool headerOnly);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<QDateTime()> m_now;
    std::deque<Job> m_waiting;   // to be parsed, oldest first
    std::deque<Parsed> m_parsed; // parsed, oldest first
    bool m_stop = false;
    int m_pending = 0; // touched by the owner's thread only
    std::thread m_thread;
};

} // namespace bf
