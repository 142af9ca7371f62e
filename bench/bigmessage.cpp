// The helper of bench/bigmessage.sh:
//   bench_bigmessage generate DIR   writes the message shapes that strain the
//                                   memory of storing and showing one message,
//                                   with LF line ends as a Maildir holds them:
//     tiny.eml        a few lines (the program's base)
//     headers.eml     about a million header lines (13.9 MB)
//     recipients.eml  300,000 recipients in one To header (6.2 MB)
//     html.eml        an HTML mail of 60 MB
//     oneline.eml     an HTML mail of 20 MB on a single line
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace
{

QByteArray head(const QByteArray &subject, const QByteArray &to = "Ben <ben@example.org>")
{
    return "From: Anna Example <anna@example.com>\n"
           "To: " +
           to +
           "\n"
           "Subject: " +
           subject +
           "\n"
           "Date: Tue, 3 Mar 2009 14:05:09 +0100\n"
           "Message-ID: <big." +
           subject.left(8).replace(' ', '.') +
           "@example.com>\n"
           "MIME-Version: 1.0\n";
}

QByteArray tiny()
{
    return head("Tiny") + "Content-Type: text/plain; charset=us-ascii\n\nHello,\n\nsee you.\n";
}

// A header block of a million lines: short fields, now and then folded over
// a continuation line, as a mail loop or a broken list server leaves them.
QByteArray headers()
{
    QByteArray m = head("A million header lines");
    m.reserve(14'200'000);
    for (int i = 0; i < 1'000'000; ++i) {
        if (i % 4 == 3)
            m += "\tmore" + QByteArray::number(i % 1000) + "\n";
        else
            m += "X-Tag" + QByteArray::number(i % 100000) + ": val\n";
    }
    return m + "Content-Type: text/plain\n\nThe body.\n";
}

// 300,000 recipients in one folded To header.
QByteArray recipients()
{
    QByteArray to;
    to.reserve(6'300'000);
    for (int i = 0; i < 300'000; ++i) {
        if (i)
            to += ",\n ";
        to += "user" + QByteArray::number(i) + "@ex" + QByteArray::number(i % 10) + ".org";
    }
    return head("Many recipients", to) + "Content-Type: text/plain\n\nTo all of you.\n";
}

QByteArray htmlHead()
{
    return "Content-Type: text/html; charset=utf-8\n"
           "Content-Transfer-Encoding: 8bit\n\n"
           "<html><head><style>p{color:#333}</style></head><body>\n";
}

// An HTML newsletter of 60 MB: tables, paragraphs, entities and now and
// then a link, on lines of ordinary length.
QByteArray html()
{
    QByteArray m = head("A large HTML mail") + htmlHead();
    m.reserve(60'100'000);
    for (int i = 0; m.size() < 60'000'000; ++i) {
        m += "<table><tr><td>";
        if (i % 50 == 0)
            m += "<a href=\"https://shop.example.com/item/" + QByteArray::number(i) + "\">Item " +
                 QByteArray::number(i) + "</a>";
        m += "</td><td><p>Fine things &amp; more, f\xc3\xbcr alle, number " +
             QByteArray::number(i) + ".</p></td></tr></table>\n";
    }
    return m + "</body></html>\n";
}

// 20 MB of HTML without a single line end.
QByteArray oneLine()
{
    QByteArray m = head("A one-line HTML mail") + htmlHead();
    m.chop(1); // the body starts on the line of <html>
    m.reserve(20'100'000);
    for (int i = 0; m.size() < 20'000'000; ++i)
        m += "<div><span>Word " + QByteArray::number(i) + "</span> <b>bold</b> &nbsp;text</div>";
    return m + "</body></html>";
}

int generate(const QString &dir)
{
    QDir().mkpath(dir);
    const struct {
        const char *name;
        QByteArray (*make)();
    } shapes[] = {{"tiny.eml", tiny},
                  {"headers.eml", headers},
                  {"recipients.eml", recipients},
                  {"html.eml", html},
                  {"oneline.eml", oneLine}};
    for (const auto &shape : shapes) {
        QFile f(QDir(dir).filePath(QString::fromLatin1(shape.name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(shape.make()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "generate")
        return generate(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: bench_bigmessage generate DIR\n");
    return 2;
}
