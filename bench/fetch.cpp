// The helper of bench/fetch.sh:
//   bench_fetch generate DIR N [mixed|attachments]
//                                writes N real-looking messages as DIR/000001 ...
//                                with LF line ends, as a Maildir holds them.
//                                "mixed" (the default): plain text, text with
//                                HTML, a few attachments, newsletters and now
//                                and then a malformed one. "attachments": mail
//                                as most of it arrives at work, where most
//                                messages carry two or three attachments of
//                                5 to 200 KB (most of them small), some bodies
//                                are HTML, some multiparts nest (mixed around
//                                alternative and related, forwarded messages)
//                                and now and then one is malformed;
//   bench_fetch count DIR MAILBOX  prints the number of messages in a mailbox
//                                of the program folder DIR, and of files in
//                                its attachments folder.
#include "store/Database.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <random>

namespace
{

// The first 32 entries are plain ASCII and the last 8 carry UTF-8 letters. asciiWord depends on
// this order, because it picks only among the first 32.
const char *const Words[] = {
    "meeting",  "report",   "quarter",  "budget",  "project",     "deadline",  "review", "invoice",
    "customer", "delivery", "schedule", "team",    "office",      "friday",    "lunch",  "update",
    "draft",    "attached", "please",   "thanks",  "regards",     "question",  "answer", "change",
    "server",   "release",  "holiday",  "weekend", "morning",     "afternoon", "price",  "order",
    "Grüße",    "Café",     "naïve",    "Zürich",  "smörgåsbord", "déjà",      "für",    "über",
};

// The fixed seed makes the corpus byte-identical for the same N on every run. All helpers draw
// from the one rng, so the order of calls decides the output.
struct Generator {
    std::mt19937 rng{2009};

    // Returns a value in [0, n); n must be positive.
    int pick(int n) { return int(rng() % unsigned(n)); }
    QByteArray word() { return QByteArray(Words[pick(int(std::size(Words)))]); }
    QByteArray asciiWord() { return QByteArray(Words[pick(32)]); }
    // A sentence has 6 to 17 words, its first byte uppercased and a closing period.
    QByteArray sentence()
    {
        QByteArray s;
        const int n = 6 + pick(12);
        for (int i = 0; i < n; ++i)
            s += (i ? " " : "") + word();
        s[0] = char(std::toupper(s[0]));
        return s + ".";
    }
    // Wraps whole sentences rather than words. A sentence goes to a new line when it would pass 72
    // columns, so one longer than 72 still stays on one line. Column counts bytes, so UTF-8 words
    // count wider. Example: at column 60, a 20-byte sentence gives 80 > 72 and starts a new line.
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
    // A greeting, then paragraphs of 2 to 6 sentences, each followed by a blank line, then a
    // signature.
    QByteArray text(int paragraphs)
    {
        QByteArray t = "Hello,\n\n";
        for (int i = 0; i < paragraphs; ++i)
            t += paragraph(2 + pick(5)) + "\n";
        return t + "Regards,\nAnna\n";
    }
    // Each byte is the low byte of a fresh rng value, so attachment content is random and barely
    // compressible.
    QByteArray binary(int size)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (char &c : b)
            c = char(rng());
        return b;
    }
    // Base64 in 76-character LF-ended lines; the last line may be shorter.
    static QByteArray base64Lines(const QByteArray &data)
    {
        const QByteArray b64 = data.toBase64();
        QByteArray out;
        for (qsizetype i = 0; i < b64.size(); i += 76)
            out += b64.mid(i, 76) + "\n";
        return out;
    }

    // n % 37 yields 37 distinct senders. The day runs 1 to 28 and the minute 10 to 59, so every
    // date is valid. The From name is RFC 2047 Q-encoded.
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

    // A malformed message: an 8-bit header, a multipart that never closes.
    QByteArray malformed(int n, const QByteArray &subject, int attachmentBytes)
    {
        // The subject gets raw Latin-1 bytes (0xFC), not UTF-8. The message ends inside the base64
        // part with no closing boundary.
        return header(n, subject + " f\xfcr M\xfcller") +
               "Content-Type: multipart/mixed; boundary=\"never\"\n\n--never\n"
               "Content-Type: text/plain\n\n" +
               text(2) +
               "--never\n"
               "Content-Type: application/pdf; name=cut.pdf\n"
               "Content-Transfer-Encoding: base64\n\n" +
               base64Lines(binary(attachmentBytes));
    }

