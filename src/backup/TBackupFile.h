#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;
class QIODevice;

namespace bf
{

class ChunkCompressor;
class Dialogs;

enum TBackupMode { bmAll, bmIncremental };
enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

// The backup archive component: packs a list of files into one archive,
// each file in independent zlib chunks of 16384 bytes, optionally spread over
// volumes (.002, .003, ...), and unpacks such an archive again.
//
// Archive layout (integers are 32-bit signed little-endian, a string is such
// an integer n followed by n bytes):
//   archive = title:string total:int32 count:int32 entry* 0:int32
//   entry   = name:string dosDate:int32 data
//   data    = "EC2\0" block* 0:int32 [ "NEXT:DISKnnn":string ]
//   block   = N:int32 bytes[|N|]   N > 0: one zlib stream; N < 0: raw chunk
// A volume that ends with "NEXT:DISKnnn" goes on in volume nnn with the data
// of the same file.
//
// Failures: Backup() and Restore() return false and report an error code
// once at their end (OnError, else an "Error" box through the dialogs when
// there are any). An archive whose structure is damaged (unreadable header,
// truncated, impossible lengths, a volume that points back) makes Restore()
// throw bf::Error "Cannot read archive"; a bad data signature throws
// "Invalid archive type". Nothing is ever written outside the target folder,
// and a file is put in place only when all of its data was read correctly.
class TBackupFile
{
public:
    enum ErrorCode {
        NoError = 0,
        CannotReadFile = 1,
        OverwritingFailed = 2,
        CannotReadArchive = 3,
        CannotWriteArchive = 4,
        InvalidArchiveType = 5,
        CompressionError = 6,
        CannotCreateFileIdTemp = 7,
    };
    static QString errorText(int code);

    // The name that makes Backup() write to outputStream() and Restore()
    // read from inputStream() instead of a file.
    static QString streamName() { return QStringLiteral(":STREAM"); }
    static constexpr qint32 VolumeMargin = 16484;

    using TProgressEvent = std::function<void(const QString &fileName, int percent, bool &cont)>;
    using TNeedDiskEvent = std::function<void(quint16 diskId, bool &cont)>;
    using TRestoreFileEvent = std::function<void(QString &fileName, qint32 fa, bool &doRestore)>;
    using TFileRestoredEvent = std::function<void(QString &fileName, QIODevice &stream)>;
    using TBackupErrorEvent = std::function<void(int error, const QString &errString)>;

    // dialogs: where the built-in disk question and error box go; without
    // one the run never asks (a backup goes on with the next volume in the
    // same folder, a restore fails when a volume is missing) and reports
    // errors through OnError only.
    explicit TBackupFile(Dialogs *dialogs = nullptr);
    ~TBackupFile();
    TBackupFile(const TBackupFile &) = delete;
    TBackupFile &operator=(const TBackupFile &) = delete;

    QString Version() const { return QStringLiteral("5.00"); }
    void setVersion(const QString &) {}
    QString BackupTitle;
    TBackupMode BackupMode() const { return m_backupMode; }
    void setBackupMode(TBackupMode mode);
    TCompressionLevel CompressionLevel = clFastest;
    TRestoreMode RestoreMode = rmAll;
    qint32 MaxSize = 0;
    // Files here have no archive attribute: every file counts as changed
    // (bmIncremental takes what bmAll takes) and clearing it does nothing.
    bool SetArchiveFlag = false;
    TProgressEvent OnProgress;
    TNeedDiskEvent OnNeedDisk;
    TRestoreFileEvent OnRestoreFile;
    TFileRestoredEvent OnFileRestored;
    TBackupErrorEvent OnError;
    bool RestoreFullPath = false;
    bool SaveFileID = false;

    void setDialogs(Dialogs *dialogs) { m_dialogs = dialogs; }
    // Streams for the archive name ":STREAM"; not owned.
    void setOutputStream(QIODevice *stream) { m_outputStream = stream; }
    void setInputStream(QIODevice *stream) { m_inputStream = stream; }
    // Threads that compress chunks: 0 (the default) for one per core. The
    // archive's bytes are the same for every count.
    void setThreadCount(int threads) { m_threads = threads; }
    // A zlib level (0 to 9) that replaces CompressionLevel's, for scripts;
    // -2 goes back to CompressionLevel.
    void setZlibLevel(int level) { m_zlibLevel = level; }
    // Stores a file of the list under another name (lower-cased like every
    // name), e.g. a snapshot under the name of the file it was taken from.
    // An empty name goes back to the file's own.
    void setStoredName(const QString &file, const QString &storedName);

