// Reading archives: Restore() and listArchive().
#include "TBackupFile.h"

#include "backup/ChunkCompressor.h"
#include "common/Error.h"
#include "retrieval/TextDecoding.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstdio>

#include <zlib.h>

namespace bf
{

namespace
{

const QString FileListName = QStringLiteral("FILE:LIST");
const QString NextDisk = QStringLiteral("NEXT:DISK");
// No file name comes near this; a longer one is damage, not a name.
constexpr qint32 MaxNameLength = 65536;
constexpr qint32 MaxTitleLength = 16 * 1024 * 1024;

// Names and the title: UTF-8 when they are valid UTF-8 (ours), Windows-1252
// otherwise (8-bit text of older archives).
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return TextDecoding::decode(bytes, QByteArrayLiteral("windows-1252"));
}

[[noreturn]] void damaged()
{
    throw Error(QStringLiteral("Cannot read archive"));
}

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

    // The chunk the block holds, or false.
    bool run(QByteArray &in, QByteArray &out)
    {
        if (!m_ok || inflateReset(&m_z) != Z_OK)
            return false;
        out.resize(ChunkCompressor::ChunkSize);
        m_z.next_in = reinterpret_cast<Bytef *>(in.data());
        m_z.avail_in = uInt(in.size());
        m_z.next_out = reinterpret_cast<Bytef *>(out.data());
        m_z.avail_out = uInt(out.size());
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        if (rc != Z_STREAM_END || m_z.avail_in != 0)
            return false;
        out.resize(qsizetype(m_z.total_out));
        return true;
    }

private:
    z_stream m_z{};
    bool m_ok = false;
};

// The parts of a stored name between separators ("\\" or "/"); a name that
// ends in a separator names a folder and gives no parts.
QStringList nameSegments(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.endsWith(QLatin1Char('/')))
        return {};
    return n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool hasUnsafeSegment(const QStringList &segments)
{
    for (const QString &s : segments) {
        if (s == QLatin1String(".") || s == QLatin1String(".."))
            return true;
    }
    return segments.isEmpty();
}

} // namespace

// The archive being read: the current volume.
struct TBackupFile::Input {
    QIODevice *dev = nullptr;
    std::unique_ptr<QFile> file;
    bool stream = false;

    void read(char *data, qint64 n)
    {
        if (n > 0 && dev->read(data, n) != n)
            damaged();
    }
    qint32 readInt()
    {
        char b[4];
        read(b, 4);
        return qFromLittleEndian<qint32>(b);
    }
    // n bytes, refused when the archive cannot hold them. A stream is read
    // in pieces, so a huge length never becomes a huge allocation.
    QByteArray readBytes(qint32 n)
    {
        if (n < 0)
            damaged();
        if (!dev->isSequential() && n > dev->size() - dev->pos())
            damaged();
        QByteArray out;
        while (out.size() < n) {
            const qsizetype piece = qMin<qsizetype>(n - out.size(), 1 << 20);
            const qsizetype at = out.size();
            out.resize(at + piece);
            read(out.data() + at, piece);
        }
        return out;
    }
    void skip(qint64 n)
    {
        if (!dev->isSequential()) {
            if (n > dev->size() - dev->pos() || !dev->seek(dev->pos() + n))
                damaged();
            return;
        }
        readBytes(qint32(n));
    }
    void close()
    {
        if (file)
            file->close();
        file.reset();
        dev = nullptr;
    }
};

// The file in work while its data is read (it may go on in the next volume):
// written under a temporary name beside its target and put in place only
// when all of its data was read.
struct TBackupFile::Pending {
    bool active = false;
    std::unique_ptr<QTemporaryFile> temp; // null when the file is read past
    QString target;
    qint32 date = 0;
    qint64 size = 0;

    void discard()
    {
        if (temp)
            temp->remove();
        temp.reset();
        active = false;
    }
};

bool TBackupFile::placeTarget(const QString &stored, const QString &folder, QString &target) const
{
    const QStringList segments = nameSegments(stored);
    if (folder.isEmpty()) {
        // Back to the stored full path; only a plain absolute path is taken.
        if (!QDir::isAbsolutePath(stored) || stored.contains(QLatin1Char('\\')) ||
            hasUnsafeSegment(segments))
            return false;
        target = QDir::cleanPath(stored);
        return true;
    }
    if (RestoreFullPath) {
        // Below the target folder with the stored path less its drive.
        QStringList rel = segments;
        if (!rel.isEmpty() && rel.first().size() == 2 && rel.first().at(1) == QLatin1Char(':'))
            rel.removeFirst();
        if (hasUnsafeSegment(rel))
            return false;
        target = folder + rel.join(QLatin1Char('/'));
        return true;
    }
    const QString part = segments.isEmpty() ? QString() : segments.last();
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return false;
    target = folder + part;
    return true;
}

