#pragma once

#include "protocols/CertificateMemory.h"

namespace bf
{

class Settings;

// Accepted certificates kept in the settings file: section "Certificates",
// key "host:port", value the SHA-256 fingerprint.
class SettingsCertificateMemory : public CertificateMemory
{
public:
    explicit SettingsCertificateMemory(Settings &settings) : m_settings(settings) {}

    QString acceptedFingerprint(const QString &host, quint16 port) const override;
    // Throws bf::Error when the settings file cannot be written.
    void rememberFingerprint(const QString &host, quint16 port,
                             const QString &fingerprint) override;

    static QString section() { return QStringLiteral("Certificates"); }

private:
    Settings &m_settings;
};

} // namespace bf