    // Writes an archive of the files the list names (file names or masks; an
    // entry ending in " /s" searches the subfolders too). True when the whole
    // archive with its end mark was written; it is written under a temporary
    // name and replaces a file of the same name only then.
    bool Backup(const QStringList &fileList, const QString &archiveName);

    // Unpacks an archive into the target folder (an empty folder: every file
    // to its stored full path). False at once, without a message, when the
    // archive does not exist; otherwise true when no error was set and the
    // run was not stopped. Throws bf::Error for a damaged archive (see above).
    bool Restore(const QString &archiveName, const QString &targetFolder);

    // One entry of an archive as listArchive() reads it.
    struct Entry {
        QString name;
        qint32 dosDate = 0;
        qint64 size = 0;
    };
    // Reads the whole archive (all volumes) and lists its entries with the
    // size of their data, checking every block. Throws bf::Error like
    // Restore(); the title is put into *title when asked for.
    QList<Entry> listArchive(const QString &archiveName, QString *title = nullptr);

    // Run-time state.
    int errorCode() const { return m_error; }
    bool busy() const { return m_busy; }
    // Stops the run at the next check (as Continue = false does).
    void cancel() { m_continue = false; }
    // The last run was stopped (Cancel, Continue set to false) rather than
    // failed.
    bool stopped() const { return !m_continue && m_error == NoError; }
    quint16 volume() const { return m_volume; }
    qint64 totalBytes() const { return m_total; }
    qint64 processedBytes() const { return m_processed; }
    qint64 writtenBytes() const { return m_written; }
    int fileCount() const { return m_fileCount; }
    int processedFiles() const { return m_processedFiles; }
    const QString &currentFile() const { return m_currentFile; }

    // The file list that Backup() builds from masks: absolute paths, each
    // file once, the archive itself left out.
    QStringList findFiles(const QStringList &fileList, const QString &archiveName) const;

    // Name of volume k (2 and up) of an archive: its extension replaced by
    // "." and k as three digits.
    static QString volumeName(const QString &archiveName, int k);
    // File dates as the archive keeps them: DOS date in the high 16 bits and
    // DOS time in the low 16 bits, local time. A date that is not valid gives
    // a null QDateTime.
    static qint32 toDosDateTime(const QDateTime &time);
    static QDateTime fromDosDateTime(qint32 value);

private:
    struct Output;
    struct Input;
    struct Pending;
    enum class DataMode { Skip, Count, Write };

    void addEntry(const QString &entry, QStringList &files, QSet<QString> &seen,
                  const QString &archiveKey) const;
    QString storedName(const QString &file) const;
    bool writeFile(Output &out, QFile &file, const QString &shownName);
    bool switchVolume(Output &out, const QString &archiveName);
    bool askDisk(quint16 disk);
    void progress(const QString &fileName, qint64 done);
    void reportPercent(const QString &fileName, int percent);
    bool walk(const QString &archiveName, const QString &targetFolder, QList<Entry> *listing,
              QString *title);
    void processEvents();
    void reportError();
    int zlibLevel() const;

    void openVolume(Input &in, const QString &name);
    qint64 readData(Input &in, DataMode mode, QIODevice *target, int *zlibError);
    qint32 readBlockLength(Input &in);
    bool nextVolume(Input &in, const QString &archiveName, const QString &name);
    bool placeTarget(const QString &storedName, const QString &folder, QString &target) const;
    bool finishPending(Pending &pending);

    Dialogs *m_dialogs = nullptr;
    QIODevice *m_outputStream = nullptr;
    QIODevice *m_inputStream = nullptr;
    QHash<QString, QString> m_storedNames;
    int m_threads = 0;
    int m_zlibLevel = -2;
    TBackupMode m_backupMode = bmAll;

    int m_error = 0;
    bool m_busy = false;
    bool m_continue = true;
    quint16 m_volume = 0;
    qint64 m_total = 0;
    qint64 m_processed = 0;
    qint64 m_written = 0;
    int m_fileCount = 0;
    int m_processedFiles = 0;
    QString m_currentFile;
    int m_lastPercent = -1;
    std::unique_ptr<ChunkCompressor> m_compressor;
    std::unique_ptr<ChunkCompressor> m_expander;
};

} // namespace bf
