#include "HostResolver.h"

#include "common/Error.h"

#include <QMutex>

#include <cerrno>
#include <ctime>
#include <vector>

namespace bf
{

// Everything the resolver thread may still touch lives in one block: the
// name, the hints and the control block.
struct HostResolver::Request {
    QByteArray name;
    QByteArray service;
    addrinfo hints{};
    gaicb control{};
};

// A request that could not be cancelled is still being worked on by the
// resolver: it is kept here and freed once it has finished.
static QMutex orphanMutex;
static std::vector<HostResolver::Request *> orphans;

static void freeRequest(HostResolver::Request *request)
{
    if (request->control.ar_result)
        freeaddrinfo(request->control.ar_result);
    delete request;
}

static void freeFinishedOrphans()
{
    QMutexLocker lock(&orphanMutex);
    for (size_t i = 0; i < orphans.size();) {
        if (gai_error(&orphans[i]->control) == EAI_INPROGRESS) {
            ++i;
            continue;
        }
        freeRequest(orphans[i]);
        orphans.erase(orphans.begin() + qsizetype(i));
    }
}

HostResolver::~HostResolver()
{
    cancel();
}

void HostResolver::start(const QString &host, quint16 port)
{
    cancel();
    freeFinishedOrphans();
    auto *request = new Request;
    request->name = host.toUtf8();
    request->service = QByteArray::number(port);
    request->hints.ai_family = AF_UNSPEC;
    request->hints.ai_socktype = SOCK_STREAM;
    // No AI_ADDRCONFIG: on a machine with loopback only it would hide
    // "localhost" itself.
    request->control.ar_name = request->name.constData();
    request->control.ar_service = request->service.constData();
    request->control.ar_request = &request->hints;
    gaicb *list[] = {&request->control};
    const int rc = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (rc != 0) {
        delete request;
        throw Error(QStringLiteral("Could not resolve the host name %1: %2.")
                        .arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
    }
    m_request = request;
}

bool HostResolver::wait(int milliseconds)
{
    if (!m_request)
        return true;
    if (gai_error(&m_request->control) != EAI_INPROGRESS)
        return true;
    const timespec timeout{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    const gaicb *list[] = {&m_request->control};
    gai_suspend(list, 1, &timeout);
    return gai_error(&m_request->control) != EAI_INPROGRESS;
}

const addrinfo *HostResolver::addresses() const
{
    if (!m_request)
        throw Error(QStringLiteral("No host name is being resolved."));
    const int rc = gai_error(&m_request->control);
    if (rc != 0) {
        throw Error(
            QStringLiteral("Could not resolve the host name %1: %2.")
                .arg(QString::fromUtf8(m_request->name), QString::fromLocal8Bit(gai_strerror(rc))));
    }
    return m_request->control.ar_result;
}

void HostResolver::cancel()
{
    if (!m_request)
        return;
    Request *request = m_request;
    m_request = nullptr;
    if (gai_error(&request->control) == EAI_INPROGRESS &&
        gai_cancel(&request->control) == EAI_NOTCANCELED) {
        QMutexLocker lock(&orphanMutex);
        orphans.push_back(request);
        return;
    }
    freeRequest(request);
}

} // namespace bf
