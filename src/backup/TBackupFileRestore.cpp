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

// The only entry name that Restore() never writes to disk and never offers to OnRestoreFile.
// listArchive() still lists it with its size.
const QString FileListName = QStringLiteral("FILE:LIST");
// Prefix of the name that ends a volume. Three digits follow it, giving the number of the next
// volume, e.g. "NEXT:DISK003".
const QString NextDisk = QStringLiteral("NEXT:DISK");
// No file name comes near this; a longer one is damage, not a name.
constexpr qint32 MaxNameLength = 65536;
// A larger title length counts as damage. A negative one is refused later by readBytes().
constexpr qint32 MaxTitleLength = 16 * 1024 * 1024;

// Names and the title: UTF-8 when they are valid UTF-8 (ours), Windows-1252
// otherwise (8-bit text of older archives).
QString decodeText(const QByteArray &bytes)
{
    // A stateless decoder reports an error for any bytes that are not valid UTF-8. That error is
    // the only thing that chooses the Windows-1252 fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return TextDecoding::decode(bytes, QByteArrayLiteral("windows-1252"));
}

// Every structural failure ends here. walk() catches the throw, removes a partly written file,
// closes the volume and rethrows.
[[noreturn]] void damaged()
{
    throw Error(QStringLiteral("Cannot read archive"));
}

// The parts of a stored name between separators ("\\" or "/"); a name that
// ends in a separator names a folder and gives no parts.
QStringList nameSegments(const QString &name)
{
    // Example: "C:\Mail\in.box" becomes "C:/Mail/in.box" and gives ["C:", "Mail", "in.box"]. Empty
    // parts such as the one in "a//b" are dropped.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.endsWith(QLatin1Char('/')))
        return {};
    return n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// True for a "." or ".." part anywhere, and also for no parts at all (an empty name or a folder
// name). Callers refuse every such name.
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
    // Points either at the owned QFile of the current volume or at the caller's input stream.
    // stream is true in the second case, and then no further volume can be opened.
    QIODevice *dev = nullptr;
    std::unique_ptr<QFile> file;
    bool stream = false;

    void read(char *data, qint64 n)
    {
        // A short read throws, so a truncated archive never yields partial data.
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
        // On a seekable device the length is checked against the bytes left before anything is
        // allocated. Example: 100 bytes left and n = 200 throws at once.
        if (!dev->isSequential() && n > dev->size() - dev->pos())
            damaged();
        QByteArray out;
        while (out.size() < n) {
            // Reads in pieces of at most 1 MiB. A false length on a sequential stream therefore
            // fails at the first short read, with the buffer only one piece ahead of the bytes
            // read.
            const qsizetype piece = qMin<qsizetype>(n - out.size(), 1 << 20);
            const qsizetype at = out.size();
            out.resize(at + piece);
            read(out.data() + at, piece);
        }
        return out;
    }
    void skip(qint64 n)
    {
        // Seekable devices jump over the bytes after the same bounds check. Sequential ones read
        // and drop them. Callers pass at most ChunkSize, so the qint32 cast holds.
        if (!dev->isSequential()) {
            if (n > dev->size() - dev->pos() || !dev->seek(dev->pos() + n))
                damaged();
            return;
        }
        readBytes(qint32(n));
    }
    // Only an owned volume file is closed. A borrowed stream is just forgotten.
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
    // Set from an entry's name until the next entry starts, because its data may still go on in
    // the next volume.
    bool active = false;
    std::unique_ptr<QTemporaryFile> temp; // null when the file is read past
    QString target;
    qint32 date = 0;
    qint64 size = 0;

    // Removes the half-written temporary file, so an error, a throw or a stop leaves no partial
    // file behind.
    void discard()
    {
        if (temp)
            temp->remove();
        temp.reset();
        active = false;
    }
};

// Picks one of three targets. With no folder, the stored absolute path must have no backslash and
// no "." or ".." part. With RestoreFullPath, the path goes below the folder without its drive:
// "C:\Mail\in.box" and "/tmp/r/" give "/tmp/r/Mail/in.box". Otherwise only the last part is used,
// giving "/tmp/r/in.box". False makes walk() fail with CannotReadFile.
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