    // The subject is drawn first in every case. n % 196 is checked before the switch, so those
    // messages are malformed whatever n % 8 is. Otherwise, by n % 8: 0 to 3 are plain text (half),
    // 4 and 5 are text with HTML, 6 has attachments, and 7 is a newsletter. Example: n = 14 gives
    // 6, mixed; n = 392 is malformed.
    QByteArray message(int n)
    {
        const QByteArray subject =
            "Re: " + asciiWord() + " " + asciiWord() + " #" + QByteArray::number(n);
        if (n % 196 == 0)
            return malformed(n, subject, 4000);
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
            // Splitting on LF makes one paragraph per line, blank lines and the empty piece after
            // the final LF included.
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
            // One or two attachments: the first is a PDF, the second a JPEG, each 10,000 to 79,999
            // bytes before base64.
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
        // Case 7: HTML alone, 40 table rows each holding a link, with no plain-text alternative.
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

// Mail where most messages carry attachments. The sizes are drawn on a
// steep curve between 5 and 200 KB, as real attachments are: many small
// logos, signatures and scans, a few large documents. Common names
// (image001.png, logo.png) come back in many messages, so the store has to
// number them.
struct AttachmentGenerator : Generator {
    // Reseeds the inherited rng, so this corpus is reproducible and differs from the mixed one.
    AttachmentGenerator() { rng.seed(1997); }

    // The kind differs per nesting level, so nested parts of one message get distinct boundaries
    // even though they share n.
    QByteArray boundary(const char *kind, int n)
    {
        return "=_" + QByteArray(kind) + QByteArray::number(n) + "_" +
               QByteArray::number(rng() % 100000);
    }
    // u lies in [0, 1], and u^8 stays near 0 for most draws, so most sizes sit just above 5 KB. u
    // = 0.5 gives about 5.2 KB, u = 0.9 about 25 KB, and u = 1 gives 5*1024*40 = 204,800 bytes.
    int attachmentSize()
    {
        const double u = double(rng()) / double(std::mt19937::max());
        return int(5 * 1024 * std::pow(40.0, std::pow(u, 8.0)));
    }
    QByteArray attachment(int n, int i)
    {
        static const char *const Kinds[][2] = {
            {"application/pdf", ".pdf"},
            {"image/jpeg", ".jpg"},
            {"image/png", ".png"},
            {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
            {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
            {"application/zip", ".zip"},
            {"text/calendar", ".ics"},
        };
        static const char *const Common[] = {"image001.png", "logo.png", "invite.ics",
                                             "signature.jpg"};
        // A kind is drawn even when a common name replaces it below, so every attachment consumes
        // the same rng calls up to here.
        const auto &kind = Kinds[pick(int(std::size(Kinds)))];
        QByteArray type = kind[0];
        QByteArray name;
        // One in five attachments takes a common name, and its type then follows the extension.
        // invite.ics, the one name that is neither .png nor .jpg, falls to text/calendar.
        if (pick(5) == 0) {
            name = Common[pick(int(std::size(Common)))];
            type = name.endsWith(".png")   ? "image/png"
                   : name.endsWith(".jpg") ? "image/jpeg"
                                           : "text/calendar";
        } else {
            name =
                asciiWord() + "-" + QByteArray::number(n) + "-" + QByteArray::number(i) + kind[1];
        }
        QByteArray part = "Content-Type: " + type + "; name=\"" + name + "\"\n";
        // Calendar parts are text grown one sentence at a time until at least 5 KB and sent as
        // 8bit, so their size does not follow attachmentSize.
        if (type == "text/calendar") {
            QByteArray ics = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\n";
            while (ics.size() < 5 * 1024)
                ics += "DESCRIPTION:" + sentence() + "\n";
            ics += "END:VEVENT\nEND:VCALENDAR\n";
            return part + "Content-Disposition: attachment; filename=\"" + name +
                   "\"\nContent-Transfer-Encoding: 8bit\n\n" + ics;
        }
        return part +
               "Content-Transfer-Encoding: base64\n"
               "Content-Disposition: attachment; filename=\"" +
               name + "\"\n\n" + base64Lines(binary(attachmentSize()));
    }
    // Each text line becomes a paragraph, and an empty line becomes an empty paragraph with a
    // break.
    QByteArray html(const QByteArray &text)
    {
        QByteArray h = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=utf-8\"><style>p{margin:0}</style></head><body>\n";
        for (const QByteArray &line : text.split('\n'))
            h += line.isEmpty() ? QByteArray("<p><br></p>\n") : "<p>" + line + "</p>\n";
        return h + "</body></html>\n";
    }
    // A text part, or text and HTML as alternatives.
    QByteArray body(int n, bool withHtml)
    {
        const QByteArray t = text(1 + pick(4));
        if (!withHtml)
            return "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
                   "8bit\n\n" +
                   t;
        // The boundary is drawn only for the HTML case, so plain bodies consume no rng here.
        const QByteArray b = boundary("alt", n);
        return "Content-Type: multipart/alternative; boundary=\"" + b + "\"\n\n--" + b +
               "\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
               "8bit\n\n" +
               t + "\n--" + b + "\nContent-Type: text/html; charset=utf-8\n\n" + html(t) + "\n--" +
               b + "--\n";
    }
    // Lays out the first part, then the given number of attachments, then the optional extra part,
    // then the closing boundary. With 0 attachments and an extra part, this yields a text plus a
    // forwarded message.
    QByteArray mixed(int n, const QByteArray &first, int attachments, const QByteArray &extra = {})
    {
        const QByteArray b = boundary("mix", n);
        QByteArray m = "Content-Type: multipart/mixed; boundary=\"" + b +
                       "\"\n\nThis is a multi-part message in MIME format.\n\n--" + b + "\n" +
                       first;
        for (int i = 0; i < attachments; ++i)
            m += "\n--" + b + "\n" + attachment(n, i);
        if (!extra.isEmpty())
            m += "\n--" + b + "\n" + extra;
        return m + "\n--" + b + "--\n";
    }

    QByteArray message(int n)
    {
        const QByteArray subject =
            "Re: " + asciiWord() + " " + asciiWord() + " #" + QByteArray::number(n);
        // Every 111th message is malformed, carrying one attachment sized on the same curve.
        if (n % 111 == 0)
            return malformed(n, subject, attachmentSize());
        // Both draws happen for every message, used or not. kind splits 100 ways: 22 text with
        // attachments, 12 text and HTML with attachments, 8 related, 4 forwarded, 24 text and
        // HTML, 8 newsletter, 22 plain.
        const int kind = pick(100);
        const int attachments = 2 + pick(2);
        if (kind < 22) // text and two or three attachments
            return header(n, subject) + mixed(n, body(n, false), attachments);
        if (kind < 34) // text and HTML, two or three attachments
            return header(n, subject) + mixed(n, body(n, true), attachments);
        if (kind < 42) { // HTML with an inline picture, and attachments
            // HTML with an inline PNG referenced by Content-ID, inside multipart/related. Passing
            // attachments - 1 to mixed leaves one or two attachments beside it.
            const QByteArray r = boundary("rel", n);
            const QByteArray related =
                "Content-Type: multipart/related; boundary=\"" + r + "\"\n\n--" + r + "\n" +
                body(n, true) + "\n--" + r + "\nContent-Type: image/png\nContent-ID: <logo" +
                QByteArray::number(n) + "@example.org>\nContent-Transfer-Encoding: base64\n\n" +
                base64Lines(binary(5 * 1024 + pick(3000))) + "\n--" + r + "--\n";
            return header(n, subject) + mixed(n, related, attachments - 1);
        }
        if (kind < 46) { // a forwarded message with its own attachment
            const QByteArray inner =
                header(n + 100000, "Fwd: " + subject) + mixed(n + 100000, body(n, false), 1);
            return header(n, "Fwd: " + subject) +
                   mixed(n, body(n, false), 0,
                         "Content-Type: message/rfc822\nContent-Disposition: inline\n\n" + inner);
        }
        if (kind < 70) // text and HTML
            return header(n, subject) + body(n, true);
        if (kind < 78) { // newsletter: HTML alone
            QByteArray h = "<html><head><style>p{color:#333}</style></head><body>\n";
            for (int i = 0; i < 30; ++i)
                h += "<table><tr><td><a href=\"https://shop.example.com/item/" +
                     QByteArray::number(i) + "\">" + sentence() + "</a></td></tr></table>\n";
            return header(n, subject) + "Content-Type: text/html; charset=utf-8\n\n" + h +
                   "</body></html>\n";
        }
        return header(n, subject) + body(n, false); // plain text
    }
};

// Both generators are built, but only one writes, so each corpus keeps its own rng sequence. File
// names are n padded to six digits: n = 42 becomes 000042. A count of 0 or less writes nothing and
// returns 0.
int generate(const QString &dir, int count, const QByteArray &shape)
{
    QDir().mkpath(dir);
    Generator g;
    AttachmentGenerator a;
    const bool attachments = shape == "attachments";
    // Any shape other than the two names is refused with exit code 2 before a file is written.
    if (!attachments && shape != "mixed") {
        std::fprintf(stderr, "unknown corpus %s\n", shape.constData());
        return 2;
    }
    for (int n = 1; n <= count; ++n) {
        // A failed open or write stops the run, with exit code 1; files already written stay.
        QFile f(QDir(dir).filePath(QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(attachments ? a.message(n) : g.message(n)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}

// Opens the program folder and counts the rows of the mailbox's table. The name is quoted as an
// SQL identifier, since mailbox names can hold any character.
int count(const QString &dir, const QString &mailbox)
{
    bf::TDataForm data(dir);
    bf::Statement st(data.database(),
                     QStringLiteral("SELECT COUNT(*) FROM ") +
                         bf::Database::quoteIdentifier(bf::mailboxTableName(mailbox)));
    // COUNT(*) returns one row, so a single step reaches it.
    st.step();
    // Only regular files are counted; subfolders of the attachments folder are not.
    const qint64 files = QDir(data.attachmentsFolder()).entryList(QDir::Files).size();
    std::printf("%lld %lld\n", static_cast<long long>(st.integer(0)),
                static_cast<long long>(files));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // With three arguments after the program name, the corpus defaults to mixed. A non-numeric N
    // reads as 0 and writes no files.
    if ((argc == 4 || argc == 5) && QByteArray(argv[1]) == "generate")
        return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                        argc == 5 ? QByteArray(argv[4]) : QByteArray("mixed"));
    if (argc == 4 && QByteArray(argv[1]) == "count")
        return count(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr,
                 "usage: bench_fetch generate DIR N [mixed|attachments] | count DIR MAILBOX\n");
    return 2;
}