bool TBackupFile::finishPending(Pending &pending)
{
    if (!pending.active)
        return true;
    pending.active = false;
    if (!pending.temp)
        return true;
    std::unique_ptr<QTemporaryFile> temp = std::move(pending.temp);
    if (OnFileRestored)
        OnFileRestored(pending.target, *temp);
    bool ok = temp->flush();
    const QDateTime when = fromDosDateTime(pending.date);
    if (when.isValid())
        temp->setFileTime(when, QFileDevice::FileModificationTime);
    temp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
    temp->close();
    ok = ok && temp->error() == QFileDevice::NoError;
    if (ok)
        ok = std::rename(QFile::encodeName(temp->fileName()).constData(),
                         QFile::encodeName(pending.target).constData()) == 0;
    if (!ok) {
        temp->remove();
        m_error = CannotReadFile;
        return false;
    }
    temp->setAutoRemove(false);
    ++m_processedFiles;
    return true;
}

void TBackupFile::openVolume(Input &in, const QString &name)
{
    in.file = std::make_unique<QFile>(name);
    if (!in.file->open(QIODevice::ReadOnly))
        damaged();
    in.dev = in.file.get();
}

bool TBackupFile::nextVolume(Input &in, const QString &archiveName, const QString &name)
{
    // Volumes only go forward: one that names itself or an earlier one
    // would make the run go round for ever.
    const QString digits = name.mid(NextDisk.size());
    bool ok = false;
    const int k = digits.toInt(&ok);
    if (in.stream || digits.size() != 3 || !ok || k <= m_volume)
        damaged();
    in.close();
    m_volume = quint16(k);
    const QString volume = volumeName(archiveName, k);
    if (OnNeedDisk || m_dialogs) {
        do {
            if (!askDisk(m_volume))
                return false;
        } while (!QFileInfo::exists(volume));
    } else if (!QFileInfo::exists(volume)) {
        damaged();
    }
    openVolume(in, volume);
    return true;
}

qint64 TBackupFile::readData(Input &in, DataMode mode, QIODevice *target, int *zlibError)
{
    char sig[4];
    in.read(sig, 4);
    // The signature is the text up to the first zero byte.
    if (!(sig[0] == 'E' && sig[1] == 'C' && sig[2] == '2' && sig[3] == '\0')) {
        if (mode == DataMode::Write) {
            m_error = CannotReadFile;
            return 0;
        }
        throw Error(QStringLiteral("Invalid archive type"));
    }
    static thread_local Inflater inflater;
    qint64 produced = 0;
    QByteArray block;
    QByteArray chunk;
    while (m_continue) {
        const qint32 n = in.readInt();
        if (n == 0)
            break;
        // Blocks never hold more than one chunk; anything longer is damage.
        if (n > ChunkCompressor::ChunkSize || n < -ChunkCompressor::ChunkSize)
            damaged();
        const qint32 len = n < 0 ? -n : n;
        if (mode == DataMode::Skip) {
            in.skip(len);
        } else {
            block = in.readBytes(len);
            const QByteArray *data = &block;
            if (n > 0) {
                if (!inflater.run(block, chunk)) {
                    *zlibError = CompressionError;
                    return produced;
                }
                data = &chunk;
            }
            produced += data->size();
            if (mode == DataMode::Write) {
                if (target->write(*data) != data->size()) {
                    m_error = CannotReadFile;
                    return produced;
                }
                m_written += data->size();
            }
        }
        processEvents();
        if (mode == DataMode::Write)
            progress(m_currentFile, m_written);
    }
    return produced;
}

bool TBackupFile::Restore(const QString &archiveName, const QString &targetFolder)
{
    return walk(archiveName, targetFolder, nullptr, nullptr);
}

QList<TBackupFile::Entry> TBackupFile::listArchive(const QString &archiveName, QString *title)
{
    if (archiveName != streamName() && !QFileInfo::exists(archiveName))
        damaged();
    QList<Entry> entries;
    walk(archiveName, QString(), &entries, title);
    if (m_error)
        throw Error(errorText(m_error));
    return entries;
}

