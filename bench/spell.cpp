// Spell checking a long English text: every unknown word with its
// suggestions, beside "hunspell -l" and "aspell list" (which only list the
// unknown words) on the same text.
//
//   bench_spell [--size MB] [--runs N] [--words FILE] [--tool PATH-OF-bfmail-tool] [--keep FILE]
//
// Builds a text of the given size (default 1 MB = 10^6 bytes) from the words
// of the word list (default /usr/share/dict/american-english, which is also
// the dictionary): sentences of lower-case words wrapped at 72 characters,
// about 2% of them misspelt by one or two random edits. Then times, best of N
// runs: loading the dictionary, and checking the text with the suggestions of
// every unknown word, in this process; bfmail-tool spell as a process (the
// same work plus start-up and output); and each peer found on the PATH as a
// process, output to /dev/null. bench/spell.sh installs the peers and runs it.
#include "compose/SpellChecker.h"
#include "compose/SpellDictionary.h"
#include "compose/SpellWordSplitter.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace
{

// Returns the fastest of `runs` timings in seconds. If any run returns false it stops and returns
// -1, which report prints as "failed"; main clamps runs to at least 1.
double best(int runs, const std::function<bool()> &once)
{
    double fastest = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!once())
            return -1;
        const double s = double(timer.nsecsElapsed()) / 1e9;
        fastest = fastest < 0 ? s : std::min(fastest, s);
    }
    return fastest;
}

// Feeds the input file as standard input. Without `lines`, output is discarded; with it, output is
// kept and its newline count is stored.
bool runProcess(const QString &program, const QStringList &args, const QString &input,
                qsizetype *lines = nullptr)
{
    QProcess p;
    p.setStandardInputFile(input);
    if (!lines)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    // Waits with no time limit. A crash or a nonzero exit code counts as a failure.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    if (lines)
        *lines = p.readAllStandardOutput().count('\n');
    return true;
}

// A word changed by one or two random edits, not in the list.
QString misspell(const QString &word, const QSet<QString> &known, std::mt19937 &random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // Tries up to 20 random variants. Each variant gets two edits with a 1-in-4 chance and one
    // edit otherwise.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QString w = word;
        const int edits = 1 + int(random() % 4 == 0);
        for (int e = 0; e < edits; ++e) {
            // The position is from 1 to size-1, for example 1..3 for "word". makeText only passes
            // words of 4 or more letters and at most two removals happen, so the modulus never
            // reaches zero.
            const auto at =
                qsizetype(random() % quint32(w.size() - 1)) + 1; // keep the first letter
            const QChar letter = letters[qsizetype(random() % 26)];
            switch (random() % 4) {
            case 0:
                w[at] = letter;
                break;
            case 1:
                w.remove(at, 1);
                break;
            case 2:
                w.insert(at, letter);
                break;
            // A swap at the last position changes nothing, which is one way a variant can equal
            // the word and be rejected below.
            default:
                if (at + 1 < w.size())
                    std::swap(w[at], w[at + 1]);
                break;
            }
        }
        if (w != word && !known.contains(w))
            return w;
    }
    // After 20 rejected variants, "qx" is appended; this result is not checked against the list.
    return word + QStringLiteral("qx");
}

