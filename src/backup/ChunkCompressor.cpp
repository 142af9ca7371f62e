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

} // namespace

CompressedChunk ChunkCompressor::compress(const QByteArray &raw, int level)
{
    CompressedChunk c;
    c.raw = raw;
    Deflater d(level);
    d.run(c);
    return c;
}

ChunkCompressor::ChunkCompressor(int level, int threads) : m_level(level)
{
    if (threads <= 0)
        threads = qMax(1, QThread::idealThreadCount());
    m_capacity = threads == 1 ? 1 : threads * 4;
    if (threads > 1) {
        for (int i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { work(); });
    }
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
    if (m_workers.empty()) {
        static thread_local std::unique_ptr<Deflater> inlineDeflater;
        static thread_local int inlineLevel = 100;
        if (!inlineDeflater || inlineLevel != m_level) {
            inlineDeflater = std::make_unique<Deflater>(m_level);
            inlineLevel = m_level;
        }
        inlineDeflater->run(job->chunk);
        job->done = true;
        m_inFlight.push_back(job);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_inFlight.push_back(job);
        m_todo.push_back(job);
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
    // Jobs a worker is compressing finish on their own; nobody waits for them.
    m_inFlight.clear();
}

void ChunkCompressor::work()
{
    Deflater deflater(m_level);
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
        deflater.run(job->chunk);
        {
            std::lock_guard lock(m_mutex);
            job->done = true;
        }
        m_jobDone.notify_all();
    }
}

} // namespace bf
