#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bf
{

// One chunk of a file as the archive stores it: the zlib stream of the chunk
// when it fits into one 16384-byte buffer, otherwise the chunk itself.
struct CompressedChunk {
    QByteArray raw;    // the chunk of the file
    QByteArray packed; // the complete zlib stream when fits is true
    bool fits = false;
    bool failed = false; // the library refused, or (expanding) the block is damaged
};

// Compresses the chunks of a backup, or expands the blocks of a restore, on
// several threads. Chunks are independent zlib streams, so each is handled
// alone and the result does not depend on how many threads took part;
// takeNext() hands them back in the order they were submitted. The caller
// keeps at most capacity() chunks in flight.
class ChunkCompressor
{
public:
    static constexpr int ChunkSize = 16384;
    enum class Direction { Compress, Expand };

    // level: the zlib level (-1, 0, 1 or 9) when compressing. threads: 0 for
    // one per core; with 1 every chunk is handled on the caller's thread.
    ChunkCompressor(int level, int threads, Direction direction = Direction::Compress);
    ~ChunkCompressor();
    ChunkCompressor(const ChunkCompressor &) = delete;
    ChunkCompressor &operator=(const ChunkCompressor &) = delete;

    // Compresses one chunk as the archive format does: deflate with window
    // bits 15, memory level 8 and the default strategy, one call with the
    // finish flag into a 16384-byte buffer.
    static CompressedChunk compress(const QByteArray &raw, int level);

    int capacity() const { return m_capacity; }
    int pending() const { return int(m_inFlight.size()); }

    // Compressing: a chunk of the file.
    void submit(QByteArray raw);
    // Expanding: a block as stored. A zlib block must be one complete stream
    // of at most one chunk; a raw block is taken as it is. The chunk comes
    // back in raw, with failed set for a damaged block.
    void submitBlock(QByteArray block, bool isZlib);
    // Waits for the oldest submitted chunk. Only when pending() > 0.
    CompressedChunk takeNext();
    // Forgets every chunk in flight (a run that stops).
    void clear();

private:
    struct Job {
        CompressedChunk chunk;
        bool expand = false;
        bool done = false;
    };
    class Worker;
    void enqueue(std::shared_ptr<Job> job);
    void work();

    int m_level;
    int m_capacity = 1;
    std::unique_ptr<Worker> m_inline;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_todoReady;
    std::condition_variable m_jobDone;
    std::deque<std::shared_ptr<Job>> m_todo;
    std::deque<std::shared_ptr<Job>> m_inFlight;
    bool m_stopping = false;
};

} // namespace bf
