/*
 * Makes and restores backups of the message store by way of the caller's archive component. A
 * backup copies the open SQLite store into a temporary folder with SQLite's online backup, and the
 * component archives that copy under the live store's name, with the component's level and volume
 * settings changed only for the run. A restore unpacks only the archive's store entry into a
 * temporary folder, opens it and runs an integrity check, and syncs it to disk. Only then does it
 * close the live store, check that no other program still has the store open, and rename the new
 * file over the live one. A hard link keeps the old file reachable until the new store has opened.
 */
#include "StoreBackup.h"

#include "assistance/SupportAddress.h"
#include "backup/TBackupFile.h"
#include "common/Error.h"
#include "store/TDataForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace bf
{

namespace
{

// Restores a member of the component when it goes out of scope.
template <typename T> class Keep
{
public:
    // The value is copied when the guard is made and written back by the destructor, so it is also
    // put back when the scope is left by an exception or an early return.
    explicit Keep(T &ref) : m_ref(ref), m_old(ref) {}
    ~Keep() { m_ref = m_old; }

private:
    T &m_ref;
    T m_old;
};

bool syncFile(const QString &path)
{
    // Opened read-only only to get a descriptor for fsync; returns false when the file cannot be
    // opened or the flush to disk fails.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool renameOver(const QString &from, const QString &to)
{
    // On POSIX, rename replaces an existing file of the target name in one step, so readers see
    // either the old file or the new one.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void processEvents()
{
    // Runs the event loop only from the application's own thread; with no application object, or
    // from another thread, it does nothing.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// Called by SQLite during a long check.
int checkProgress(void *)
{
    // Returning 0 lets SQLite go on; a nonzero value would interrupt the running statement.
    processEvents();
    return 0;
}

// Copies the open store into a new file with SQLite's online backup: a
// consistent picture of every committed transaction, log included, while
// the store stays open.
void snapshot(sqlite3 *source, const QString &target)
{
    // dest is closed on every path below, including a failed open, which can still return a
    // handle.
    sqlite3 *dest = nullptr;
    int rc = sqlite3_open_v2(target.toUtf8().constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString why;
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(dest, "main", source, "main");
        if (!b) {
            // A failed backup_init records its error on the destination connection, so the message
            // is read from dest.
            why = QString::fromUtf8(sqlite3_errmsg(dest));
        } else {
            // A few megabytes at a time, letting the windows repaint between.
            do {
                // Copies 1024 pages per step; BUSY and LOCKED only mean the source was in use at
                // that moment, so the loop tries again, and it ends on DONE or on any other error.
                rc = sqlite3_backup_step(b, 1024);
                processEvents();
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            // A run that ended for any reason other than SQLITE_DONE leaves an incomplete copy and
            // is reported.
            if (rc != SQLITE_DONE)
                why = QString::fromUtf8(sqlite3_errstr(rc));
        }
    } else {
        why = QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close_v2(dest);
    if (!why.isEmpty())
        throw Error(QStringLiteral("Cannot take a copy of the message store for the backup: %1 "
                                   "(read failure).")
                        .arg(why));
}

QString filePart(const QString &name)
{
    // lastIndexOf gives -1 when a separator is missing, so cut + 1 is 0 and the whole name is
    // kept; "a\\b/c.mdb" gives "c.mdb".
    const qsizetype cut =
        qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

bool isStoreEntry(const QString &stored)
{
    // The entry's last part must be the store's file name, ignoring case, wherever the entry sits
    // in the archive.
    if (filePart(stored).compare(TDataForm::databaseFileName(), Qt::CaseInsensitive) != 0)
        return false;
    QString n = stored;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes are made slashes first, so "x\\..\\name" is also split and rejected for its ".."
    // part.
    for (const QString &s : n.split(QLatin1Char('/'))) {
        if (s == QLatin1String("..") || s == QLatin1String("."))
            return false;
    }
    return true;
}

} // namespace

QString StoreBackup::archiveFileName(const QDate &date)
{
    return QStringLiteral("bfMail_%1-%2-%3_Backup.bak")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year());
}

QString StoreBackup::archivePath(const QString &folder, const QDate &date)
{
    const QString name = archiveFileName(date);
    QString dir = folder;
    // An empty folder, or one that is not an existing directory, falls back to the home folder.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    // Avoids a doubled slash when the folder already ends in one.
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

QString StoreBackup::backupDoneText(const QString &archive)
{
    return QStringLiteral(
               "Backup done. No errors found. The resulting backup was placed in the file \"") +
           archive + QLatin1Char('"');
}

QString StoreBackup::backupFailedText()
{
    return QStringLiteral("Errors found while creating backup. Please contact the author at ") +
           supportAddress() + QLatin1Char('.');
}

QString StoreBackup::restoreQuestion()
{
    return QStringLiteral(
        "Are you sure you want to restore from a backup and loose the existing data?");
}

QString StoreBackup::notBackupFileText()
{
    return QStringLiteral(
        "The file that you have selected is not a valid bakup file, please contact "
        "the author of this program and report the error.");
}

QString StoreBackup::restoreDoneText(const QStringList &leftAlone)
{
    QString text = QStringLiteral("Restore done.");
    // With nothing left alone the text is just "Restore done."
    if (!leftAlone.isEmpty())
        text += QStringLiteral("\n\nOnly the message store was restored. These files of the backup "
                               "were left alone:\n") +
                leftAlone.join(QLatin1Char('\n'));
    return text;
}

QString StoreBackup::restoreFailedText()
{
    return QStringLiteral("An error was found, contact the author of report the error!");
}

bool StoreBackup::createBackup(const QString &archive, TCompressionLevel level, qint32 volumeSize)
{
    // The work folder sits inside the program folder, and the folder with the snapshot inside it
    // is deleted when work goes out of scope.
    QTemporaryDir work(m_data.programFolder() + QStringLiteral("/.backup-XXXXXX"));
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot take a copy of the message store for the backup: %1 "
                                   "(write failure).")
                        .arg(work.errorString()));
    const QString copy = QDir(work.path()).filePath(TDataForm::databaseFileName());
    // The snapshot is taken before the component's settings are touched, so a throw here leaves
    // the component as it was.
    snapshot(m_data.database().handle(), copy);

    Keep keepLevel(m_component.CompressionLevel);
    Keep keepSize(m_component.MaxSize);
    m_component.CompressionLevel = level;
    m_component.MaxSize = volumeSize;
    // The archive entry takes the live store's absolute path instead of the temporary copy's name;
    // the mapping is removed again once Backup returns.
    m_component.setStoredName(copy, QFileInfo(m_data.databasePath()).absoluteFilePath());
    const bool ok = m_component.Backup(QStringList{copy}, archive);
    m_component.setStoredName(copy, QString());
    return ok;
}

bool StoreBackup::restoreBackup(const QString &archive, QStringList *leftAlone)
{
    // Made absolute once, because every later step (the -wal test, the link, the rename and the
    // reopen) must name the same file.
    const QString live = QFileInfo(m_data.databasePath()).absoluteFilePath();
    QTemporaryDir work(m_data.programFolder() + QStringLiteral("/.restore-XXXXXX"));
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot restore the backup: %1 (write failure).")
                        .arg(work.errorString()));
    const QString unpacked = QDir(work.path()).filePath(TDataForm::databaseFileName());

    // Only the store file is unpacked, and only into the work folder.
    QStringList others;
    bool found = false;
    {
        // The three guards put back the caller's handler and modes when this block ends, before
        // the lambda's captured locals go out of scope.
        Keep keepHandler(m_component.OnRestoreFile);
        Keep keepMode(m_component.RestoreMode);
        Keep keepFull(m_component.RestoreFullPath);
        m_component.RestoreMode = rmAll;
        // With full paths off, each entry is unpacked under the name the handler gives it, which
        // keeps it inside the work folder.
        m_component.RestoreFullPath = false;
        m_component.OnRestoreFile = [&](QString &fileName, qint32, bool &doRestore) {
            // The handler's fileName is not used to decide; the component's current stored name is
            // tested.
            const QString stored = m_component.currentFile();
            // Only the first matching entry is unpacked. A second entry with the store's name is
            // skipped and listed as left alone like any other entry.
            if (!found && isStoreEntry(stored)) {
                found = true;
                fileName = unpacked;
                doRestore = true;
            } else {
                others << stored;
                doRestore = false;
            }
        };
        if (!m_component.Restore(archive, work.path()))
            return false;
    }
    // leftAlone is filled only after the component reported success.
    if (leftAlone)
        *leftAlone = others;
    if (!found || !QFileInfo::exists(unpacked))
        throw Error(
            QStringLiteral("The backup \"%1\" holds no message store (%2). The current store "
                           "was left as it was.")
                .arg(archive, TDataForm::databaseFileName().toLower()));

    // The unpacked file must be one of our stores, undamaged.
    try {
        // Opening the file as a store rejects a file that is not one of ours; such an error is
        // caught below and given the restore's wording.
        TDataForm probe(work.path());
        // Calls checkProgress about every 200000 virtual machine steps, so the windows repaint
        // during a long check of a large store.
        sqlite3_progress_handler(probe.database().handle(), 200000, checkProgress, nullptr);
        Statement check(probe.database(), QStringLiteral("PRAGMA integrity_check"));
        // An intact database gives one row reading "ok"; otherwise the first row's text, or an
        // empty text when there is no row, becomes the error.
        const QString verdict = check.step() ? check.text(0) : QString();
        if (verdict != QLatin1String("ok"))
            throw Error(verdict);
    } catch (const Error &e) {
        throw Error(QStringLiteral("The backup \"%1\" cannot be restored: its message store is not "
                                   "usable (%2). The current store was left as it was.")
                        .arg(archive, e.message()));
    }
    // The unpacked data must be on disk before it takes the live store's name, so a crash after
    // the rename cannot leave an unwritten store.
    if (!syncFile(unpacked))
        throw Error(
            QStringLiteral("Cannot restore the backup: the unpacked store cannot be written to "
                           "disk (write failure). The current store was left as it was."));

    // Swap the files. The old store keeps a second name until the new one
    // has opened, so a failure can put it back.
    m_data.sync();
    // The store's readers are stopped and its datasets disabled before its connection is closed.
    m_data.stopReaders();
    m_data.DisableAllDataset();
    m_data.database().close();
    // The last connection to close removes the log. When it is still there,
    // another program has the store open and would go on writing to the old
    // file (or its log into the new one).
    if (QFileInfo::exists(live + QStringLiteral("-wal"))) {
        // The store is opened again before throwing, so the program keeps working on the unchanged
        // store.
        m_data.reopen(live);
        throw Error(
            QStringLiteral("Cannot restore the backup while another program has the message "
                           "store open. Close it and try again. The current store was left "
                           "as it was."));
    }
    // The old store's log belongs to the old file; left beside the new one
    // it would be applied to it.
    QFile::remove(live + QStringLiteral("-wal"));
    QFile::remove(live + QStringLiteral("-shm"));
    const QString old = live + QStringLiteral(".before-restore");
    QFile::remove(old);
    // The hard link gives the old file a second name. If linking fails, kept is false and no copy
    // of the old store survives the rename.
    const bool kept =
        ::link(QFile::encodeName(live).constData(), QFile::encodeName(old).constData()) == 0;
    // When the rename fails the live file is still the old store, so only the extra link is
    // removed before reopening.
    if (!renameOver(unpacked, live)) {
        if (kept)
            QFile::remove(old);
        m_data.reopen(live);
        throw Error(QStringLiteral("Cannot restore the backup: the store file cannot be replaced "
                                   "(write failure). The current store was left as it was."));
    }
    try {
        m_data.reopen(live);
    } catch (const Error &e) {
        // Without the second name there is no old file to put back, and the open error passes on
        // unchanged.
        if (!kept)
            throw;
        // The old file goes back under the live name, and the log and shared-memory files left by
        // the failed open of the new file are removed before the old store is reopened.
        renameOver(old, live);
        QFile::remove(live + QStringLiteral("-wal"));
        QFile::remove(live + QStringLiteral("-shm"));
        m_data.reopen(live);
        throw Error(
            QStringLiteral("Cannot restore the backup: %1 The current store was left as it was.")
                .arg(e.message()));
    }
    // After a successful reopen the second name is no longer needed.
    if (kept)
        QFile::remove(old);
    return true;
}

} // namespace bf
