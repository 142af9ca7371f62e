// Backing up and restoring a message store of realistic mail (200 MB unless
// told) at level 9, beside gzip -9, pigz -9 and gzip -d on the same store
// file in the same run.
//
//   bench_backup [MEGABYTES] [FOLDER]
//
// Without FOLDER a temporary folder is used and removed afterwards. gzip and
// pigz must be on the PATH (bench/backup.sh installs them).
#include "backup/StoreBackup.h"
#include "backup/TBackupFile.h"
#include "store/MessageSeeder.h"
#include "store/TDataForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace bf;

// Runs the command through sh -c so that its redirections work, and returns the wall time in
// seconds, process start included. A nonzero exit is only reported on stderr; the time is still
// returned and still shows in the table.
static double shell(const QString &command)
{
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (rc != 0)
        std::fprintf(stderr, "failed (%d): %s\n", rc, qPrintable(command));
    return t.elapsed() / 1000.0;
}

// Wraps a path in single quotes so that a folder with spaces stays one word for the shell.
static QString quoted(const QString &path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is the store size in MiB. A non-numeric one reads as 0, and the seeding
    // loop below then adds nothing.
    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 200;
    // Declared before data, so the store is destroyed before the temporary folder is removed when
    // main returns.
    std::unique_ptr<QTemporaryDir> temp;
    QString folder = args.value(2);
    if (folder.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>(QDir::currentPath() +
                                               QStringLiteral("/bfbench-XXXXXX"));
        folder = temp->path();
    }
    QDir().mkpath(folder);
    const QString out = folder + QStringLiteral("/out");
    QDir().mkpath(out);

    auto data = std::make_unique<TDataForm>(folder);
    const QString store = data->databasePath();
    unsigned seed = 1;
    // The file on disk is measured, so sync must follow each batch of 5000 seeded messages before
    // the next check, and each batch gets a new seed. The store can overshoot the target by up to
    // one batch. With the default of 200, the loop stops once the file reaches 209,715,200 bytes.
    while (QFileInfo(store).size() < megabytes * 1024 * 1024) {
        MessageSeeder::seed(*data, QStringLiteral("In"), 5000, seed++);
        data->sync();
    }
    const qint64 storeSize = QFileInfo(store).size();
    std::printf("store: %.1f MB, %d cores\n", storeSize / 1048576.0, QThread::idealThreadCount());

    TBackupFile component;
    StoreBackup backup(*data, component);
    const QString archive = out + QStringLiteral("/bfMail_1-1-2020_Backup.bak");
    QElapsedTimer t;
    // The timer covers createBackup alone, not the seeding above it.
    t.start();
    if (!backup.createBackup(archive)) {
        std::fprintf(stderr, "backup failed\n");
        return 1;
    }
    const double ours = t.elapsed() / 1000.0;
    const qint64 archiveSize = QFileInfo(archive).size();

    const double gzip = shell(QStringLiteral("gzip -9 -c %1 > %2")
                                  .arg(quoted(store), quoted(out + QStringLiteral("/s.gz"))));
    const qint64 gzipSize = QFileInfo(out + QStringLiteral("/s.gz")).size();
    // The first arg fills %1 with the thread count. The second call fills the two lowest
    // placeholders left, %2 and %3.
    const double pigz = shell(QStringLiteral("pigz -9 -p %1 -c %2 > %3")
                                  .arg(QThread::idealThreadCount())
                                  .arg(quoted(store), quoted(out + QStringLiteral("/s.pigz.gz"))));
    const qint64 pigzSize = QFileInfo(out + QStringLiteral("/s.pigz.gz")).size();

    t.restart();
    if (!backup.restoreBackup(archive)) {
        std::fprintf(stderr, "restore failed\n");
        return 1;
    }
    const double restore = t.elapsed() / 1000.0;
    // Decompresses the gzip output written above, so restore is set beside unpacking the same
    // store data.
    const double gunzip = shell(
        QStringLiteral("gzip -d -c %1 > %2")
            .arg(quoted(out + QStringLiteral("/s.gz")), quoted(out + QStringLiteral("/s.raw"))));

    // The ratio column is output bytes over store bytes: a 50 MB archive of a 200 MB store prints
    // 0.250.
    std::printf("%-22s %9s %12s %8s\n", "", "seconds", "bytes", "ratio");
    std::printf("%-22s %9.2f %12lld %8.3f\n", "backup (level 9)", ours, archiveSize,
                double(archiveSize) / storeSize);
    std::printf("%-22s %9.2f %12lld %8.3f\n", "gzip -9", gzip, gzipSize,
                double(gzipSize) / storeSize);
    std::printf("%-22s %9.2f %12lld %8.3f\n", "pigz -9", pigz, pigzSize,
                double(pigzSize) / storeSize);
    std::printf("%-22s %9.2f\n", "restore", restore);
    std::printf("%-22s %9.2f\n", "gzip -d", gunzip);
    std::printf("archive / gzip size: %.3f\n", double(archiveSize) / gzipSize);
    // The targets are only printed; main returns 0 whether they are met or not.
    std::printf("backup / gzip -9 time: %.2f (target <= 0.60)\n", ours / gzip);
    std::printf("backup / pigz -9 time: %.2f (target <= 1.00)\n", ours / pigz);
    std::printf("restore / gzip -d time: %.2f (target <= 1.00)\n", restore / gunzip);
    return 0;
}