// Runs when the next entry starts or at a clean end, since only then is the file's data complete.
// active is cleared first, so a second call does nothing.
bool TBackupFile::finishPending(Pending &pending)
{
    if (!pending.active)
        return true;
    pending.active = false;
    if (!pending.temp)
        return true;
    std::unique_ptr<QTemporaryFile> temp = std::move(pending.temp);
    // The handler gets the temporary file while it is still open. It may also change
    // pending.target, and the rename below then uses the changed path.
    if (OnFileRestored)
        OnFileRestored(pending.target, *temp);
    bool ok = temp->flush();
    // The stored DOS date becomes the modification time only when it decodes to a valid date.
    const QDateTime when = fromDosDateTime(pending.date);
    if (when.isValid())
        temp->setFileTime(when, QFileDevice::FileModificationTime);
    temp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
    temp->close();
    ok = ok && temp->error() == QFileDevice::NoError;
    // The temporary file lies in the target's folder, so std::rename stays on one file system and
    // replaces an existing target in one step.
    if (ok)
        ok = std::rename(QFile::encodeName(temp->fileName()).constData(),
                         QFile::encodeName(pending.target).constData()) == 0;
    if (!ok) {
        temp->remove();
        m_error = CannotReadFile;
        return false;
    }
    // After the rename the temporary name no longer exists. The destructor must not try to remove
    // it.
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

// Example: "NEXT:DISK003" gives k = 3. It must have exactly three digits and be above the current
// volume, and a stream cannot go on at all. With OnNeedDisk or dialogs, the question repeats until
// the volume file exists. A false answer ends the run. Without either, a missing volume throws.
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

// Reads one file's data from its signature to its 0 end mark and returns the raw bytes produced.
// Skip jumps over blocks without expanding them. Count expands every block but writes nothing, so
// listing checks the data too. Write also writes the bytes and reports progress.
qint64 TBackupFile::readData(Input &in, DataMode mode, QIODevice *target, int *zlibError)
{
    char sig[4];
    in.read(sig, 4);
    // The signature is the text up to the first zero byte.
    if (!(sig[0] == 'E' && sig[1] == 'C' && sig[2] == '2' && sig[3] == '\0')) {
        // A bad signature while restoring fails only this run with CannotReadFile. In listing or
        // skipping it throws.
        if (mode == DataMode::Write) {
            m_error = CannotReadFile;
            return 0;
        }
        throw Error(QStringLiteral("Invalid archive type"));
    }
    qint64 produced = 0;
    if (mode == DataMode::Skip) {
        while (m_continue) {
            const qint32 n = readBlockLength(in);
            if (n == 0)
                break;
            in.skip(n < 0 ? -qint64(n) : n);
            processEvents();
        }
        return produced;
    }
    // The blocks up to the data's end mark are read ahead on this thread and
    // expanded on the others; they come back in order.
    ChunkCompressor &pipe = *m_expander;
    // The pipe is refilled up to its capacity before each chunk is taken. A block with N > 0 goes
    // in as a zlib stream and N < 0 as raw bytes, e.g. -300 submits 300 stored bytes.
    pipe.clear();
    bool ended = false;
    while (m_continue) {
        while (!ended && pipe.pending() < pipe.capacity()) {
            const qint32 n = readBlockLength(in);
            if (n == 0) {
                ended = true;
                break;
            }
            pipe.submitBlock(in.readBytes(n < 0 ? -n : n), n > 0);
        }
        // Empty only after the end mark was read and every submitted chunk was taken.
        if (pipe.pending() == 0)
            break;
        const CompressedChunk c = pipe.takeNext();
        if (c.failed) {
            pipe.clear();
            *zlibError = CompressionError;
            return produced;
        }
        produced += c.raw.size();
        if (mode == DataMode::Write) {
            // A short write to the temporary file fails the run with CannotReadFile.
            if (target->write(c.raw) != c.raw.size()) {
                pipe.clear();
                m_error = CannotReadFile;
                return produced;
            }
            m_written += c.raw.size();
        }
        processEvents();
        if (mode == DataMode::Write)
            progress(m_currentFile, m_written);
    }
    pipe.clear();
    return produced;
}

qint32 TBackupFile::readBlockLength(Input &in)
{
    const qint32 n = in.readInt();
    // Blocks never hold more than one chunk; anything longer is damage.
    if (n > ChunkCompressor::ChunkSize || n < -ChunkCompressor::ChunkSize)
        damaged();
    return n;
}

bool TBackupFile::Restore(const QString &archiveName, const QString &targetFolder)
{
    return walk(archiveName, targetFolder, nullptr, nullptr);
}

// Unlike Restore(), a missing archive throws here. An error code left by the run, such as
// CompressionError, is also thrown as its text.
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

// Shared by Restore() and listArchive(). A non-null listing means Count mode: no file is written
// and no error is reported at the end.
bool TBackupFile::walk(const QString &archiveName, const QString &targetFolder,
                       QList<Entry> *listing, QString *title)
{
    // The folder gets a trailing separator so placeTarget() can append names: "/tmp/r" becomes
    // "/tmp/r/".
    QString folder = targetFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    m_error = NoError;
    m_processedFiles = 0;
    m_currentFile.clear();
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
    // Busy only once the archive is open. An archive that cannot be opened returns false and
    // leaves busy unset.
    m_busy = true;
    m_volume = 1;
    m_expander =
        std::make_unique<ChunkCompressor>(1, m_threads, ChunkCompressor::Direction::Expand);
    Pending pending;
    try {
        const qint32 titleLength = in.readInt();
        if (titleLength > MaxTitleLength)
            damaged();
        const QString header = decodeText(in.readBytes(titleLength));
        if (title)
            *title = header;
        // Read as unsigned, so a stored -1 becomes 4294967295 and not a negative total.
        m_total = quint32(in.readInt());
        m_fileCount = in.readInt();

        while (m_continue && !m_error) {
            const qint32 len = in.readInt();
            if (len == 0)
                break;
            // An entry with a negative name length is passed over after its four length bytes.
            if (len < 0)
                continue;
            if (len > MaxNameLength)
                damaged();
            const QString name = decodeText(in.readBytes(len));
            int zlibError = NoError;
            if (name.startsWith(NextDisk)) {
                // A continuation with no file before it is damage.
                if (!pending.active)
                    damaged();
                if (!nextVolume(in, archiveName, name))
                    break;
                // The continued data goes the same way as the file it belongs to. In a listing it
                // adds to the last entry's size. For a restored file it is written to the same
                // temporary file. Otherwise it is skipped.
                const qint64 n = readData(in,
                                          listing        ? DataMode::Count
                                          : pending.temp ? DataMode::Write
                                                         : DataMode::Skip,
                                          pending.temp.get(), &zlibError);
                if (listing)
                    listing->last().size += n;
            } else {
                // The previous file is complete only once a new name follows, so it is put in
                // place now. If that fails, the run ends.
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
                        // Dates are compared as packed DOS values. The existing file's time is
                        // packed the same way first. Example: with rmNewer, a stored date equal to
                        // the existing one is not restored.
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
                        // The handler may change both the target path and the decision.
                        if (OnRestoreFile)
                            OnRestoreFile(target, date, doRestore);
                    }
                    if (doRestore) {
                        const QFileInfo ti(target);
                        QDir().mkpath(ti.absolutePath());
                        // When the folder cannot be made, the file is read past rather than
                        // failing the run.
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
                    // The data is read even when the file is not restored, to move on to the next
                    // entry.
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
        m_expander.reset();
        m_busy = false;
        throw;
    }
    // The last file is put in place only after a clean, unstopped end. The discard below removes
    // it when it was not.
    if (!m_error && m_continue)
        finishPending(pending);
    pending.discard();
    in.close();
    const bool result = !m_error && m_continue;
    m_expander.reset();
    progress(m_currentFile, m_total);
    m_busy = false;
    // Only Restore() reports its error here. listArchive() throws it instead.
    if (!listing)
        reportError();
    return result;
}

} // namespace bf
