// Throughput of the HTML-to-text conversion beside html2text and w3m -dump.
//
//   bench_html2text [--size MB] [--tool PATH-OF-bfmail-tool] [--runs N] [--keep FILE]
//
// Builds a real-looking HTML newsletter digest of the given size (default 8
// MB, with styles, tables, links with tracking addresses, lists, comments,
// entities and non-ASCII text), then times on that same file, best of N runs:
// our conversion in this process (read, decode UTF-8, convert, encode), the
// bfmail-tool html2text command as a process, and each peer program found on
// the PATH as a process, output to /dev/null. MB here are 10^6 bytes.
// bench/html2text.sh installs the peers and runs this.
#include "reading/HtmlToText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace
{

// ASCII words mixed with multi-byte UTF-8 ones (umlauts, the euro and numero signs), so the
// conversion has to decode real non-ASCII text. Short function words make the text read like
// prose.
const char *const kWords[] = {
    "the",     "mail",      "server",  "weekly",   "report",   "community", "release",  "Grüße",
    "café",    "naïve",     "über",    "project",  "meeting",  "budget",    "garden",   "energy",
    "privacy", "security",  "update",  "results",  "customer", "holiday",   "schedule", "details",
    "offer",   "discount",  "members", "download", "article",  "research",  "support",  "quality",
    "of",      "and",       "to",      "in",       "for",      "with",      "on",       "by",
    "a",       "is",        "are",     "was",      "will",     "from",      "this",     "that",
    "Zürich",  "København", "Kraków",  "Málaga",   "€ 25",     "10 %",      "2024",     "№ 7"};

// Every choice comes from one seeded generator, so the same seed and call order give the same
// HTML.
class Generator
{
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Returns a value in [0, n); n must be positive.
    int below(int n) { return int(m_random() % unsigned(n)); }
    QByteArray word() { return kWords[below(int(std::size(kWords)))]; }
    QByteArray words(int n)
    {
        QByteArray s;
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                s += ' ';
            s += word();
        }
        return s;
    }
    // The year ranges 2020 to 2024. The ampersands in the query are written as &amp;, as inside an
    // HTML attribute, so the converter meets entities within hrefs.
    QByteArray link(int article)
    {
        return "https://news.example.com/" + QByteArray::number(2024 - below(5)) + "/articles/" +
               QByteArray::number(article) + "-" + word().toLower() +
               "?utm_source=newsletter&amp;utm_medium=email&amp;utm_campaign=digest-" +
               QByteArray::number(below(100000));
    }

    // A paragraph as mailers write them: sentences with inline markup and
    // entities, one long source line or wrapped at 76 characters.
    QByteArray paragraph(int article)
    {
        QByteArray p = "<p class=\"body\" style=\"margin:0 0 12px 0;line-height:1.4\">";
        // 3 to 7 sentences of 6 to 17 words. Draws 0 to 4 add markup, entities or a link; 5 to 7,
        // three in eight, leave the sentence plain.
        const int sentences = 3 + below(5);
        for (int i = 0; i < sentences; ++i) {
            QByteArray s = words(6 + below(12));
            s[0] = char(std::toupper(s[0]));
            switch (below(8)) {
            case 0:
                s += " <b>" + words(2) + "</b>";
                break;
            case 1:
                s += " &amp; " + words(2) + " &ndash; &quot;" + words(3) + "&quot;";
                break;
            case 2:
                s += " <a href=\"" + link(article) + "\">" + words(3) + "</a>";
                break;
            case 3:
                s += " (&euro;&nbsp;" + QByteArray::number(below(999)) + ",&#8201;99)";
                break;
            case 4:
                s += " <i>" + words(3) + "</i>";
                break;
            default:
                break;
            }
            p += s + ". ";
        }
        p += "</p>";
        // Half the paragraphs stay on one long source line.
        if (below(2) == 0)
            return p + "\r\n";
        // The other half break at the first space more than 70 bytes past the line start. That
        // space becomes CRLF, and the next line starts after it, even inside a tag. Example: with
        // the line starting at 0, a space at 71 ends a line of bytes 0 to 70, and the next begins
        // at 72.
        QByteArray wrapped;
        qsizetype lineStart = 0;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p[i] == ' ' && i - lineStart > 70) {
                wrapped += p.mid(lineStart, i - lineStart) + "\r\n";
                lineStart = i + 1;
            }
        }
        return wrapped + p.mid(lineStart) + "\r\n";
    }

    // An article is a comment, a one-cell table, a linked heading and 1 to 4 paragraphs. One in
    // three articles adds a list, ordered half the time, of 2 to 5 items; one in four adds a
    // blockquote. A footer with a mailto link and an image follows.
    QByteArray article(int n)
    {
        QByteArray a = "<!-- article " + QByteArray::number(n) + " -->\r\n";
        a += "<table class=\"article\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
             "border=\"0\">\r\n<tr>\r\n<td valign=\"top\" style=\"padding:16px 24px\">\r\n";
        a += "<h2 style=\"font-size:18px\"><a href=\"" + link(n) + "\">" + words(4 + below(5)) +
             "</a></h2>\r\n";
        const int paragraphs = 1 + below(4);
        for (int i = 0; i < paragraphs; ++i)
            a += paragraph(n);
        if (below(3) == 0) {
            const bool ordered = below(2) == 0;
            a += ordered ? "<ol>\r\n" : "<ul>\r\n";
            const int items = 2 + below(4);
            for (int i = 0; i < items; ++i)
                a += "  <li>" + words(3 + below(6)) + "</li>\r\n";
            a += ordered ? "</ol>\r\n" : "</ul>\r\n";
        }
        if (below(4) == 0) {
            a += "<blockquote style=\"border-left:3px solid #ccc;padding-left:8px\">\r\n" +
                 words(12) + "<br>\r\n" + words(9) + "\r\n</blockquote>\r\n";
        }
        a += "<p style=\"color:#666666;font-size:12px\">Posted by <a href=\"mailto:editor" +
             QByteArray::number(below(50)) + "@example.com\">" + words(2) + "</a> &middot; " +
             QByteArray::number(1 + below(28)) + ".&#160;" + QByteArray::number(1 + below(12)) +
             ".2024<br>\r\n<img src=\"https://news.example.com/img/" + QByteArray::number(n) +
             ".png\" alt=\"\" width=\"560\" height=\"200\"></p>\r\n";
        a += "</td>\r\n</tr>\r\n</table>\r\n";
        return a;
    }

