// The helper of bench/fetch.sh:
//   bench_fetch generate DIR N   writes N real-looking messages (plain text,
//                                text with HTML, attachments, newsletters and
//                                now and then a malformed one) as DIR/000001 ...
//                                with LF line ends, as a Maildir holds them;
//   bench_fetch count DIR MAILBOX  prints the number of messages in a mailbox
//                                of the program folder DIR, and of files in
//                                its attachments folder.
#include "store/Database.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <random>

namespace
{

const char *const Words[] = {
    "meeting",  "report",   "quarter",  "budget",  "project",     "deadline",  "review", "invoice",
    "customer", "delivery", "schedule", "team",    "office",      "friday",    "lunch",  "update",
    "draft",    "attached", "please",   "thanks",  "regards",     "question",  "answer", "change",
    "server",   "release",  "holiday",  "weekend", "morning",     "afternoon", "price",  "order",
    "Grüße",    "Café",     "naïve",    "Zürich",  "smörgåsbord", "déjà",      "für",    "über",
};

struct Generator {
    std::mt19937 rng{2009};

    int pick(int n) { return int(rng() % unsigned(n)); }
    QByteArray word() { return QByteArray(Words[pick(int(std::size(Words)))]); }
    QByteArray asciiWord() { return QByteArray(Words[pick(32)]); }
    QByteArray sentence()
    {
        QByteArray s;
        const int n = 6 + pick(12);
        for (int i = 0; i < n; ++i)
            s += (i ? " " : "") + word();
        s[0] = char(std::toupper(s[0]));
        return s + ".";
    }
    QByteArray paragraph(int sentences)
    {
        QByteArray p;
        int column = 0;
        for (int i = 0; i < sentences; ++i) {
            const QByteArray s = sentence();
            if (column && column + s.size() > 72) {
                p += "\n";
                column = 0;
            } else if (column) {
                p += " ";
                ++column;
            }
            p += s;
            column += int(s.size());
        }
        return p + "\n";
    }
    QByteArray text(int paragraphs)
    {
        QByteArray t = "Hello,\n\n";
        for (int i = 0; i < paragraphs; ++i)
            t += paragraph(2 + pick(5)) + "\n";
        return t + "Regards,\nAnna\n";
    }
    QByteArray binary(int size)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (char &c : b)
            c = char(rng());
        return b;
    }
    static QByteArray base64Lines(const QByteArray &data)
    {
        const QByteArray b64 = data.toBase64();
        QByteArray out;
        for (qsizetype i = 0; i < b64.size(); i += 76)
            out += b64.mid(i, 76) + "\n";
        return out;
    }

    QByteArray header(int n, const QByteArray &subject)
    {
        return "Return-Path: <sender" + QByteArray::number(n % 37) +
               "@example.org>\n"
               "Received: from mail.example.org (mail.example.org [192.0.2.10])\n"
               "\tby mx.example.net with ESMTPS id " +
               QByteArray::number(100000 + n) +
               "\n"
               "\tfor <tom@example.net>; Tue, 3 Mar 2009 14:05:09 +0100\n"
               "Message-ID: <" +
               QByteArray::number(n) +
               ".bench@example.org>\n"
               "Date: Tue, " +
               QByteArray::number(1 + n % 28) + " Mar 2009 14:" + QByteArray::number(10 + n % 50) +
               ":09 +0100\n"
               "From: =?UTF-8?Q?Anna_B=C3=B6rg?= <sender" +
               QByteArray::number(n % 37) +
               "@example.org>\n"
               "To: Tom Clark <tom@example.net>\n"
               "Subject: " +
               subject +
               "\n"
               "MIME-Version: 1.0\n";
    }

