#include "RunMarker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace bf
{

RunMarker::RunMarker(const QString &storePath) : m_path(markerPath(storePath))
{
}

RunMarker::~RunMarker()
{
    end();
}

bool RunMarker::begin()
{
    const bool unclean = QFileInfo::exists(m_path);
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        m_made = file.flush();
    }
    return unclean;
}

void RunMarker::end()
{
    if (m_made)
        QFile::remove(m_path);
    m_made = false;
}

} // namespace bf
