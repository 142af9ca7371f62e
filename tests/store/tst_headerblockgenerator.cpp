/*
 * Checks how HeaderBlockGenerator builds a header block from a MailMessage and how lines are
 * folded, both by foldLine and by a HeaderFolder fed in pieces. composed() builds a message the
 * way the composer would, and initTestCase fixes the time zone so every Date line prints with
 * +0200. Each composed row is checked in three forms that must agree: the list of lines, the lines
 * joined by CR LF, and that text as UTF-8 bytes. formatDate switches TZ per row and restores it,
 * while the fold rows are shared by the whole-line and the chunked tests.
 */
#include "common/TextLines.h"
#include "store/AddressListParser.h"
#include "store/HeaderBlockGenerator.h"
#include "store/HeaderFolder.h"

#include <QTest>

#include <ctime>

using bf::AddressItem;
using bf::AddressListParser;
using bf::HeaderBlockGenerator;
using bf::MailMessage;
using bf::MessagePart;

namespace
{

// Lines that close every composed block in this order, after the address and content lines; the
// Date value follows from the local date set in composed() under the zone from initTestCase.
const QString Date = QStringLiteral("Date: Tue, 3 Mar 2009 14:05:09 +0200");
const QString Priority = QStringLiteral("X-Priority: 3");
const QString Library = QStringLiteral("X-Library: Indy 9.00.10");

// A message as the composer hands it over for storing: From as the whole
// account label, To and Cc parsed from the typed texts.
MailMessage composed(const QString &to, const QString &cc = QString(),
                     const QString &bcc = QString())
{
    // The whole label goes into from.address with no separate name, and the expected From line
    // repeats it unchanged.
    MailMessage m;
    m.from.address = QStringLiteral("Ann Smith <ann@example.com>");
    m.subject = QStringLiteral("Lunch");
    m.to = AddressListParser::parse(to);
    m.cc = AddressListParser::parse(cc);
    // Bcc has no field of its own, so it travels as a raw header line and, as the "bcc first" row
    // shows, comes out before all generated lines.
    if (!bcc.trimmed().isEmpty())
        m.rawHeaderLines.append(QStringLiteral("Bcc: ") + bcc);
    // A QDateTime built without a zone is local time, so under the fixed zone it prints as
    // 14:05:09 +0200.
    m.date = QDateTime(QDate(2009, 3, 3), QTime(14, 5, 9));
    return m;
}

} // namespace

