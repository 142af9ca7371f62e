// Fuzzes reading backup archives (build and run: see CMakeLists.txt here).
// Each input is listed and restored as a stream archive into a fresh folder,
// with and without stored paths. A damaged archive may only end in the
// archive's own error; a restore may only write inside its folder, and
// never more than the archive could hold.
#include "backup/TBackupFile.h"
#include "common/Error.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{

qint64 bytesBelow(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir base;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (bool fullPath : {false, true}) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        bf::TBackupFile bf;
        bf.setInputStream(&in);
        bf.RestoreFullPath = fullPath;
        const QString target = base.path() + QStringLiteral("/t");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        try {
            bf.Restore(bf::TBackupFile::streamName(), target);
        } catch (const bf::Error &) {
        }
        // Nothing beside the target folder, and no more data than one
        // 16384-byte chunk per 8 archive bytes.
        if (QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) !=
            QStringList{QStringLiteral("t")})
            std::abort();
        if (bytesBelow(target) > qint64(size / 8 + 1) * 16384)
            std::abort();
        in.seek(0);
        try {
            bf.listArchive(bf::TBackupFile::streamName());
        } catch (const bf::Error &) {
        }
    }
    return 0;
}
