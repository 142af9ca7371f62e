/*
 * Reads and writes accepted certificate fingerprints in the settings, one value per host and port
 * under one section.
 */
#include "SettingsCertificateMemory.h"

#include "settings/Settings.h"

namespace bf
{

QString SettingsCertificateMemory::acceptedFingerprint(const QString &host, quint16 port) const
{
    // An unknown host and port gives an empty string; surrounding whitespace is trimmed.
    return m_settings.readString(section(), key(host, port), QString()).trimmed();
}

void SettingsCertificateMemory::rememberFingerprint(const QString &host, quint16 port,
                                                    const QString &fingerprint)
{
    m_settings.writeString(section(), key(host, port), fingerprint);
}

} // namespace bf