// Stops once the text reaches `size` characters, then adds the last partial line. The result can
// therefore pass `size` by up to one line, and by more bytes once non-ASCII characters are UTF-8
// encoded.
QByteArray makeText(const QStringList &words, qint64 size, int *misspelt)
{
    // The fixed seed gives the same text and the same misspellings on every start, so the numbers
    // compare between runs and tools.
    std::mt19937 random(20240613);
    const QSet<QString> known(words.begin(), words.end());
    // Common words come up more often than rare ones, as in real text.
    std::discrete_distribution<qsizetype> pick;
    {
        std::vector<double> weights;
        for (qsizetype i = 0; i < words.size(); ++i)
            weights.push_back(1.0 / double(1 + (i * 7919) % words.size()));
        pick = std::discrete_distribution<qsizetype>(weights.begin(), weights.end());
    }
    QString text;
    QString line;
    *misspelt = 0;
    bool sentenceStart = true;
    while (text.size() < size) {
        QString w = words[pick(random)];
        // Only words of 4 or more letters are misspelt, each with a 1-in-50 chance, and each one
        // is counted.
        if (w.size() >= 4 && random() % 50 == 0) {
            w = misspell(w, known, random);
            ++*misspelt;
        }
        if (sentenceStart)
            w[0] = w[0].toUpper();
        // The word just chosen ends a sentence with a 1-in-12 chance, and that capitalises the
        // next word. Otherwise it gets a comma with a 1-in-15 chance.
        sentenceStart = random() % 12 == 0;
        if (sentenceStart)
            w += QLatin1Char('.');
        else if (random() % 15 == 0)
            w += QLatin1Char(',');
        // The +1 is the space before the word. A line is flushed when adding the word would pass
        // 72 characters.
        if (line.size() + 1 + w.size() > 72) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        line += w;
    }
    text += line + QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    double megabytes = 1;
    int runs = 3;
    QString wordList = QStringLiteral("/usr/share/dict/american-english");
    QString tool;
    QString keep;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Any unknown argument, or an option with no value after it, prints the usage and exits
        // with 2. --runs is clamped to at least 1.
        if (a == QLatin1String("--size") && !args.isEmpty())
            megabytes = args.takeFirst().toDouble();
        else if (a == QLatin1String("--runs") && !args.isEmpty())
            runs = std::max(1, args.takeFirst().toInt());
        else if (a == QLatin1String("--words") && !args.isEmpty())
            wordList = args.takeFirst();
        else if (a == QLatin1String("--tool") && !args.isEmpty())
            tool = args.takeFirst();
        else if (a == QLatin1String("--keep") && !args.isEmpty())
            keep = args.takeFirst();
        else {
            std::fprintf(stderr, "usage: bench_spell [--size MB] [--runs N] [--words FILE] "
                                 "[--tool PATH] [--keep FILE]\n");
            return 2;
        }
    }

    // The program folder: the word list as its English dictionary.
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("dictionaries"));
    const QString dictionary = dir.filePath(QStringLiteral("dictionaries/english.1-1-4.dic"));
    if (!QFile::copy(wordList, dictionary)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(wordList));
        return 1;
    }
    QStringList textWords;
    {
        QFile f(wordList);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        // Only non-empty, all lower-case lines without an apostrophe become text words, so
        // capitals in the text come only from sentence starts.
        for (const QString &w : bf::SpellDictionary::decode(f.readAll()).split(QLatin1Char('\n'))) {
            if (!w.isEmpty() && w == w.toLower() && !w.contains(QLatin1Char('\'')))
                textWords << w;
        }
    }
    // With --keep the text is written to that path and stays after exit; otherwise it goes into
    // the temporary folder.
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("text.txt")) : keep;
    int misspelt = 0;
    const QByteArray text = makeText(textWords, qint64(megabytes * 1e6), &misspelt);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("input: %s, %.2f MB, %lld lines, %d words misspelt; dictionary %s (%lld words); "
                "best of %d runs\n\n",
                qPrintable(path), double(text.size()) / 1e6, qlonglong(text.count('\n')), misspelt,
                qPrintable(wordList), qlonglong(textWords.size()), runs);
    std::printf("%-44s %10s %10s\n", "checker", "seconds", "unknown");

    // `peer` marks the listing-only outside tools. Only successful rows are appended, so a failed
    // tool never counts as the fastest peer.
    struct Result {
        QString name;
        double seconds;
        bool peer;
    };
    QList<Result> results;
    auto report = [&](const QString &name, double seconds, qsizetype unknown, bool peer) {
        if (seconds < 0) {
            std::printf("%-44s %10s\n", qPrintable(name), "failed");
            return;
        }
        std::printf("%-44s %10.3f %10lld\n", qPrintable(name), seconds, qlonglong(unknown));
        std::fflush(stdout);
        results.append({name, seconds, peer});
    };

    // Nothing here writes this MailClient.ini in the temporary folder before the checker reads it.
    const bf::Settings settings(dir.filePath(QStringLiteral("MailClient.ini")));
    qsizetype unknown = 0;
    report(QStringLiteral("load dictionary (in process)"),
           best(runs,
                [&] {
                    // A new checker is set up in every run, so each timing includes the whole
                    // setUp. If no dictionary results, the row shows "failed".
                    bf::SpellChecker checker;
                    checker.setUp(dir.path(), settings);
                    return checker.hasDictionary();
                }),
           0, false);

    // This checker is set up once, so the check timings below leave out loading.
    bf::SpellChecker checker;
    checker.setUp(dir.path(), settings);
    qsizetype suggestionCount = 0;
    double slowest = 0;
    const QString decoded = QString::fromUtf8(text);
    qsizetype listed = 0;
    // Counts unknown words without suggestions, the same work the listing-only peers do. `listed`
    // is reset on each run, so the last run's count is printed.
    const double listSeconds = best(runs, [&] {
        listed = 0;
        for (const bf::SpellWordSplitter::Word &w : bf::SpellWordSplitter::split(decoded))
            listed += !checker.isKnown(QStringView(decoded).sliced(w.start, w.length));
        return true;
    });
    report(QStringLiteral("check only, no suggestions (in process)"), listSeconds, listed, false);
    const double checkSeconds = best(runs, [&] {
        unknown = 0;
        suggestionCount = 0;
        // The cache is new on each run, so every run pays once for each distinct unknown word.
        // Repeats only add their cached list size to suggestionCount.
        QHash<QString, QStringList> cache;
        for (const bf::SpellWordSplitter::Word &w : bf::SpellWordSplitter::split(decoded)) {
            const QStringView word = QStringView(decoded).sliced(w.start, w.length);
            if (checker.isKnown(word))
                continue;
            ++unknown;
            const QString key = word.toString();
            auto it = cache.find(key);
            if (it == cache.end()) {
                QElapsedTimer t;
                t.start();
                it = cache.insert(key, checker.suggestions(word));
                // `slowest` is never reset, so it is the longest single suggestions call over all
                // runs, in milliseconds.
                slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
            }
            suggestionCount += it->size();
        }
        return true;
    });
    report(QStringLiteral("check + suggestions (in process)"), checkSeconds, unknown, false);
    std::printf("  (%lld suggestions; slowest word %.2f ms)\n", qlonglong(suggestionCount),
                slowest);
    if (!tool.isEmpty()) {
        qsizetype lines = 0;
        const double s = best(runs, [&] {
            // The tool gets "spell" and the temporary folder, and the text arrives on standard
            // input. Its "unknown" column is its output line count.
            return runProcess(tool, {QStringLiteral("spell"), dir.path()}, path, &lines);
        });
        report(QStringLiteral("bfmail-tool spell (load + check + suggest)"), s, lines, false);
    }

    const struct {
        const char *label;
        const char *program;
        QStringList args;
    } peers[] = {{"hunspell -l -d en_US (listing only)",
                  "hunspell",
                  {QStringLiteral("-l"), QStringLiteral("-d"), QStringLiteral("en_US")}},
                 {"aspell list --lang=en (listing only)",
                  "aspell",
                  {QStringLiteral("list"), QStringLiteral("--lang=en")}}};
    for (const auto &peer : peers) {
        // A peer not found on the PATH is printed as "missing" and is left out of the results.
        const QString program = QStandardPaths::findExecutable(QLatin1String(peer.program));
        if (program.isEmpty()) {
            std::printf("%-44s %10s\n", peer.label, "missing");
            continue;
        }
        qsizetype lines = 0;
        const double s = best(runs, [&] { return runProcess(program, peer.args, path, &lines); });
        report(QLatin1String(peer.label), s, lines, true);
    }

    const Result *fastestPeer = nullptr;
    for (const Result &r : results) {
        if (r.peer && (!fastestPeer || r.seconds < fastestPeer->seconds))
            fastestPeer = &r;
    }
    // With no successful peer, the program ends without a comparison.
    if (!fastestPeer)
        return 0;
    std::printf("\nfastest peer: %s, %.3f s\n", qPrintable(fastestPeer->name),
                fastestPeer->seconds);
    for (const Result &r : results) {
        // The ratio is the peer's seconds over the tool's seconds, so 0.6 s against 0.3 s prints
        // 2.00x, and values above 1 mean faster than the peer.
        if (!r.peer && r.name.startsWith(QLatin1String("bfmail-tool")))
            std::printf("  %s: %.2fx the fastest peer's speed\n", qPrintable(r.name),
                        fastestPeer->seconds / r.seconds);
    }
    return 0;
}
