#pragma once

#include <QString>

namespace bf
{

// Server certificates that the user has accepted although they could not be
// verified, one SHA-256 fingerprint per host and port. A later connection to
// the same host and port accepts exactly that certificate without asking.
class CertificateMemory
{
public:
    virtual ~CertificateMemory() = default;

    // The fingerprint accepted for host:port, or an empty string.
    virtual QString acceptedFingerprint(const QString &host, quint16 port) const = 0;
    // Remembers the fingerprint for host:port, replacing an earlier one.
    // Throws bf::Error when it cannot be stored.
    virtual void rememberFingerprint(const QString &host, quint16 port,
                                     const QString &fingerprint) = 0;

    // "host:port", the key under which a fingerprint is kept.
    static QString key(const QString &host, quint16 port)
    {
        return host.toLower() + QLatin1Char(':') + QString::number(port);
    }
};

} // namespace bf
