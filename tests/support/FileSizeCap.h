#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace bf
{

// Caps the size of the files this process writes, for as long as it lives:
// a write that would pass the cap is cut short or fails, as on a full disk.
// Unlike file permissions, the cap holds for every user, root included.
class FileSizeCap
{
public:
    explicit FileSizeCap(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit capped = m_old;
        capped.rlim_cur = rlim_t(bytes);
        // The signal would end the process; the writes are to fail instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeCap(const FileSizeCap &) = delete;
    FileSizeCap &operator=(const FileSizeCap &) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace bf
