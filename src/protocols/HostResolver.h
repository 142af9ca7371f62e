#pragma once

#include <QByteArray>
#include <QString>

#include <netdb.h>

namespace bf
{

// Host-name resolution that can be waited for in slices, so the caller keeps
// its windows alive and can give up at any time (glibc's getaddrinfo_a).
class HostResolver
{
public:
    HostResolver() = default;
    ~HostResolver();
    HostResolver(const HostResolver &) = delete;
    HostResolver &operator=(const HostResolver &) = delete;

    // Starts resolving host for TCP on port. Throws bf::Error when the
    // request cannot be started.
    void start(const QString &host, quint16 port);
    // Waits at most milliseconds; true once the answer is there.
    bool wait(int milliseconds);
    // The addresses found, in the resolver's order; throws bf::Error with the
    // resolver's reason when the name could not be resolved.
    const addrinfo *addresses() const;
    // Gives up on a running request; the object can be destroyed right after.
    void cancel();

    // Opaque: the block that the resolver works on.
    struct Request;

private:
    Request *m_request = nullptr;
};

} // namespace bf