    QByteArray message(int n)
    {
        const QByteArray subject =
            "Re: " + asciiWord() + " " + asciiWord() + " #" + QByteArray::number(n);
        if (n % 196 == 0) // malformed: 8-bit header, a multipart that never closes
            return header(n, subject + " f\xfcr M\xfcller") +
                   "Content-Type: multipart/mixed; boundary=\"never\"\n\n--never\n"
                   "Content-Type: text/plain\n\n" +
                   text(2) +
                   "--never\n"
                   "Content-Type: application/pdf; name=cut.pdf\n"
                   "Content-Transfer-Encoding: base64\n\n" +
                   base64Lines(binary(4000));
        switch (n % 8) {
        case 0:
        case 1:
        case 2:
        case 3:
            return header(n, subject) +
                   "Content-Type: text/plain; charset=utf-8\n"
                   "Content-Transfer-Encoding: 8bit\n\n" +
                   text(1 + pick(6));
        case 4:
        case 5: {
            const QByteArray t = text(1 + pick(4));
            QByteArray html = "<html><head><title>" + subject + "</title></head><body>\n";
            for (const QByteArray &line : t.split('\n'))
                html += "<p>" + line + "<br></p>\n";
            html += "</body></html>\n";
            return header(n, subject) + "Content-Type: multipart/alternative; boundary=\"alt" +
                   QByteArray::number(n) + "\"\n\n--alt" + QByteArray::number(n) +
                   "\nContent-Type: text/plain; charset=utf-8\n\n" + t + "--alt" +
                   QByteArray::number(n) + "\nContent-Type: text/html; charset=utf-8\n\n" + html +
                   "--alt" + QByteArray::number(n) + "--\n";
        }
        case 6: {
            QByteArray m = header(n, subject) + "Content-Type: multipart/mixed; boundary=\"mix" +
                           QByteArray::number(n) +
                           "\"\n\nThis is a multi-part message in MIME format.\n\n--mix" +
                           QByteArray::number(n) + "\nContent-Type: text/plain; charset=utf-8\n\n" +
                           text(1 + pick(3));
            const int count = 1 + pick(2);
            for (int i = 0; i < count; ++i) {
                const QByteArray name =
                    (i ? "photo" : "report") + QByteArray::number(n) + (i ? ".jpg" : ".pdf");
                m += "--mix" + QByteArray::number(n) +
                     "\nContent-Type: " + (i ? "image/jpeg" : "application/pdf") + "; name=\"" +
                     name +
                     "\"\n"
                     "Content-Transfer-Encoding: base64\n"
                     "Content-Disposition: attachment; filename=\"" +
                     name + "\"\n\n" + base64Lines(binary(10000 + pick(70000)));
            }
            return m + "--mix" + QByteArray::number(n) + "--\n";
        }
        default: {
            QByteArray html = "<html><head><style>p{color:#333}</style></head><body>\n";
            for (int i = 0; i < 40; ++i)
                html += "<table><tr><td><a href=\"https://shop.example.com/item/" +
                        QByteArray::number(i) + "\">" + sentence() + "</a></td></tr></table>\n";
            html += "</body></html>\n";
            return header(n, subject) + "Content-Type: text/html; charset=utf-8\n\n" + html;
        }
        }
    }
};

int generate(const QString &dir, int count)
{
    QDir().mkpath(dir);
    Generator g;
    for (int n = 1; n <= count; ++n) {
        QFile f(QDir(dir).filePath(QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(g.message(n)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}

int count(const QString &dir, const QString &mailbox)
{
    bf::TDataForm data(dir);
    bf::Statement st(data.database(),
                     QStringLiteral("SELECT COUNT(*) FROM ") +
                         bf::Database::quoteIdentifier(bf::mailboxTableName(mailbox)));
    st.step();
    const qint64 files = QDir(data.attachmentsFolder()).entryList(QDir::Files).size();
    std::printf("%lld %lld\n", static_cast<long long>(st.integer(0)),
                static_cast<long long>(files));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "generate")
        return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc == 4 && QByteArray(argv[1]) == "count")
        return count(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: bench_fetch generate DIR N | count DIR MAILBOX\n");
    return 2;
}