private:
    std::mt19937 m_random;
};

QByteArray makeMail(qint64 size)
{
    // The fixed seed gives every run the same digest, and a larger size only extends the same
    // sequence of articles.
    Generator g(20240607);
    QByteArray html =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<title>Brightfern Weekly &ndash; digest</title>\r\n<style type=\"text/css\">\r\n"
        "body { margin: 0; padding: 0; font-family: Arial, Helvetica, sans-serif; }\r\n"
        "table.article td { border-bottom: 1px solid #eeeeee; }\r\n"
        "a { color: #1a6bb8; text-decoration: none; }\r\n"
        "@media only screen and (max-width: 600px) { .body { font-size: 16px !important; } }\r\n"
        "</style>\r\n<script type=\"text/javascript\">\r\nvar tracking = { id: 'nl-42' };\r\n"
        "</script>\r\n</head>\r\n<body bgcolor=\"#ffffff\">\r\n"
        "<div class=\"preheader\" style=\"display:none\">This week: " +
        g.words(8) + "</div>\r\n<h1>Brightfern Weekly</h1>\r\n";
    // Whole articles are added until the size is reached, so the result exceeds it by up to one
    // article plus the footer. A size of 0 gives only the head and the footer.
    for (int n = 1; html.size() < size; ++n)
        html += g.article(n);
    html += "<p>You receive this mail because you subscribed. <a "
            "href=\"https://news.example.com/unsubscribe?id=42\">Unsubscribe</a></p>\r\n"
            "</body>\r\n</html>\r\n";
    return html;
}

// Best wall-clock time of `runs` calls, in seconds.
double best(int runs, const std::function<bool()> &once)
{
    // -1 marks no result yet; any failing run ends the loop and returns -1, which report prints as
    // failed.
    double fastest = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!once())
            return -1;
        // The timing covers everything inside once, including the file read in the in-process
        // case.
        const double s = double(timer.nsecsElapsed()) / 1e9;
        fastest = fastest < 0 ? s : std::min(fastest, s);
    }
    return fastest;
}

