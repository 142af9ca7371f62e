#include "ChunkCompressor.h"

#include <QThread>

#include <zlib.h>

namespace bf
{

namespace
{

// A deflate stream set up once per thread and reset for every chunk; a reset
// stream gives the same bytes as a newly initialised one.
class Deflater
{
public:
    explicit Deflater(int level)
    {
        m_ok = deflateInit2(&m_z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (m_ok)
            deflateEnd(&m_z);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    void run(CompressedChunk &c)
    {
        if (!m_ok || deflateReset(&m_z) != Z_OK) {
            c.failed = true;
            return;
        }
        c.packed.resize(ChunkCompressor::ChunkSize);
        m_z.next_in = reinterpret_cast<Bytef *>(c.raw.data());
        m_z.avail_in = uInt(c.raw.size());
        m_z.next_out = reinterpret_cast<Bytef *>(c.packed.data());
        m_z.avail_out = uInt(c.packed.size());
        const int rc = deflate(&m_z, Z_FINISH);
        if (rc == Z_STREAM_END) {
            c.fits = true;
            c.packed.resize(qsizetype(m_z.total_out));
        } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
            // The stream did not fit into the buffer: the chunk is stored raw.
            c.fits = false;
            c.packed.clear();
        } else {
            c.failed = true;
            c.packed.clear();
        }
    }

private:
    z_stream m_z{};
    bool m_ok = false;
};

// One zlib stream per block, inflated into at most 16384 bytes. A stream
// that is cut short, has bytes after its end or would give more than one
// chunk is damaged.
class Inflater
{
public:
    Inflater() { m_ok = inflateInit2(&m_z, 15) == Z_OK; }
    ~Inflater()
    {
        if (m_ok)
            inflateEnd(&m_z);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    void run(CompressedChunk &c)
    {
        if (!c.fits) {
            c.raw = std::move(c.packed);
            return;
        }
        if (!m_ok || inflateReset(&m_z) != Z_OK) {
            c.failed = true;
            return;
        }
        c.raw.resize(ChunkCompressor::ChunkSize);
        m_z.next_in = reinterpret_cast<Bytef *>(c.packed.data());
        m_z.avail_in = uInt(c.packed.size());
        m_z.next_out = reinterpret_cast<Bytef *>(c.raw.data());
        m_z.avail_out = uInt(c.raw.size());
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        if (rc != Z_STREAM_END || m_z.avail_in != 0) {
            c.failed = true;
            c.raw.clear();
            return;
        }
        c.raw.resize(qsizetype(m_z.total_out));
    }

private:
    z_stream m_z{};
    bool m_ok = false;
};

} // namespace

// What one thread needs for either direction.
class ChunkCompressor::Worker
{
public:
    explicit Worker(int level) : m_deflater(level) {}
    void run(Job &job)
    {
        if (job.expand)
            m_inflater.run(job.chunk);
        else
            m_deflater.run(job.chunk);
    }

private:
    Deflater m_deflater;
    Inflater m_inflater;
};

CompressedChunk ChunkCompressor::compress(const QByteArray &raw, int level)
{
    CompressedChunk c;
    c.raw = raw;
    Deflater d(level);
    d.run(c);
    return c;
}

ChunkCompressor::ChunkCompressor(int level, int threads, Direction direction) : m_level(level)
{
    if (threads <= 0)
        threads = qMax(1, QThread::idealThreadCount());
    // Expanding is quick: a second thread already keeps up with the reader.
    if (direction == Direction::Expand)
        threads = qMin(threads, 2);
    m_capacity = threads == 1 ? 1 : threads * 4;
    if (threads == 1) {
        m_inline = std::make_unique<Worker>(level);
        return;
    }
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

ChunkCompressor::~ChunkCompressor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_todoReady.notify_all();
    for (std::thread &t : m_workers)
        t.join();
}

void ChunkCompressor::submit(QByteArray raw)
{
    auto job = std::make_shared<Job>();
    job->chunk.raw = std::move(raw);
    enqueue(std::move(job));
}

void ChunkCompressor::submitBlock(QByteArray block, bool isZlib)
{
    auto job = std::make_shared<Job>();
    job->expand = true;
    job->chunk.packed = std::move(block);
    job->chunk.fits = isZlib;
    enqueue(std::move(job));
}

void ChunkCompressor::enqueue(std::shared_ptr<Job> job)
{
    if (m_inline) {
        m_inline->run(*job);
        job->done = true;
        m_inFlight.push_back(std::move(job));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_inFlight.push_back(job);
        m_todo.push_back(std::move(job));
    }
    m_todoReady.notify_one();
}

CompressedChunk ChunkCompressor::takeNext()
{
    std::unique_lock lock(m_mutex);
    std::shared_ptr<Job> job = m_inFlight.front();
    m_jobDone.wait(lock, [&] { return job->done; });
    m_inFlight.pop_front();
    return std::move(job->chunk);
}

void ChunkCompressor::clear()
{
    std::unique_lock lock(m_mutex);
    m_todo.clear();
    // Jobs a worker is handling finish on their own; nobody waits for them.
    m_inFlight.clear();
}

void ChunkCompressor::work()
{
    Worker worker(m_level);
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_todoReady.wait(lock, [&] { return m_stopping || !m_todo.empty(); });
            if (m_stopping)
                return;
            job = m_todo.front();
            m_todo.pop_front();
        }
        worker.run(*job);
        {
            std::lock_guard lock(m_mutex);
            job->done = true;
        }
        m_jobDone.notify_all();
    }
}

} // namespace bf
