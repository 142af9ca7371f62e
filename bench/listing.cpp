// Listing a mailbox of 100,000 messages: the message list's own loader (the
// code the mailbox window and "bfmail-tool list" use) beside a bare SQLite
// scan of the same columns, in the same run, on the same store. Also prints
// the peak memory of the process before and after listing.
//
//   bench_listing [COUNT] [FOLDER]
//
// Without FOLDER a temporary folder is used and removed afterwards.
#include "reading/MessageListLoader.h"
#include "store/MessageSeeder.h"
#include "store/TDataForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace bf;

static long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The engine alone: every row's ID, READ, Hdrs, Msg and HasAttc, and the
// mailbox's attachment lists, read and touched but not interpreted.
static qint64 bareScan(TDataForm &data, const char *table)
{
    sqlite3 *db = data.database().handle();
    qint64 sum = 0;
    sqlite3_stmt *st = nullptr;
    const std::string sql =
        std::string("SELECT ID, READ, Hdrs, Msg, HasAttc FROM ") + table + " ORDER BY rowid";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1);
        const unsigned char *h = sqlite3_column_text(st, 2);
        sum += sqlite3_column_bytes(st, 2) + (h ? h[0] : 0);
        const unsigned char *m = sqlite3_column_text(st, 3);
        sum += sqlite3_column_bytes(st, 3) + (m ? m[0] : 0);
        sum += sqlite3_column_int64(st, 4);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT MSGID, ATTCS FROM Attachm WHERE MbxID = 'In' ORDER BY rowid", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        const unsigned char *a = sqlite3_column_text(st, 1);
        sum += sqlite3_column_bytes(st, 1) + (a ? a[0] : 0);
    }
    sqlite3_finalize(st);
    return sum;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();

    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    {
        TDataForm seeding(folder);
        seeding.selectMailbox(QStringLiteral("In"));
        const int have = seeding.MailboxTbl.recordCount();
        if (have < count)
            MessageSeeder::seed(seeding, QStringLiteral("In"), count - have);
    }
    std::printf("seeded %d messages in %.2f s\n", count, double(timer.elapsed()) / 1000.0);

    TDataForm data(folder);
    // Warm the page cache for both sides.
    volatile qint64 sink = bareScan(data, "InMBX");
    const long peakBefore = peakKiB();

    std::vector<double> bare, listing;
    qsizetype rows = 0;
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        sink = sink + bareScan(data, "InMBX");
        bare.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        const QList<MessageListRow> list = MessageListLoader::load(data, QStringLiteral("In"));
        listing.push_back(double(timer.nsecsElapsed()) / 1e6);
        rows = list.size();
    }
    const long peakAfter = peakKiB();

    const double b = median(bare);
    const double l = median(listing);
    std::printf("rows listed:            %lld\n", qlonglong(rows));
    std::printf("bare SQLite scan:       %8.1f ms (median of 5)\n", b);
    std::printf("message list loader:    %8.1f ms (median of 5)\n", l);
    std::printf("ratio listing / bare:   %8.2f (target: at most 2)\n", l / b);
    std::printf("peak memory before:     %8.1f MiB\n", double(peakBefore) / 1024.0);
    std::printf("peak memory after:      %8.1f MiB (listing adds %.1f MiB)\n",
                double(peakAfter) / 1024.0, double(peakAfter - peakBefore) / 1024.0);
    return 0;
}