class TstHeaderBlockGenerator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Two hours east of UTC without daylight saving, so that dates print
        // the same on every machine.
        qputenv("TZ", "XYZ-2");
        // tzset makes the C library read TZ again; without it the new value may not be used by
        // local time conversions.
        tzset();
    }

    void composedMessages_data()
    {
        QTest::addColumn<MailMessage>("message");
        QTest::addColumn<QStringList>("expected");
        const QString from = QStringLiteral("From: Ann Smith <ann@example.com>");
        const QString subject = QStringLiteral("Subject: Lunch");
        const QString to = QStringLiteral("To: bob@example.com, cy@example.com");

        // Order of a composed block: From, Subject, To, Cc when present, content lines, Date,
        // X-Priority, X-Library.
        QTest::newRow("two recipients")
            << composed(QStringLiteral("bob@example.com, cy@example.com"))
            << QStringList{from, subject, to, Date, Priority, Library};
        QTest::newRow("cc after to")
            << composed(QStringLiteral("bob@example.com, cy@example.com"),
                        QStringLiteral("dan@example.com"))
            << QStringList{from, subject,  to,     QStringLiteral("Cc: dan@example.com"),
                           Date, Priority, Library};
        QTest::newRow("bcc first") << composed(QStringLiteral("bob@example.com, cy@example.com"),
                                               QString(), QStringLiteral("eve@example.com"))
                                   << QStringList{QStringLiteral("Bcc: eve@example.com"),
                                                  from,
                                                  subject,
                                                  to,
                                                  Date,
                                                  Priority,
                                                  Library};

        MailMessage withPart = composed(QStringLiteral("bob@example.com, cy@example.com"),
                                        QStringLiteral("dan@example.com"));
        // One text part gives multipart/alternative, while the attachment row below gives
        // multipart/mixed; both add MIME-Version and sit between the address lines and Date.
        withPart.parts.append(MessagePart::textPart());
        QTest::newRow("one text part")
            << withPart
            << QStringList{from,
                           subject,
                           to,
                           QStringLiteral("Cc: dan@example.com"),
                           QStringLiteral("Content-Type: multipart/alternative; "
                                          "boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\""),
                           QStringLiteral("MIME-Version: 1.0"),
                           Date,
                           Priority,
                           Library};

        MailMessage withAttachment = composed(QStringLiteral("bob@example.com"));
        withAttachment.parts = {MessagePart::textPart(),
                                MessagePart::attachment(QStringLiteral("/x"))};
        // Extra lines are appended after X-Library, at the very end of the block.
        withAttachment.extraHeaderLines = {QStringLiteral("X-Mailer: Brightfern MailClient v.2")};
        QTest::newRow("attachment and extra line")
            << withAttachment
            << QStringList{from,
                           subject,
                           QStringLiteral("To: bob@example.com"),
                           QStringLiteral("Content-Type: multipart/mixed; "
                                          "boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\""),
                           QStringLiteral("MIME-Version: 1.0"),
                           Date,
                           Priority,
                           Library,
                           QStringLiteral("X-Mailer: Brightfern MailClient v.2")};

        // To is written from the parsed items, not from the typed text: items are joined by comma
        // and blank and the display name is quoted, though it was typed unquoted with no blank
        // after the comma.
        QTest::newRow("rejoined with quoted name")
            << composed(QStringLiteral("bob@example.com,Cy Young <cy@example.com>"))
            << QStringList{from,
                           subject,
                           QStringLiteral("To: bob@example.com, \"Cy Young\" <cy@example.com>"),
                           Date,
                           Priority,
                           Library};

        MailMessage wholeAddress = composed(QStringLiteral("bob@example.com"));
        // A non-ASCII label in from.address is written as it stands, unlike the separate Reply-To
        // name in the "every field" row, which becomes an encoded word.
        wholeAddress.from.address = QStringLiteral("Иван Петров <ivan@example.com>");
        QTest::newRow("whole from address stays unencoded")
            << wholeAddress
            << QStringList{QStringLiteral("From: Иван Петров <ivan@example.com>"),
                           subject,
                           QStringLiteral("To: bob@example.com"),
                           Date,
                           Priority,
                           Library};

        // With a charset the Content-Type ends at the semicolon and the charset follows on a
        // tab-led continuation line, with the transfer encoding on a line of its own.
        MailMessage charset = composed(QStringLiteral("bob@example.com"));
        charset.contentType = QStringLiteral("text/plain");
        charset.charset = QStringLiteral("UTF-8");
        charset.contentTransferEncoding = QStringLiteral("quoted-printable");
        QTest::newRow("charset on a continuation line")
            << charset
            << QStringList{from,
                           subject,
                           QStringLiteral("To: bob@example.com"),
                           QStringLiteral("Content-Type: text/plain;"),
                           QStringLiteral("\tcharset=\"UTF-8\""),
                           QStringLiteral("Content-Transfer-Encoding: quoted-printable"),
                           Date,
                           Priority,
                           Library};

        MailMessage others = composed(QStringLiteral("bob@example.com"));
        // A separate From name is quoted with its inner quotes escaped; the cleared subject
        // removes the Subject line, newsgroups are joined by a bare comma, an empty notification
        // name leaves only the address, and Highest priority prints as X-Priority: 1.
        others.from = {QStringLiteral("Ann \"A\" Smith"), QStringLiteral("ann@example.com")};
        others.subject.clear();
        others.newsgroups = {QStringLiteral("a.b"), QStringLiteral("c.d")};
        others.sender = {QStringLiteral("Ann"), QStringLiteral("ann@example.com")};
        others.replyTo = AddressListParser::parse(QStringLiteral("Jörg <j@example.com>"));
        others.organization = QStringLiteral("Brightfern");
        others.dispositionNotificationTo = {QString(), QStringLiteral("ann@example.com")};
        others.references = QStringLiteral("<1@example.com>");
        others.priority = MailMessage::Priority::Highest;
        QTest::newRow("every field")
            << others
            << QStringList{QStringLiteral("From: \"Ann \\\"A\\\" Smith\" <ann@example.com>"),
                           QStringLiteral("To: bob@example.com"),
                           QStringLiteral("Newsgroups: a.b,c.d"),
                           QStringLiteral("Sender: Ann <ann@example.com>"),
                           QStringLiteral("Reply-To: =?ISO-8859-1?Q?J=F6rg?= <j@example.com>"),
                           QStringLiteral("Organization: Brightfern"),
                           QStringLiteral("Disposition-Notification-To: ann@example.com"),
                           QStringLiteral("References: <1@example.com>"),
                           Date,
                           QStringLiteral("X-Priority: 1"),
                           Library};
    }

    void composedMessages()
    {
        QFETCH(MailMessage, message);
        QFETCH(QStringList, expected);
        // The list form is checked against the expected lines, and the text and byte forms against
        // those lines joined by CR LF, so all three outputs agree.
        QCOMPARE(HeaderBlockGenerator::generate(message), expected);
        QCOMPARE(HeaderBlockGenerator::generateText(message), bf::joinCrLf(expected));
        QCOMPARE(HeaderBlockGenerator::generateUtf8(message), bf::joinCrLf(expected).toUtf8());
    }

    // A received header keeps its own order; the generated values replace the
    // lines where they stand, and empty values remove them.
    void receivedHeader()
    {
        MailMessage m;
        // Expected result from these raw lines: the lowercase subject line is renamed Subject with
        // the same encoded value, the empty CC line disappears, MIME-Version is absent, the two To
        // lines become one, X-Priority 5 becomes 3, and Date and X-Library, which the raw block
        // lacks, are appended after the last raw line.
        m.rawHeaderLines = {
            QStringLiteral("Return-Path: <ann@example.com>"),
            QStringLiteral("Received: from mx by host;"),
            QStringLiteral("\tTue, 3 Mar 2009 14:05:09 +0200"),
            QStringLiteral("subject: =?UTF-8?B?0J/RgNC40LLQtdGC?="),
            QStringLiteral("From: ann@example.com"),
            QStringLiteral("CC: "),
            QStringLiteral("MIME-Version: 1.0"),
            QStringLiteral("Message-ID: <1@example.com>"),
            QStringLiteral("To: bob@example.com,"),
            QStringLiteral(" cy@example.com"),
            QStringLiteral("X-Priority: 5"),
        };
        m.from.address = QStringLiteral("ann@example.com");
        m.subject = QStringLiteral("Привет");
        m.to = AddressListParser::parse(QStringLiteral("bob@example.com, cy@example.com"));
        m.cc = AddressListParser::parse(QString());
        m.date = QDateTime(QDate(2009, 3, 3), QTime(14, 5, 9));
        const QStringList expected{
            QStringLiteral("Return-Path: <ann@example.com>"),
            QStringLiteral("Received: from mx by host;"),
            QStringLiteral("\tTue, 3 Mar 2009 14:05:09 +0200"),
            QStringLiteral("Subject: =?UTF-8?B?0J/RgNC40LLQtdGC?="),
            QStringLiteral("From: ann@example.com"),
            QStringLiteral("Message-ID: <1@example.com>"),
            QStringLiteral("To: bob@example.com, cy@example.com"),
            QStringLiteral("X-Priority: 3"),
            Date,
            Library,
        };
        QCOMPARE(HeaderBlockGenerator::generate(m), expected);
        QCOMPARE(HeaderBlockGenerator::generateText(m), bf::joinCrLf(expected));
        QCOMPARE(HeaderBlockGenerator::generateUtf8(m), bf::joinCrLf(expected).toUtf8());

        // A received block may come as one entry, its lines cut at CR LF,
        // CR or LF alike; the lines come out the same.
        const QStringList lines = m.rawHeaderLines;
        m.rawHeaderLines = {lines.mid(0, 4).join(QLatin1Char('\n')) + QLatin1Char('\r') +
                            lines.mid(4, 4).join(QStringLiteral("\r\n")) + QLatin1Char('\n') +
                            lines.mid(8).join(QLatin1Char('\n'))};
        QCOMPARE(HeaderBlockGenerator::generate(m), expected);
        QCOMPARE(HeaderBlockGenerator::generateText(m), bf::joinCrLf(expected));
        QCOMPARE(HeaderBlockGenerator::generateUtf8(m), bf::joinCrLf(expected).toUtf8());
    }

    // A large received block is converted a batch of lines at a time; the
    // bytes are those of the whole text, characters outside ASCII (and a
    // lone surrogate) included.
    void largeBlockAsUtf8()
    {
        MailMessage m;
        QString block;
        // Each of the 20000 iterations adds a non-ASCII header name, a euro sign, a character
        // outside the BMP (a surrogate pair in QString) and a tab-led continuation line.
        for (int i = 0; i < 20000; ++i)
            block += QStringLiteral("X-T\u00e4g%1: \u20ac val \U0001F600\r\n\tmore\r\n").arg(i);
        // A lone high surrogate near the end checks that batching handles it exactly as one toUtf8
        // call on the whole text does.
        block += QChar(0xD800);
        block += QStringLiteral(" odd");
        m.rawHeaderLines = {block};
        m.from.address = QStringLiteral("ann@example.com");
        m.date = QDateTime(QDate(2009, 3, 3), QTime(14, 5, 9));
        const QString text = HeaderBlockGenerator::generateText(m);
        // Shift binds tighter than the comparison, so this requires more than 131072 characters,
        // enough for more than one batch.
        QVERIFY(text.size() > 1 << 17);
        QCOMPARE(HeaderBlockGenerator::generateUtf8(m), text.toUtf8());
    }

    void dateFallsBackToNow()
    {
        MailMessage m = composed(QStringLiteral("bob@example.com"));
        // An invalid date makes generate use the given now value; 31 Dec 2024 is a Tuesday,
        // printed with the fixed +0200 offset.
        m.date = QDateTime();
        const QDateTime now(QDate(2024, 12, 31), QTime(23, 59, 58));
        QVERIFY(HeaderBlockGenerator::generate(m, now).contains(
            QStringLiteral("Date: Tue, 31 Dec 2024 23:59:58 +0200")));
    }

    void formatDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        // Worked rows: 08:07:06 UTC is 10:07:06 at two hours east; 00:30 UTC on 1 Jan is 21:00 the
        // day before at three and a half hours west, printed -0330; the CET rule gives +0200 in
        // July and +0100 in January.
        const QDateTime summerUtc(QDate(2023, 7, 9), QTime(8, 7, 6), Qt::UTC);
        const QDateTime winterUtc(QDate(2023, 1, 1), QTime(0, 30, 0), Qt::UTC);
        QTest::newRow("east") << QByteArray("XYZ-2") << summerUtc
                              << QStringLiteral("Sun, 9 Jul 2023 10:07:06 +0200");
        QTest::newRow("west half hour") << QByteArray("NST3:30") << winterUtc
                                        << QStringLiteral("Sat, 31 Dec 2022 21:00:00 -0330");
        QTest::newRow("utc") << QByteArray("UTC0") << winterUtc
                             << QStringLiteral("Sun, 1 Jan 2023 00:30:00 +0000");
        QTest::newRow("daylight saving") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << summerUtc
                                         << QStringLiteral("Sun, 9 Jul 2023 10:07:06 +0200");
        QTest::newRow("standard time") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << winterUtc
                                       << QStringLiteral("Sun, 1 Jan 2023 01:30:00 +0100");
    }

    void formatDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        qputenv("TZ", zone);
        tzset();
        const QString text = HeaderBlockGenerator::formatDate(date);
        // The zone is restored before the comparison because a failing QCOMPARE returns from the
        // slot and would leave later tests in the wrong zone.
        qputenv("TZ", "XYZ-2");
        tzset();
        QCOMPARE(text, expected);
    }

    void fold_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        // Fifteen nine-letter words; in the "blank separated" row the first piece holds six words
        // (9 + 54 + 5 blanks = 68 characters) and the second holds seven after the fold blank (70
        // characters).
        const QString word = QStringLiteral("abcdefghi");
        QStringList words;
        for (int i = 0; i < 15; ++i)
            words.append(word);
        QTest::newRow("short") << QStringLiteral("Subject: hello  ")
                               << QStringList{QStringLiteral("Subject: hello")};
        QTest::newRow("blank separated")
            << QStringLiteral("Subject: ") + words.join(QLatin1Char(' '))
            << QStringList{QStringLiteral("Subject: ") + words.mid(0, 6).join(QLatin1Char(' ')),
                           QStringLiteral(" ") + words.mid(6, 7).join(QLatin1Char(' ')),
                           QStringLiteral(" ") + words.mid(13).join(QLatin1Char(' '))};
        // A 100-character word still gets its own line after "Subject:", since the blank after the
        // name is a break point; without that blank, as in the next row, the line stays whole.
        const QString longWord(100, QLatin1Char('x'));
        QTest::newRow("long word after the name")
            << QStringLiteral("Subject: ") + longWord
            << QStringList{QStringLiteral("Subject:"), QStringLiteral(" ") + longWord};
        QTest::newRow("no break point") << QStringLiteral("Subject:") + longWord
                                        << QStringList{QStringLiteral("Subject:") + longWord};
        const QString contentType = QStringLiteral(
            "Content-Type: multipart/alternative; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"");
        QTest::newRow("limit passed inside the closing quote")
            << contentType << QStringList{contentType};
        // Commas are break points. When the limit is reached right at one,
        // the blanks after it are skipped by the scan and stay with the next
        // piece, after the one blank of the fold.
        const QString a = QString(20, QLatin1Char('a')) + QStringLiteral("@example.com,");
        // Widths for the comma rows: a is 33 characters and b is 41, so "To: " plus a and b is 4 +
        // 33 + 41 = 78 and ends at b's comma.
        const QString b = QString(28, QLatin1Char('b')) + QStringLiteral("@example.com,");
        const QString c = QString(20, QLatin1Char('c')) + QStringLiteral("@example.com");
        QTest::newRow("comma list")
            << QStringLiteral("To: ") + a + b + QStringLiteral("  ") + c
            << QStringList{QStringLiteral("To: ") + a + b, QStringLiteral("   ") + c};
        QTest::newRow("comma list with blanks")
            << QStringLiteral("To: ") + a + QStringLiteral(" ") + b + QStringLiteral(" ") + c
            << QStringList{QStringLiteral("To: ") + a,
                           QStringLiteral(" ") + b + QStringLiteral(" ") + c};
        const QString quoted = QStringLiteral("To: \"") + words.join(QLatin1Char(' ')) +
                               QStringLiteral("\" <a@example.com>");
        // An existing fold (CR LF blank) ends a piece where it stands; CR LF
        // tab is no fold of ours and stays inside the line.
        QTest::newRow("existing folds")
            << QStringLiteral("To: a@example.com,\r\n b@example.com,\r\n c@example.com")
            << QStringList{QStringLiteral("To: a@example.com,"), QStringLiteral(" b@example.com,"),
                           QStringLiteral(" c@example.com")};
        QTest::newRow("CR LF tab") << QStringLiteral("Content-Type: text/plain;\r\n\tcharset=\"x\"")
                                   << QStringList{QStringLiteral("Content-Type: text/plain;"),
                                                  QStringLiteral("\tcharset=\"x\"")};
        // Empty pieces between folds are dropped, and trailing blanks are trimmed here as in the
        // "short" row.
        QTest::newRow("folds with nothing between")
            << QStringLiteral("X-A: \r\n \r\n b")
            << QStringList{QStringLiteral("X-A:"), QStringLiteral(" b")};
        // long71 is 71 + 13 = 84 characters, so with "To: " the line passes the limit before its
        // first break point and the fold falls at the blank after the name.
        const QString long71 = QString(71, QLatin1Char('a')) + QStringLiteral("@example.com,");
        QTest::newRow("one character left after a break")
            << QStringLiteral("To: ") + long71 + QStringLiteral(" x")
            << QStringList{QStringLiteral("To:"),
                           QStringLiteral(" ") + long71 + QStringLiteral(" x")};
        QTest::newRow("two characters left after a break")
            << QStringLiteral("To: ") + long71 + QStringLiteral("  \r\n  xy")
            << QStringList{QStringLiteral("To:"), QStringLiteral(" ") + long71,
                           QStringLiteral("  xy")};
        // The blanks inside the quoted name are not break points, so the whole quoted name stays
        // on one line although it is far longer than the other pieces.
        QTest::newRow("no break inside quotes")
            << quoted
            << QStringList{QStringLiteral("To:"),
                           QStringLiteral(" \"") + words.join(QLatin1Char(' ')) +
                               QStringLiteral("\""),
                           QStringLiteral(" <a@example.com>")};
    }

    void fold()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QCOMPARE(HeaderBlockGenerator::foldLine(line), expected);
    }

    // The folder takes a line in pieces of any size, a character at a time
    // too, and folds it as it would whole.
    void foldInPieces_data()
    {
        // Reuses every fold row, so the chunked folder must match each expected result of
        // foldLine.
        fold_data();
        QString list = QStringLiteral("To: ");
        for (int i = 0; i < 2000; ++i)
            list += QStringLiteral("%1\"Name, %2\" <user%2@ex%3.org>")
                        .arg(i > 0 ? QStringLiteral(", ") : QString())
                        .arg(i)
                        .arg(i % 10);
        // For this large list the expected lines come from foldLine itself, so the row compares
        // chunked folding with whole-line folding rather than with fixed text.
        QTest::newRow("address list") << list << HeaderBlockGenerator::foldLine(list);
    }

    void foldInPieces()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        // Small chunk sizes split CR LF pairs, quotes and break points across add calls; 64 covers
        // larger chunks.
        for (const qsizetype size : {1, 2, 3, 7, 64}) {
            QStringList lines;
            // Each finished line reaches the callback, which copies the view into lines.
            bf::HeaderFolder folder(
                [&lines](QStringView piece) { lines.append(piece.toString()); });
            // mid clamps at the end of the text, so the last chunk may be shorter than size.
            for (qsizetype at = 0; at < line.size(); at += size)
                folder.add(QStringView(line).mid(at, size));
            // finish is needed to emit the last piece, which otherwise stays held in the folder.
            folder.finish();
            QCOMPARE(lines, expected);
        }
    }

    void longSubjectIsFolded()
    {
        MailMessage m = composed(QStringLiteral("bob@example.com"));
        m.subject = QStringLiteral("A rather long subject line that goes on and on about the "
                                   "quarterly figures and the plans for next year");
        const QStringList lines = HeaderBlockGenerator::generate(m);
        // The subject is split at a blank, the first part keeps the header name, and the
        // continuation is followed directly by To, so folding does not change the order of header
        // lines.
        const qsizetype at =
            lines.indexOf(QStringLiteral("Subject: A rather long subject line that "
                                         "goes on and on about the quarterly"));
        QVERIFY(at >= 0);
        QCOMPARE(lines.at(at + 1), QStringLiteral(" figures and the plans for next year"));
        QCOMPARE(lines.at(at + 2), QStringLiteral("To: bob@example.com"));
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstHeaderBlockGenerator)
#include "tst_headerblockgenerator.moc"
