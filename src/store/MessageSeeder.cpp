/*
 * Fills an existing mailbox table with generated messages for testing. seed draws every random
 * choice from one mt19937 built from the given seed, so the same seed and count give the same
 * sequence of draws. makeMessage picks sender, subject, status, body form and attachment names
 * from the word tables, and assembles a header block of CR LF lines. seed inserts each message
 * into the mailbox table. For a message with attachments it also adds an Attachm row, keyed by the
 * new row ID and the mailbox name. All inserts run in a single transaction that is committed after
 * the loop.
 */
#include "MessageSeeder.h"

#include "common/Error.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include <QDateTime>
#include <QStringList>

#include <random>

namespace bf
{

namespace
{

// pick decodes these as UTF-8, so the accented names arrive intact.
const char *const FirstNames[] = {"Alice",  "Bob",   "Carol",  "David", "Eve",     "Frank",
                                  "Grace",  "Heidi", "Ivan",   "Judy",  "Mallory", "Niaj",
                                  "Olivia", "Peggy", "Rupert", "Sybil", "Trent",   "Victor",
                                  "Walter", "José",  "Zoë",    "Björn"};
const char *const LastNames[] = {"Miller", "Smith",   "Jones",     "Brown",  "Garcia",   "Müller",
                                 "Novak",  "Rossi",   "Dubois",    "Larsen", "Kowalski", "Tanaka",
                                 "O'Neil", "Fischer", "Andersson", "Silva"};
const char *const Domains[] = {"example.org", "example.com", "example.net", "mail.example.org",
                               "lists.example.com"};
const char *const Topics[] = {"quarterly report",       "meeting on Thursday",
                              "invoice 2024-117",       "holiday photos",
                              "project plan",           "server maintenance",
                              "your order has shipped", "lunch?",
                              "draft contract",         "minutes of the board meeting",
                              "new release candidate",  "travel arrangements",
                              "budget review",          "welcome aboard",
                              "password change notice"};
const char *const Words[] = {"the",      "report",  "we",    "will",   "meeting",  "please",
                             "attached", "find",    "next",  "week",   "about",    "project",
                             "thanks",   "for",     "your",  "help",   "schedule", "changes",
                             "review",   "budget",  "team",  "update", "server",   "release",
                             "and",      "to",      "of",    "in",     "is",       "this",
                             "that",     "on",      "with",  "as",     "be",       "by",
                             "customer", "invoice", "draft", "final",  "notes",    "question"};
const char *const Files[] = {"report.pdf",   "photo.jpg",  "budget.xls", "minutes.doc",
                             "contract.pdf", "slides.ppt", "data.csv",   "logo.png"};
const char *const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Every generated line ends in CR LF, like stored texts.
const QString Crlf = QStringLiteral("\r\n");

// Each call consumes one draw, so the order of calls fixes the output for a given seed.
template <size_t N> QString pick(std::mt19937 &rng, const char *const (&list)[N])
{
    return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)]);
}

// "Zoë", "O'Neil" gives "zoe.oneil@…". NFD splits the "ë" into "e" plus a combining mark, which
// the ASCII filter drops along with the apostrophe.
QString address(const QString &first, const QString &last, const QString &domain)
{
    // Addresses are plain ASCII: accents are dropped, so "Zoë" writes "zoe".
    const QString full =
        (first + QLatin1Char('.') + last).toLower().normalized(QString::NormalizationForm_D);
    QString local;
    for (QChar c : full)
        if (c.unicode() < 128 && c != QLatin1Char('\''))
            local += c;
    return local + QLatin1Char('@') + domain;
}

