/*
 * Writes archives in a chunked, optionally multi-volume format, either to files or to a
 * caller-supplied stream. Backup expands the file list and masks with findFiles and addEntry and
 * can add a list of stored names, dates and sizes as a first entry. It then writes a header of
 * title, total size and count, and for each file its name, a DOS time stamp and one or more
 * segments from writeFile, each segment a signature followed by length-prefixed chunks from a
 * ChunkCompressor and a zero. When a volume fills, switchVolume writes a marker, asks for the next
 * disk and opens the next volume. Output writes every volume into a hidden temporary file and
 * renames them all into place only after the whole archive succeeds, and removes them on failure.
 * Progress, errors and disk requests go to the On* callbacks when set, otherwise to the dialogs.
 */
#include "TBackupFile.h"

#include "backup/ChunkCompressor.h"
#include "common/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QtEndian>

#include <cstdio>

#include <zlib.h>

namespace bf
{

namespace
{

// Four bytes written at the start of every segment of a file's data.
const char Signature[4] = {'E', 'C', '2', '\0'};
// Stored name of the optional file-ID entry; it is written in place of a path.
const QString FileListName = QStringLiteral("FILE:LIST");

QByteArray int32Bytes(qint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    // Integers are always stored little-endian, whatever the machine's byte order.
    qToLittleEndian(v, b.data());
    return b;
}

// Names and the title are 8-bit text in the archive; ours are the file
// system's bytes (UTF-8).
QByteArray nameBytes(const QString &name)
{
    return name.toUtf8();
}

} // namespace

// The archive being written: the current volume and the temporary files
// that become the volumes once the whole archive is written.
struct TBackupFile::Output {
    // Points at the current volume's temporary file, or at the caller's stream when stream is
    // true; null between volumes.
    QIODevice *dev = nullptr;
    std::unique_ptr<QTemporaryFile> file;
    bool stream = false;
    // Sticky: after the first failed write, open, flush or close every later write is refused and
    // closeVolume reports false.
    bool ok = true;
    // Compared against MaxSize by writeFile to decide when a volume is full; reset by create.
    qint64 size = 0; // bytes in the current volume
    // temps and finals are parallel: temps[i] is renamed to finals[i] by commit.
    QStringList temps;
    QStringList finals;

