// Quick find over 100,000 messages (Subject, From and Body ticked): the
// program's search (the code the quick-find bar and "bfmail-tool find" use)
// beside "grep -c -i -F" over the same messages written to one mbox file, in
// the same run. One word is in 1% of the messages, one in none. Prints times,
// MB/s, the ratio to grep and peak memory.
//
//   bench_search [COUNT] [FOLDER]
//
// Without FOLDER a temporary folder is used and removed afterwards.
#include "search/MessageSearch.h"
#include "store/TDataForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace bf;

namespace
{

// HitWord ends up in every hit message; MissWord appears in none of the word lists or header
// templates, so its search scans everything and finds nothing.
const char *const HitWord = "quokka";
const char *const MissWord = "zyzzyva";

// Both lists mix ASCII and non-ASCII UTF-8 text, so a case-insensitive search has to handle
// multi-byte characters.
const char *const Names[] = {"Alice Miller", "Bob Smith",    "Carol Jones",  "David Brown",
                             "José García",  "Zoë Müller",   "Björn Larsen", "Олег Петров",
                             "Eve Novak",    "Frank O'Neil", "Grace Tanaka", "Heidi Fischer"};
const char *const Words[] = {"the",      "report",  "we",    "will",   "meeting",  "please",
                             "attached", "find",    "next",  "week",   "about",    "project",
                             "thanks",   "for",     "your",  "help",   "schedule", "changes",
                             "review",   "budget",  "team",  "update", "server",   "release",
                             "and",      "to",      "of",    "in",     "is",       "this",
                             "customer", "invoice", "draft", "final",  "notes",    "question",
                             "Grüße",    "été",     "naïve", "Привет", "façade",   "smörgåsbord"};

// On Linux ru_maxrss is in KiB; the caller chooses RUSAGE_SELF or RUSAGE_CHILDREN.
long peakKiB(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

// Taken by value so the caller's order is kept; an even count picks the upper of the two middle
// values, and with 5 runs it is index 2. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Message {
    QString hdrs;
    QString body;
};

// Draws from rng in a fixed order on every call, so one seed always reproduces the same store and
// mbox.
Message makeMessage(std::mt19937 &rng, int i, bool hit)
{
    // Uniform index over the whole array, the last element included.
    auto pick = [&](auto &list) {
        return QString::fromUtf8(
            list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)]);
    };
    const QString from = pick(Names);
    const QString to = pick(Names);
    QString subject = pick(Words) + QLatin1Char(' ') + pick(Words) + QLatin1Char(' ') + pick(Words);
    // Body length is drawn from 2048 to 5120 characters, both ends included.
    const int bodySize = std::uniform_int_distribution<int>(2048, 5120)(rng);
    // A hit is in the subject for a third of the hit messages, else in the body.
    const bool inSubject = hit && i % 3 == 0;
    if (inSubject)
        subject += QLatin1Char(' ') + QString::fromLatin1(HitWord);
    QString hdrs = QStringLiteral("Received: from mx%1.example.net by mail.example.org; Mon, 3 Jun "
                                  "2024 10:%2:00 +0000\r\n")
                       .arg(i % 97)
                       .arg(i % 60, 2, 10, QLatin1Char('0'));
    hdrs += QStringLiteral("Message-ID: <%1.%2@example.org>\r\n").arg(i).arg(rng() % 100000);
    hdrs += QStringLiteral("Date: Mon, 3 Jun 2024 10:%1:00 +0000\r\n")
                .arg(i % 60, 2, 10, QLatin1Char('0'));
    hdrs +=
        QStringLiteral("From: ") + from + QStringLiteral(" <user%1@example.com>\r\n").arg(i % 500);
    hdrs += QStringLiteral("To: ") + to + QStringLiteral(" <me@example.org>\r\n");
    hdrs += QStringLiteral("Subject: ") + subject + QStringLiteral("\r\n");
    hdrs += QStringLiteral("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n");
    QString body;
    body.reserve(bodySize + 100);
    int col = 0;
    // hitAt is a character offset in the body; -1 means this message gets no body hit.
    const int hitAt = hit && !inSubject ? std::uniform_int_distribution<int>(0, bodySize)(rng) : -1;
    while (body.size() < bodySize) {
        QString w = pick(Words);
        // The contains check makes sure the word goes in once, at the first word that starts at or
        // past hitAt.
        if (hitAt >= 0 && body.size() >= hitAt && !body.contains(QLatin1String(HitWord)))
            w = QString::fromLatin1(HitWord);
        body += w;
        col += int(w.size()) + 1;
        // Wraps with CRLF once a line passes 72 columns, counting one space per word.
        if (col > 72) {
            body += QStringLiteral("\r\n");
            col = 0;
        } else {
            body += QLatin1Char(' ');
        }
    }
    // When hitAt equals bodySize the loop ends before reaching it, so the word is appended here;
    // this guarantees one body hit per non-subject hit message.
    if (hitAt >= 0 && !body.contains(QLatin1String(HitWord)))
        body += QString::fromLatin1(HitWord);
    return {hdrs, body + QStringLiteral("\r\n")};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Child mode, "--one FOLDER WORD", started by peakOf below so that one search runs alone in a
    // process.
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        // One search in a fresh process, to tell its own peak memory.
        TDataForm data(QString::fromLocal8Bit(argv[2]));
        MessageSearch s(data,
                        SearchRequest::quickFind(QString::fromLocal8Bit(argv[3]),
                                                 SearchRequest::Subject | SearchRequest::From |
                                                     SearchRequest::Body));
        s.run();
        // Prints the peak in KiB; peakOf reads its measurement from /usr/bin/time instead.
        std::printf("%ld\n", peakKiB(RUSAGE_SELF));
        return 0;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(folder);
    // The mbox lives in the store folder, so the reuse check below covers both.
    const QString mboxPath = QDir(folder).filePath(QStringLiteral("same-messages.mbox"));

    QElapsedTimer timer;
    timer.start();
    qint64 storedBytes = 0;
    int hitMessages = 0;
    {
        TDataForm seeding(folder);
        Statement have(seeding.database(), QStringLiteral("SELECT count(*) FROM InMBX"));
        have.step();
        // Reuses an earlier seeding only when the store has at least count rows and the mbox
        // exists; otherwise both are rebuilt from scratch.
        const bool seeded = have.integer(0) >= count && QFileInfo::exists(mboxPath);
        if (!seeded) {
            // Clears old rows so the store and the mbox hold the same messages.
            seeding.database().execute(QStringLiteral("DELETE FROM InMBX"));
            QFile mbox(mboxPath);
            mbox.open(QIODevice::WriteOnly | QIODevice::Truncate);
            // Fixed seed so a rebuild reproduces identical messages.
            std::mt19937 rng(7);
            Transaction t(seeding.database());
            Statement insert(seeding.database(),
                             QStringLiteral("INSERT INTO InMBX (READ, Hdrs, Msg, HasAttc) VALUES "
                                            "(0, ?1, ?2, 0)"));
            for (int i = 0; i < count; ++i) {
                // One message in every hundred, e.g. 1000 hits for 100000 messages.
                const bool hit = i % 100 == 42;
                const Message m = makeMessage(rng, i, hit);
                // Reset before rebinding, because the same prepared statement is reused for every
                // row.
                insert.reset();
                insert.bind(1, m.hdrs).bind(2, m.body).exec();
                // Each mbox entry is a From separator line, the headers, a blank line and the
                // body; CRLF becomes LF and a closing blank line separates entries, giving grep
                // plain Unix lines.
                QByteArray entry = "From user@example.com Mon Jun  3 10:00:00 2024\n";
                entry += QString(m.hdrs + QStringLiteral("\r\n") + m.body).toUtf8();
                entry.replace("\r\n", "\n");
                entry += '\n';
                mbox.write(entry);
            }
            t.commit();
        }
        // CAST AS BLOB makes length() count UTF-8 bytes rather than characters. The second sum
        // counts rows where LIKE, which ignores ASCII case, finds the literal hit word in Hdrs or
        // Msg.
        Statement size(seeding.database(),
                       QStringLiteral("SELECT sum(length(CAST(Hdrs AS BLOB)) + "
                                      "length(CAST(Msg AS BLOB))), sum(Msg LIKE '%quokka%' OR "
                                      "Hdrs LIKE '%quokka%') FROM InMBX"));
        size.step();
        storedBytes = size.integer(0);
        hitMessages = int(size.integer(1));
    }
    // Each side's MB/s is computed over its own input: stored text for quick find, the mbox size
    // for grep.
    const qint64 mboxBytes = QFileInfo(mboxPath).size();
    std::printf("seeded %d messages (%d with \"%s\") in %.2f s; store text %.1f MB, mbox %.1f MB\n",
                count, hitMessages, HitWord, double(timer.elapsed()) / 1000.0,
                double(storedBytes) / 1e6, double(mboxBytes) / 1e6);

    TDataForm data(folder);
    // Searches Subject, From and Body, the same fields as the quick-find run described at the top.
    const auto search = [&](const char *word) {
        MessageSearch s(data,
                        SearchRequest::quickFind(QString::fromLatin1(word),
                                                 SearchRequest::Subject | SearchRequest::From |
                                                     SearchRequest::Body));
        s.run();
        return s.hitCount();
    };
    const auto grep = [&](const char *word) {
        QProcess p;
        p.start(QStringLiteral("grep"),
                {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"),
                 QString::fromLatin1(word), mboxPath});
        // Waits with no timeout; grep's output is the number of matching lines.
        p.waitForFinished(-1);
        return p.readAllStandardOutput().trimmed().toLongLong();
    };
    // Warm the page cache for both sides.
    search(MissWord);
    grep(MissWord);

    for (const char *word : {HitWord, MissWord}) {
        std::vector<double> ours, theirs;
        qint64 hits = 0, lines = 0;
        // Each run times both sides back to back, so both see the same cache conditions.
        for (int run = 0; run < 5; ++run) {
            timer.restart();
            hits = search(word);
            ours.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            lines = grep(word);
            theirs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double o = median(ours);
        const double g = median(theirs);
        std::printf("\n\"%s\": %lld hits (grep: %lld matching lines)\n", word, qlonglong(hits),
                    qlonglong(lines));
        std::printf("  quick find:        %8.1f ms  %7.1f MB/s (median of 5)\n", o,
                    double(storedBytes) / 1e3 / o);
        std::printf("  grep -c -i -F:     %8.1f ms  %7.1f MB/s (median of 5)\n", g,
                    double(mboxBytes) / 1e3 / g);
        // A ratio above 1 means quick find took longer than grep.
        std::printf("  ratio quick find / grep: %.2f (target: at most 1.5)\n", o / g);
    }

    // Peak memory of one run of each side, each in a process of its own. A
    // child of this process would inherit this process's own peak (Linux
    // keeps it across exec), so both are started through /usr/bin/time.
    const auto peakOf = [](const QStringList &command) -> double {
        QProcess p;
        // With -f "@@%M", /usr/bin/time prints the maximum resident size in KiB after a marker.
        // The last @@ is searched for because the command's own stderr comes first. The value is
        // converted to MiB. If /usr/bin/time cannot start, stderr is empty and -1 is returned.
        p.start(QStringLiteral("/usr/bin/time"),
                QStringList{QStringLiteral("-f"), QStringLiteral("@@%M")} + command);
        p.waitForFinished(-1);
        const QByteArray err = p.readAllStandardError();
        const qsizetype at = err.lastIndexOf("@@");
        return at < 0 ? -1.0 : err.mid(at + 2).trimmed().toDouble() / 1024.0;
    };
    const double searchPeak =
        peakOf({QCoreApplication::applicationFilePath(), QStringLiteral("--one"), folder,
                QString::fromLatin1(HitWord)});
    const double grepPeak =
        peakOf({QStringLiteral("grep"), QStringLiteral("-c"), QStringLiteral("-i"),
                QStringLiteral("-F"), QString::fromLatin1(HitWord), mboxPath});
    if (searchPeak < 0 || grepPeak < 0) {
        std::printf("\npeak memory: /usr/bin/time is not installed\n");
    } else {
        std::printf("\npeak memory, a process that opens the store and runs one quick find: "
                    "%.1f MiB\n",
                    searchPeak);
        std::printf("peak memory, grep -c -i -F over the mbox file:                    %.1f MiB\n",
                    grepPeak);
    }
    return 0;
}