// A date line value as the header generator writes it.
QString dateText(const QDateTime &t)
{
    // The offset is in minutes: +90 gives "+0130", and -330 gives "-0530". dayOfWeek runs 1 to 7
    // from Monday, so % 7 maps Sunday to index 0.
    const int offset = t.offsetFromUtc() / 60;
    return QStringLiteral("%1, %2 %3 %4 %5 %6%7")
        .arg(QString::fromLatin1(Days[t.date().dayOfWeek() % 7]))
        .arg(t.date().day())
        .arg(QString::fromLatin1(Months[t.date().month() - 1]))
        .arg(t.date().year())
        .arg(t.time().toString(QStringLiteral("hh:mm:ss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(qAbs(offset / 60) * 100 + qAbs(offset % 60), 4, 10, QLatin1Char('0'));
}

QString sentence(std::mt19937 &rng)
{
    // n is at least 4, so s is never empty when its first letter is capitalised.
    const int n = std::uniform_int_distribution<int>(4, 16)(rng);
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += pick(rng, Words);
    }
    s[0] = s[0].toUpper();
    return s + QLatin1Char('.');
}

// Plain text of about the given number of characters, in lines of up to 72.
QString plainBody(std::mt19937 &rng, int length)
{
    QStringList lines;
    QString line;
    int total = 0;
    while (total < length) {
        const QString s = sentence(rng);
        // A sentence is never split, so a sentence longer than 72 characters stands alone on a
        // longer line.
        if (line.size() + s.size() + 1 > 72 && !line.isEmpty()) {
            lines.append(line);
            // total grows only when a line is flushed and counts its CR LF. The body can therefore
            // run past length by up to one line.
            total += line.size() + 2;
            line.clear();
            // One flush in six adds an empty line, and total does not count it.
            if (std::uniform_int_distribution<int>(0, 5)(rng) == 0)
                lines.append(QString()); // paragraph break
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + s;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join(Crlf) + Crlf;
}

// A display name as the header generator writes it: quoted when it is plain
// ASCII, otherwise an RFC 2047 encoded word (ISO-8859-1, "Q" encoding).
QString encodedName(const QString &name)
{
    bool ascii = true;
    for (QChar c : name)
        ascii = ascii && c.unicode() >= 32 && c.unicode() <= 126;
    if (ascii)
        return QLatin1Char('"') + name + QLatin1Char('"');
    QString out = QStringLiteral("=?ISO-8859-1?Q?");
    // toLatin1 turns characters outside Latin-1 into "?", which is then encoded as "=3F". "Zoë
    // Müller" gives "=?ISO-8859-1?Q?Zo=EB_M=FCller?=".
    for (const char ch : name.toLatin1()) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ')
            out += QLatin1Char('_');
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("=%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out + QStringLiteral("?=");
}

// A generated message: status is 0 to 3, and attcs holds one CR LF line per file.
struct Seeded {
    int status;
    QString hdrs;
    QString msg;
    QString attcs; // empty: no attachments
};

Seeded makeMessage(std::mt19937 &rng, int index, const QDateTime &when, const QString &me)
{
    // chance(p) is true with probability p percent. "Fwd:" is drawn only when "Re:" was not
    // chosen, so about 7% of subjects get it.
    auto chance = [&rng](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };
    const QString first = pick(rng, FirstNames);
    const QString last = pick(rng, LastNames);
    const QString domain = pick(rng, Domains);
    const QString from = address(first, last, domain);
    QString subject = pick(rng, Topics);
    if (chance(30))
        subject = QStringLiteral("Re: ") + subject;
    else if (chance(10))
        subject = QStringLiteral("Fwd: ") + subject;
    // The long suffix pushes the Subject line past 78 characters, which triggers the folding
    // below.
    if (chance(5))
        subject += QStringLiteral(
            " and some more words that make this subject line long enough to be folded");

    Seeded m;
    const int statusRoll = std::uniform_int_distribution<int>(0, 99)(rng);
    // A roll of 0 to 29 gives Unread (30%), 30 to 79 Read (50%), 80 to 94 Replied (15%), and 95 to
    // 99 Forwarded (5%).
    m.status = statusRoll < 30 ? 0 : statusRoll < 80 ? 1 : statusRoll < 95 ? 2 : 3;

    // Body: mostly short, some long, in three forms.
    std::lognormal_distribution<double> size(7.3, 0.9); // median about 1.5 kB
    // length is drawn even for the marker form, which does not use it, so the draw count stays the
    // same for every form.
    const int length = std::clamp(int(size(rng)), 60, 60000);
    // Below 4 the body is a marker naming "htmlEmail<index>.html", and that file also joins the
    // attachment list. From 4 to 9 it is inline HTML. Otherwise it is plain text with a sign-off.
    const int form = std::uniform_int_distribution<int>(0, 99)(rng);
    QStringList files;
    if (form < 4) {
        const QString name = QStringLiteral("htmlEmail%1.html").arg(index);
        m.msg = MessageRecord::htmlMarker(name);
        files.append(name);
    } else if (form < 10) {
        QString text = plainBody(rng, length);
        // Each line end becomes "<br>" CR LF, which makes looksLikeHtml match.
        text.replace(Crlf, QStringLiteral("<br>\r\n"));
        m.msg = QStringLiteral("<html><head><title>") + subject +
                QStringLiteral("</title></head><body>\r\n") + text +
                QStringLiteral("</body></html>\r\n");
    } else {
        m.msg = plainBody(rng, length) + Crlf + QStringLiteral("Regards,") + Crlf + first +
                QLatin1Char(' ') + last + Crlf;
    }
    // Adds 1 to 3 names such as "7_report.pdf"; the same name may be drawn twice.
    if (chance(15)) {
        const int n = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int i = 0; i < n; ++i)
            files.append(QStringLiteral("%1_%2").arg(index).arg(pick(rng, Files)));
    }
    for (const QString &f : files)
        m.attcs += f + Crlf;

    QStringList h;
    // The tab-led line continues the Received line. The hex id is padded to 6 digits (index 26
    // gives "00001a"), and the last address byte runs from 1 to 250.
    if (chance(40)) {
        // Lines taken over from the server keep their own form.
        h << QStringLiteral("Return-Path: <") + from + QLatin1Char('>')
          << QStringLiteral("Received: from mail.%1 (mail.%1 [192.0.2.%2])")
                 .arg(domain)
                 .arg(index % 250 + 1)
          << QStringLiteral("\tby mx.example.com with ESMTP id %1; %2")
                 .arg(index, 6, 16, QLatin1Char('0'))
                 .arg(dateText(when));
    }
    const QString name = first + QLatin1Char(' ') + last;
    h << QStringLiteral("From: ") + encodedName(name) + QStringLiteral(" <") + from +
             QLatin1Char('>');
    QString subjectLine = QStringLiteral("Subject: ") + subject;
    // The cut is the last space at or before position 78. There is always one at position 8, after
    // "Subject:". The continuation line starts with a space, replacing the space removed at the
    // cut.
    if (subjectLine.size() > 78) {
        const qsizetype cut = subjectLine.lastIndexOf(QLatin1Char(' '), 78);
        subjectLine = subjectLine.left(cut) + Crlf + QLatin1Char(' ') + subjectLine.mid(cut + 1);
    }
    h << subjectLine << QStringLiteral("To: ") + me;
    if (chance(20))
        h << QStringLiteral("Cc: \"%1\" <%2>")
                 .arg(pick(rng, FirstNames),
                      address(pick(rng, FirstNames), pick(rng, LastNames), pick(rng, Domains)));
    // A message with attachments gets a multipart Content-Type plus MIME-Version. One without gets
    // text/plain with its charset parameter on a folded line.
    if (!m.attcs.isEmpty())
        h << QStringLiteral(
                 "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"")
          << QStringLiteral("MIME-Version: 1.0");
    else
        h << QStringLiteral("Content-Type: text/plain;") + Crlf +
                 QStringLiteral("\tcharset=\"iso-8859-1\"");
    // The Message-ID joins the epoch seconds, the index and the domain, so it differs for every
    // index in a run.
    h << QStringLiteral("Content-Transfer-Encoding: 7bit")
      << QStringLiteral("Date: ") + dateText(when)
      << QStringLiteral("Message-ID: <%1.%2@%3>")
             .arg(when.toSecsSinceEpoch())
             .arg(index)
             .arg(domain)
      << QStringLiteral("X-Priority: 3") << QStringLiteral("X-Library: Indy 9.00.10");
    // The header block ends in CR LF like the body.
    m.hdrs = h.join(Crlf) + Crlf;
    return m;
}

} // namespace

void MessageSeeder::seed(TDataForm &data, const QString &mailbox, int count, unsigned seed)
{
    Database &db = data.database();
    const QString table = mailboxTableName(mailbox);
    // Checked before the transaction starts, so a missing table writes nothing.
    if (!db.tableExists(table))
        throw Error(QStringLiteral("The mailbox \"%1\" does not exist.").arg(mailbox));
    std::mt19937 rng(seed);
    const QString me = QStringLiteral("\"Pat Reader\" <pat.reader@example.com>");
    // Message dates start at a fixed local time. Each message comes 30 seconds to an hour after
    // the previous one.
    QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(8, 0));

    Transaction t(db);
    // Both statements are prepared once and rebound on each pass. Here HasAttc is the fourth
    // parameter.
    Statement insert(db, QStringLiteral("INSERT INTO ") + Database::quoteIdentifier(table) +
                             QStringLiteral(" (READ, Hdrs, Msg, HasAttc) VALUES (?1, ?2, ?3, ?4)"));
    Statement attach(
        db, QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, ?3)"));
    for (int i = 0; i < count; ++i) {
        when = when.addSecs(std::uniform_int_distribution<int>(30, 3600)(rng));
        const Seeded m = makeMessage(rng, i + 1, when, me);
        insert.bind(1, qint64(m.status))
            .bind(2, m.hdrs)
            .bind(3, m.msg)
            .bind(4, qint64(m.attcs.isEmpty() ? 0 : 1));
        insert.exec();
        if (!m.attcs.isEmpty()) {
            // Read straight after insert.exec, so this is the ID of the message row just written.
            attach.bind(1, db.lastInsertRowId()).bind(2, mailbox).bind(3, m.attcs);
            attach.exec();
        }
    }
    // One commit covers every message and attachment row of the run.
    t.commit();
    // The shared table objects show the new rows from their next refresh on.
}

} // namespace bf