bool TBackupFile::walk(const QString &archiveName, const QString &targetFolder,
                       QList<Entry> *listing, QString *title)
{
    QString folder = targetFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    m_error = NoError;
    m_processedFiles = 0;
    m_written = m_processed = 0;
    m_continue = true;
    m_lastPercent = -1;

    Input in;
    if (archiveName == streamName()) {
        if (!m_inputStream)
            return false;
        in.dev = m_inputStream;
        in.stream = true;
    } else {
        in.file = std::make_unique<QFile>(archiveName);
        if (!in.file->open(QIODevice::ReadOnly))
            return false;
        in.dev = in.file.get();
    }
    m_busy = true;
    m_volume = 1;
    Pending pending;
    try {
        const qint32 titleLength = in.readInt();
        if (titleLength > MaxTitleLength)
            damaged();
        const QString header = decodeText(in.readBytes(titleLength));
        if (title)
            *title = header;
        m_total = quint32(in.readInt());
        m_fileCount = in.readInt();

        while (m_continue && !m_error) {
            const qint32 len = in.readInt();
            if (len == 0)
                break;
            if (len < 0)
                continue;
            if (len > MaxNameLength)
                damaged();
            const QString name = decodeText(in.readBytes(len));
            int zlibError = NoError;
            if (name.startsWith(NextDisk)) {
                if (!pending.active)
                    damaged();
                if (!nextVolume(in, archiveName, name))
                    break;
                const qint64 n = readData(in,
                                          listing        ? DataMode::Count
                                          : pending.temp ? DataMode::Write
                                                         : DataMode::Skip,
                                          pending.temp.get(), &zlibError);
                if (listing)
                    listing->last().size += n;
            } else {
                if (!finishPending(pending))
                    break;
                const qint32 date = in.readInt();
                m_currentFile = name;
                pending.active = true;
                pending.date = date;
                if (listing) {
                    listing->append({name, date, 0});
                    listing->last().size = readData(in, DataMode::Count, nullptr, &zlibError);
                } else {
                    bool doRestore = false;
                    QString target;
                    if (name != FileListName) {
                        if (!placeTarget(name, folder, target)) {
                            m_error = CannotReadFile;
                            break;
                        }
                        const QFileInfo existing(target);
                        const bool exists = existing.exists();
                        const qint32 existingDate =
                            exists ? toDosDateTime(existing.lastModified()) : 0;
                        switch (RestoreMode) {
                        case rmAll:
                            doRestore = true;
                            break;
                        case rmNoOverwrite:
                            doRestore = !exists;
                            break;
                        case rmNewer:
                            doRestore = !exists || existingDate < date;
                            break;
                        case rmExisting:
                            doRestore = exists;
                            break;
                        case rmExistingNewer:
                            doRestore = exists && existingDate < date;
                            break;
                        }
                        if (OnRestoreFile)
                            OnRestoreFile(target, date, doRestore);
                    }
                    if (doRestore) {
                        const QFileInfo ti(target);
                        QDir().mkpath(ti.absolutePath());
                        if (!QFileInfo(ti.absolutePath()).isDir())
                            doRestore = false;
                    }
                    if (doRestore) {
                        const QFileInfo ti(target);
                        pending.target = ti.absoluteFilePath();
                        pending.temp = std::make_unique<QTemporaryFile>(
                            ti.absolutePath() + QStringLiteral("/.") + ti.fileName() +
                            QStringLiteral(".XXXXXX"));
                        if (!pending.temp->open()) {
                            pending.temp.reset();
                            m_error = CannotReadFile;
                            break;
                        }
                    }
                    readData(in, pending.temp ? DataMode::Write : DataMode::Skip,
                             pending.temp.get(), &zlibError);
                }
            }
            if (zlibError) {
                m_error = zlibError;
                m_continue = false;
            }
        }
    } catch (...) {
        pending.discard();
        in.close();
        m_busy = false;
        throw;
    }
    if (!m_error && m_continue)
        finishPending(pending);
    pending.discard();
    in.close();
    const bool result = !m_error && m_continue;
    progress(m_currentFile, m_total);
    m_busy = false;
    if (!listing)
        reportError();
    return result;
}

} // namespace bf