bool runProcess(const QString &program, const QStringList &args)
{
    QProcess p;
    // Output goes to the null device, so terminal writes are not timed.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    // waitForFinished(-1) waits with no timeout. A crash, a failed start or a nonzero exit counts
    // as failure.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name.
    QStringList args = app.arguments().mid(1);
    double megabytes = 8;
    int runs = 3;
    QString tool;
    QString keep;
    // Each option needs a value. An unknown option, or one without a value, prints usage and exits
    // with code 2.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--size") && !args.isEmpty())
            megabytes = args.takeFirst().toDouble();
        else if (a == QLatin1String("--tool") && !args.isEmpty())
            tool = args.takeFirst();
        else if (a == QLatin1String("--runs") && !args.isEmpty())
            runs = std::max(1, args.takeFirst().toInt());
        else if (a == QLatin1String("--keep") && !args.isEmpty())
            keep = args.takeFirst();
        else {
            std::fprintf(stderr, "usage: bench_html2text [--size MB] [--tool PATH] [--runs N] "
                                 "[--keep FILE]\n");
            return 2;
        }
    }

    // The temporary folder is removed on exit; a --keep file is written outside it and stays.
    QTemporaryDir dir;
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("digest.html")) : keep;
    // MB means 10^6 bytes here: the default 8 asks for 8,000,000 bytes.
    const QByteArray mail = makeMail(qint64(megabytes * 1e6));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(mail) != mail.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // Throughput uses the actual size, which exceeds the requested one by up to one article.
    const double mb = double(mail.size()) / 1e6;
    std::printf("input: %s, %.2f MB, %lld lines; best of %d runs\n\n", qPrintable(path), mb,
                qlonglong(mail.count('\n')), runs);
    std::printf("%-34s %10s %10s\n", "converter", "seconds", "MB/s");

    // peer marks outside programs; the others are compared against the fastest peer at the end.
    struct Result {
        QString name;
        double seconds;
        bool peer;
    };
    QList<Result> results;
    // A failed converter is printed but not stored, so it takes no part in the comparison.
    // Flushing shows each line before the next, possibly long, measurement starts.
    auto report = [&](const QString &name, double seconds, bool peer) {
        if (seconds < 0) {
            std::printf("%-34s %10s %10s\n", qPrintable(name), "failed", "-");
            return;
        }
        std::printf("%-34s %10.3f %10.1f\n", qPrintable(name), seconds, mb / seconds);
        std::fflush(stdout);
        results.append({name, seconds, peer});
    };

    // Rewritten on every run, so it holds the size from the last run.
    qsizetype outputSize = 0;
    report(QStringLiteral("htmlToText (in process)"),
           best(runs,
                [&] {
                    QFile f(path);
                    if (!f.open(QIODevice::ReadOnly))
                        return false;
                    const QByteArray out = bf::htmlToText(QString::fromUtf8(f.readAll())).toUtf8();
                    outputSize = out.size();
                    return true;
                }),
           false);
    // The command-line tool is timed only when --tool gives its path.
    if (!tool.isEmpty()) {
        report(QStringLiteral("bfmail-tool html2text"),
               best(runs,
                    [&] {
                        return runProcess(tool, {QStringLiteral("html2text"), path});
                    }),
               false);
    }

    // w3m gets -T for the content type and -I and -O for input and output charsets; html2text gets
    // -utf8.
    const struct {
        const char *label;
        const char *program;
        QStringList args;
    } peers[] = {{"html2text -utf8", "html2text", {QStringLiteral("-utf8"), path}},
                 {"w3m -dump",
                  "w3m",
                  {QStringLiteral("-dump"), QStringLiteral("-T"), QStringLiteral("text/html"),
                   QStringLiteral("-I"), QStringLiteral("UTF-8"), QStringLiteral("-O"),
                   QStringLiteral("UTF-8"), path}}};
    for (const auto &peer : peers) {
        // Peers are looked up on the PATH. A missing one is printed as missing and left out of the
        // results.
        const QString program = QStandardPaths::findExecutable(QLatin1String(peer.program));
        if (program.isEmpty()) {
            std::printf("%-34s %10s %10s\n", peer.label, "missing", "-");
            continue;
        }
        report(QLatin1String(peer.label),
               best(runs, [&] { return runProcess(program, peer.args); }), true);
    }

    std::printf("\noutput of htmlToText: %.2f MB\n", double(outputSize) / 1e6);
    // Picks the lowest time among peer entries. With no peer measured, main stops after printing
    // the output size.
    const Result *fastestPeer = nullptr;
    for (const Result &r : results) {
        if (r.peer && (!fastestPeer || r.seconds < fastestPeer->seconds))
            fastestPeer = &r;
    }
    if (!fastestPeer)
        return 0;
    std::printf("fastest peer: %s, %.1f MB/s\n", qPrintable(fastestPeer->name),
                mb / fastestPeer->seconds);
    // Factor is peer seconds over own seconds: a peer at 2.0 s and ours at 0.5 s prints 4.0x.
    for (const Result &r : results) {
        if (!r.peer)
            std::printf("  %s: %.1fx the fastest peer\n", qPrintable(r.name),
                        fastestPeer->seconds / r.seconds);
    }
    return 0;
}