    bool create(const QString &finalName)
    {
        const QFileInfo fi(finalName);
        // The temporary name is hidden and sits in the target's own folder, so the final rename
        // never has to cross file systems.
        file = std::make_unique<QTemporaryFile>(fi.absolutePath() + QStringLiteral("/.") +
                                                fi.fileName() + QStringLiteral(".XXXXXX"));
        // The file must outlive the QTemporaryFile object, which closeVolume resets; commit or
        // discard then deal with it by name.
        file->setAutoRemove(false);
        if (!file->open()) {
            file.reset();
            return ok = false;
        }
        temps << file->fileName();
        finals << fi.absoluteFilePath();
        dev = file.get();
        size = 0;
        return true;
    }
    bool closeVolume()
    {
        if (file) {
            // A failed flush or a close error is folded into the sticky flag; with no file open,
            // as for a stream, the flag is returned unchanged.
            ok = file->flush() && ok;
            file->close();
            ok = ok && file->error() == QFileDevice::NoError;
            file.reset();
        }
        dev = nullptr;
        return ok;
    }
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool write(const char *data, qint64 n)
    {
        if (!ok || !dev)
            return false;
        if (dev->write(data, n) != n)
            return ok = false;
        size += n;
        return true;
    }
    bool writeInt(qint32 v) { return write(int32Bytes(v)); }
    // Length first, then the bytes: "ab" becomes 02 00 00 00 followed by 'a' 'b'.
    bool writeString(const QByteArray &s) { return writeInt(qint32(s.size())) && write(s); }
    // Puts the finished volumes in place of any files of their names.
    bool commit()
    {
        // Renames in order and stops at the first failure, leaving temps listed so discard can
        // remove what is left.
        for (int i = 0; i < temps.size(); ++i) {
            if (std::rename(QFile::encodeName(temps[i]).constData(),
                            QFile::encodeName(finals[i]).constData()) != 0)
                return false;
        }
        temps.clear();
        return true;
    }
    void discard()
    {
        closeVolume();
        for (const QString &t : std::as_const(temps))
            QFile::remove(t);
        temps.clear();
    }
};

QString TBackupFile::errorText(int code)
{
    switch (code) {
    case CannotReadFile:
        return QStringLiteral("Cannot read file");
    case OverwritingFailed:
        return QStringLiteral("Overwriting file failed");
    case CannotReadArchive:
        return QStringLiteral("Cannot read archive");
    case CannotWriteArchive:
        return QStringLiteral("Cannot write to archive");
    case InvalidArchiveType:
        return QStringLiteral("Invalid archive type");
    case CompressionError:
        return QStringLiteral("Compression error");
    case CannotCreateFileIdTemp:
        return QStringLiteral("Cannot create temporary file to save the file IDs");
    default:
        // Codes without a text, NoError among them, give an empty string.
        return QString();
    }
}

TBackupFile::TBackupFile(Dialogs *dialogs) : m_dialogs(dialogs)
{
}

TBackupFile::~TBackupFile() = default;

void TBackupFile::setBackupMode(TBackupMode mode)
{
    m_backupMode = mode;
    // Incremental mode turns SetArchiveFlag on; the other modes leave it as it was.
    if (mode == bmIncremental)
        SetArchiveFlag = true;
}

void TBackupFile::setStoredName(const QString &file, const QString &storedName)
{
    // Keys are absolute paths, and an empty stored name removes the mapping.
    const QString key = QFileInfo(file).absoluteFilePath();
    if (storedName.isEmpty())
        m_storedNames.remove(key);
    else
        m_storedNames.insert(key, storedName);
}

QString TBackupFile::storedName(const QString &file) const
{
    // The path is looked up as given; without a mapping the path itself is used, and either way
    // the stored name is lower case.
    return m_storedNames.value(file, file).toLower();
}

int TBackupFile::zlibLevel() const
{
    // An explicit level from 0 to 9 wins over CompressionLevel; any other value falls through to
    // the mapping, and a level the switch does not handle gives 1.
    if (m_zlibLevel >= 0 && m_zlibLevel <= 9)
        return m_zlibLevel;
    switch (CompressionLevel) {
    case clFastest:
        return 1;
    case clNone:
        return 0;
    case clDefault:
        return Z_DEFAULT_COMPRESSION;
    case clMax:
        return 9;
    }
    return 1;
}

QString TBackupFile::volumeName(const QString &archiveName, int k)
{
    const QString digits = QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
    const int slash =
        qMax(archiveName.lastIndexOf(QLatin1Char('/')), archiveName.lastIndexOf(QLatin1Char('\\')));
    const int dot = archiveName.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last separator counts as an extension: "dir/x.bak" with k 2 gives
    // "dir/x.002", while "dir.v/x" gives "dir.v/x.002".
    const QString base = dot > slash ? archiveName.left(dot) : archiveName;
    return base + QLatin1Char('.') + digits;
}

qint32 TBackupFile::toDosDateTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    // DOS time covers 1980 to 2107, so earlier or invalid dates become the first instant and later
    // ones the last.
    if (!d.isValid() || d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    const quint32 date = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    // Seconds are kept in two-second steps: 14:30:45 packs as (14 << 11) | (30 << 5) | 22 = 29654
    // and reads back as 14:30:44.
    const quint32 clock = quint32((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return qint32((date << 16) | clock);
}

QDateTime TBackupFile::fromDosDateTime(qint32 value)
{
    const quint32 v = quint32(value);
    const int date = int(v >> 16);
    const int clock = int(v & 0xffff);
    const QDate d(1980 + (date >> 9), (date >> 5) & 15, date & 31);
    const QTime t((clock >> 11) & 31, (clock >> 5) & 63, (clock & 31) * 2);
    // A field that does not form a real date or time, such as month 0, gives a null QDateTime.
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

// ---- Building the file list --------------------------------------------------

QStringList TBackupFile::findFiles(const QStringList &fileList, const QString &archiveName) const
{
    QStringList files;
    QSet<QString> seen;
    // For a stream there is no archive file to leave out, so the key stays empty and matches no
    // file.
    const QString archiveKey = archiveName == streamName()
                                   ? QString()
                                   : QFileInfo(archiveName).absoluteFilePath().toLower();
    for (const QString &entry : fileList)
        addEntry(entry.trimmed(), files, seen, archiveKey);
    return files;
}

void TBackupFile::addEntry(const QString &entry, QStringList &files, QSet<QString> &seen,
                           const QString &archiveKey) const
{
    // "mask /s" searches the mask's folder and every folder below it, the
    // subfolders first. The switch needs its blank: "/s" alone is too common
    // a start of a folder name here.
    QString mask = entry;
    // The suffix is three characters, blank included, and is cut off before the mask is split into
    // folder and pattern.
    const bool recursive = entry.endsWith(QLatin1String(" /s"), Qt::CaseInsensitive);
    if (recursive)
        mask = entry.left(entry.size() - 3).trimmed();
    if (mask.isEmpty())
        return;
    const QFileInfo mi(mask);
    const QDir folder(mi.absolutePath());
    const QString pattern = mi.fileName();
    if (recursive) {
        // Symlinked folders are not followed, and subfolders are visited in case-insensitive name
        // order, each with the same pattern and the switch added again.
        const QStringList subs = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                                      QDir::System | QDir::NoSymLinks,
                                                  QDir::Name | QDir::IgnoreCase);
        for (const QString &sub : subs)
            addEntry(folder.filePath(sub) + QLatin1Char('/') + pattern + QStringLiteral(" /s"),
                     files, seen, archiveKey);
    }
    // Masks match without regard to case, like the names the archive stores.
    const QFileInfoList found =
        folder.entryInfoList(QStringList{pattern}, QDir::Files | QDir::Hidden | QDir::System,
                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : found) {
        const QString path = fi.absoluteFilePath();
        const QString key = path.toLower();
        // The archive being written is never taken into itself, even when a mask matches it.
        if (seen.contains(key) || key == archiveKey)
            continue;
        // There is no archive attribute here: every file counts as changed,
        // so an incremental run takes what a full one takes.
        seen.insert(key);
        files << path;
    }
}

// ---- Backup ----------------------------------------------------------------

bool TBackupFile::Backup(const QStringList &fileList, const QString &archiveName)
{
    // Every counter is reset, so one component can run several backups in turn.
    m_error = NoError;
    m_busy = true;
    m_total = m_processed = m_written = 0;
    m_processedFiles = 0;
    m_currentFile.clear();
    m_lastPercent = -1;
    const bool toStream = archiveName == streamName();
    QStringList files = findFiles(fileList, archiveName);
    m_fileCount = int(files.size());
    m_continue = true;
    // A progress callback can cancel at 0 percent; the loop then runs no file and the run ends
    // with false.
    reportPercent(QString(), 0);

    bool result = false;
    Output out;
    std::unique_ptr<QTemporaryFile> fileIds;
    // Only a fully successful file archive closes and commits its volumes; every other ending
    // removes the temporary volumes. It also reports final progress and any error.
    auto finish = [&] {
        if (result && !toStream && !(out.closeVolume() && out.commit())) {
            m_error = CannotWriteArchive;
            result = false;
        }
        if (!result)
            out.discard();
        m_compressor.reset();
        fileIds.reset();
        progress(m_currentFile, m_total);
        m_busy = false;
        reportError();
        return result;
    };

    // A limit that cannot hold one block with its end mark and the volume
    // switch would make volumes without progress; such a limit is refused
    // before anything is written. A stream never switches volumes.
    if (!toStream && MaxSize != 0 && MaxSize <= VolumeMargin + 4) {
        m_error = CannotWriteArchive;
        return finish();
    }
    if (toStream && !m_outputStream) {
        m_error = CannotWriteArchive;
        return finish();
    }

    QByteArray idText;
    for (const QString &f : std::as_const(files)) {
        const QFileInfo fi(f);
        if (!fi.exists())
            continue;
        m_total += fi.size();
        if (SaveFileID) {
            const qint32 date = toDosDateTime(fi.lastModified());
            // One line per file: lower-case stored name, tab, DOS time, "=", size, CRLF.
            idText += nameBytes(storedName(f)) + '\t' + QByteArray::number(date) + '=' +
                      QByteArray::number(fi.size()) + "\r\n";
        }
    }
    if (SaveFileID) {
        fileIds = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/FIDXXXXXX"));
        if (!fileIds->open() || fileIds->write(idText) != idText.size() || !fileIds->flush()) {
            m_error = CannotCreateFileIdTemp;
            return finish();
        }
        fileIds->close();
        // The ID list becomes the first entry, and its size counts toward the total.
        files.prepend(fileIds->fileName());
        m_total += idText.size();
    }

    m_volume = 1;
    if (toStream) {
        out.dev = m_outputStream;
        out.stream = true;
    } else if (!out.create(archiveName)) {
        m_error = CannotWriteArchive;
        return finish();
    }
    // The header's count leaves out the ID entry.
    const qint32 count = qint32(files.size() - (SaveFileID ? 1 : 0));
    // The total is written as its low 32 bits.
    if (!(out.writeString(nameBytes(BackupTitle)) && out.writeInt(qint32(quint32(m_total))) &&
          out.writeInt(count))) {
        m_error = CannotWriteArchive;
        return finish();
    }

    m_compressor = std::make_unique<ChunkCompressor>(zlibLevel(), m_threads);
    for (int i = 0; i < files.size() && m_continue; ++i) {
        const QString &path = files[i];
        const bool isIds = SaveFileID && i == 0;
        // Files that disappeared since the list was made are skipped.
        if (!QFileInfo::exists(path))
            continue;
        const QString name = isIds ? FileListName : storedName(path);
        m_currentFile = name;
        if (!out.writeString(nameBytes(name))) {
            m_error = CannotWriteArchive;
            break;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = CannotReadFile;
            break;
        }
        if (!out.writeInt(toDosDateTime(QFileInfo(file).lastModified()))) {
            m_error = CannotWriteArchive;
            break;
        }
        // Each pass writes one segment; when data remain the archive moves to a new volume and the
        // file continues there under its own signature.
        for (;;) {
            const bool more = writeFile(out, file, name);
            if (m_error || !m_continue || !more)
                break;
            if (!switchVolume(out, archiveName))
                break;
        }
        // Chunks already submitted but left unwritten after an error or a cancel are dropped
        // before the next file.
        m_compressor->clear();
        ++m_processedFiles;
        if (m_error)
            break;
    }
    if (m_continue && !m_error) {
        // A zero where the next name's length would be ends the archive; dev is null only when no
        // volume is open after a disk switch.
        if (out.writeInt(0) && (toStream || out.dev))
            result = true;
        else
            m_error = CannotWriteArchive;
    }
    return finish();
}

// Writes the file's data into the current volume, up to the volume's limit.
// Returns true when bytes of the file remain for the next volume.
bool TBackupFile::writeFile(Output &out, QFile &file, const QString &shownName)
{
    if (!out.write(Signature, 4)) {
        m_error = CannotWriteArchive;
        return false;
    }
    ChunkCompressor &pipe = *m_compressor;
    // Counts both unread file bytes and chunks submitted but not yet written.
    auto remaining = [&] { return file.size() - file.pos() + pipe.pending(); };
    const bool limited = MaxSize != 0 && !out.stream;
    while (remaining() > 0 && m_continue &&
           (!limited || out.size < qint64(MaxSize) - VolumeMargin)) {
        // Keep the compressing threads busy with the chunks that follow.
        while (pipe.pending() < pipe.capacity() && !file.atEnd()) {
            QByteArray chunk = file.read(ChunkCompressor::ChunkSize);
            // An empty read before the end of the file means the read failed.
            if (chunk.isEmpty()) {
                m_error = CannotWriteArchive;
                return false;
            }
            pipe.submit(std::move(chunk));
        }
        if (pipe.pending() == 0)
            break;
        const CompressedChunk c = pipe.takeNext();
        if (c.failed) {
            m_error = CompressionError;
            m_continue = false;
            return false;
        }
        // A positive length marks compressed data. A chunk that did not fit compressed is stored
        // raw with its length negated, so 1000 raw bytes get -1000.
        const bool ok = c.fits ? out.writeInt(qint32(c.packed.size())) && out.write(c.packed)
                               : out.writeInt(-qint32(c.raw.size())) && out.write(c.raw);
        if (!ok) {
            m_error = CannotWriteArchive;
            return false;
        }
        m_processed += c.raw.size();
        processEvents();
        progress(shownName, m_processed);
    }
    // A zero length ends this segment, whether the file is finished or continues in the next
    // volume.
    if (!out.writeInt(0)) {
        m_error = CannotWriteArchive;
        return false;
    }
    // True only when bytes remain and the run was not cancelled.
    return remaining() > 0 && m_continue;
}

bool TBackupFile::switchVolume(Output &out, const QString &archiveName)
{
    // The first volume keeps the archive's own name; after volume 1, k is 2, the marker reads
    // "NEXT:DISK002" and the next volume is named by volumeName with 2.
    const int k = m_volume + 1;
    if (k > 999) {
        // Volume names have three digits; there is no 1000th.
        m_error = CannotWriteArchive;
        return false;
    }
    m_volume = quint16(k);
    const QString digits = QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
    // The marker is the last string in the closing volume.
    if (!out.writeString(nameBytes(QStringLiteral("NEXT:DISK") + digits)) || !out.closeVolume()) {
        m_error = CannotWriteArchive;
        return false;
    }
    if (!askDisk(m_volume))
        return false;
    if (!out.create(volumeName(archiveName, k))) {
        m_error = CannotWriteArchive;
        return false;
    }
    return true;
}

bool TBackupFile::askDisk(quint16 disk)
{
    if (OnNeedDisk) {
        // The callback receives the current flag and can only stop the run, never restart it.
        bool cont = m_continue;
        OnNeedDisk(disk, cont);
        m_continue = m_continue && cont;
    } else if (m_dialogs) {
        const auto answer = m_dialogs->message(
            QStringLiteral("Please insert disk %1 and click OK to continue.").arg(disk),
            QStringLiteral("Information"), Dialogs::Icon::Information,
            Dialogs::Buttons(Dialogs::Ok) | Dialogs::Cancel);
        // Any answer but OK stops the run; with neither a callback nor dialogs the run goes on.
        if (answer != Dialogs::Ok)
            m_continue = false;
    }
    return m_continue;
}

void TBackupFile::progress(const QString &fileName, qint64 done)
{
    // The total is kept to 32 bits like the archive's header; nothing to do
    // counts as done.
    const quint32 total = quint32(m_total);
    // With a total of 200 bytes and 50 done the percent is 25; values above 100 are capped.
    reportPercent(fileName, total == 0 ? 100 : int(qMin<qint64>(100, done * 100 / qint64(total))));
}

void TBackupFile::reportPercent(const QString &fileName, int percent)
{
    if (!OnProgress)
        return;
    bool cont = m_continue;
    OnProgress(fileName, percent, cont);
    // The callback can stop the run but cannot undo a stop made elsewhere.
    if (!cont)
        m_continue = false;
}

void TBackupFile::processEvents()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Only the application's own thread runs the event loop; otherwise nothing happens.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

void TBackupFile::reportError()
{
    if (m_error == NoError)
        return;
    // The callback takes the place of the dialog; with neither, the error is only kept in m_error.
    if (OnError)
        OnError(m_error, errorText(m_error));
    else if (m_dialogs)
        m_dialogs->error(errorText(m_error));
}

} // namespace bf
