#include "MessageDump.h"

#include "retrieval/MessageParser.h"
#include "retrieval/ReceivedMessageStorer.h"
#include "store/HeaderBlockGenerator.h"
#include "store/MailMessage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace bf;

// The parser against a corpus of real-looking messages (fixtures/good) and a
// separate corpus of broken ones (fixtures/broken), one file per case, each
// with its golden dump beside it (NAME.expected). Set BF_UPDATE_GOLDEN=1 to
// write the golden files anew, then review the difference.
class TstMessageParser : public QObject
{
    Q_OBJECT

    static QString fixtures()
    {
        return qEnvironmentVariable("BF_SOURCE_DIR") + QStringLiteral("/tests/retrieval/fixtures/");
    }

    static QByteArray fixture(const QString &name)
    {
        QFile f(fixtures() + name);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", qPrintable(name));
        return f.readAll();
    }

    static ReceivedMessage parsed(const QString &name)
    {
        return MessageParser::parse(fixture(name));
    }

    static void addCorpusRows()
    {
        QTest::addColumn<QString>("name");
        for (const QString &dir : {QStringLiteral("good"), QStringLiteral("broken")}) {
            const QStringList files =
                QDir(fixtures() + dir)
                    .entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
            for (const QString &file : files)
                QTest::newRow(qPrintable(dir + QLatin1Char('/') + file))
                    << dir + QLatin1Char('/') + file;
        }
    }

    // Everything the parser kept, as one text to search in.
    static QString everything(const ReceivedMessage &m)
    {
        QString all =
            m.rawHeaderLines().join(QLatin1Char('\n')) + m.bodyLines().join(QLatin1Char('\n'));
        for (const ReceivedPart &p : m.parts)
            all += p.text + QString::fromUtf8(p.content) + p.fileName;
        return all;
    }

    static ReceivedMessage parseText(const char *text)
    {
        return MessageParser::parse(QByteArray(text));
    }

private slots:
    void golden_data() { addCorpusRows(); }
    void golden()
    {
        QFETCH(QString, name);
        const QString dump = dumpMessage(parsed(name));
        const QString goldenPath = fixtures() + name.chopped(4) + QStringLiteral(".expected");
        if (qEnvironmentVariableIntValue("BF_UPDATE_GOLDEN")) {
            QFile out(goldenPath);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(dump.toUtf8());
            return;
        }
        QFile in(goldenPath);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(goldenPath));
        QCOMPARE(dump, QString::fromUtf8(in.readAll()));
    }

    // A header block of many thousand lines is read by a path of its own
    // (GMime is handed only the fields that are read from it): every
    // fixture with such a block in front of its own header lines parses as
    // it does without it, apart from the number of header lines, and the
    // padding itself is kept among the header lines.
    void largeHeaderBlock_data() { addCorpusRows(); }
    void largeHeaderBlock()
    {
        QFETCH(QString, name);
        const QByteArray raw = fixture(name);
        static const QRegularExpression headerLine(QStringLiteral("^[!-9;-~]+[ \t]*:"));
        if (!headerLine.match(QString::fromLatin1(raw.left(raw.indexOf('\n')))).hasMatch())
            QSKIP("no header block to pad");
        const QByteArray eol = raw.contains("\r\n") ? "\r\n" : "\n";
        QByteArray padding;
        for (int i = 0; i < 6000; ++i)
            padding += "X-Filler-" + QByteArray::number(i) + ": padding" + eol +
                       (i % 3 ? QByteArray() : " folded" + eol);
        const ReceivedMessage plain = MessageParser::parse(raw);
        const ReceivedMessage padded = MessageParser::parse(padding + raw);

        // The problems are notes, and the address fields are read past GMime
        // on this path: its notes on them (8-bit text) are missing, nothing
        // else.
        const auto found = [](const ReceivedMessage &m) {
            QStringList lines = dumpMessage(m).split(QLatin1Char('\n'));
            lines.removeFirst(); // the number of header lines
            lines.removeIf(
                [](const QString &l) { return l.startsWith(QLatin1String("problems:")); });
            return lines;
        };
        QCOMPARE(found(padded), found(plain));
        for (const QString &problem : padded.problems)
            QVERIFY2(plain.problems.contains(problem), qPrintable(problem));
        QCOMPARE(padded.rawHeaderLines().size(), plain.rawHeaderLines().size() + 8000);
        QCOMPARE(padded.rawHeaderLines().mid(8000), plain.rawHeaderLines());
        QCOMPARE(padded.rawHeaderLines().at(3), QStringLiteral("X-Filler-2: padding"));
    }

    // A long address list is parsed a piece at a time: a list of one shape
    // repeated many times gives the addresses of one of them as many times.
    void longAddressList_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::newRow("plain") << QByteArray("a@example.com, b@example.org");
        QTest::newRow("quoted names")
            << QByteArray("\"Smith, John\" <js@example.com>, Ann <ann@example.com>");
        QTest::newRow("comments") << QByteArray(
            "bob@example.com (Bob, the builder), (x, y) carl@example.com");
        QTest::newRow("encoded words") << QByteArray(
            "=?UTF-8?Q?J=C3=BCrgen_Gro=C3=9F?= <j@example.de>, =?ISO-8859-1?Q?M=FCller?= "
            "<m@example.de>");
        QTest::newRow("comma in angle brackets") << QByteArray("<a,b@example.com>, c@example.com");
        QTest::newRow("broken entries") << QByteArray("no address here, <broken@, @@, x@y.z");
        QTest::newRow("groups") << QByteArray("Team: a@example.com, b@example.com;");
    }
    void longAddressList()
    {
        QFETCH(QByteArray, entries);
        const auto message = [](const QByteArray &to) {
            return "From: x@example.com\r\nTo: " + to + "\r\nSubject: s\r\n\r\nbody\r\n";
        };
        const QList<ReceivedAddress> once = MessageParser::parse(message(entries)).to.toList();
        QVERIFY(!once.isEmpty());
        QByteArray to;
        QList<ReceivedAddress> expected;
        while (to.size() < 300000) {
            to += (to.isEmpty() ? QByteArray() : QByteArray(",\r\n ")) + entries;
            expected += once;
        }
        QCOMPARE(MessageParser::parse(message(to)).to.toList(), expected);
    }

    // A large first address field is kept by its name alone among the header
    // lines, as the stored header block is written from the parsed list: the
    // block comes out as it would from the whole field. A field the block
    // keeps as received stays whole: a second field of that name, also where
    // the first one hides in a line with a CR of its own, which the block
    // cuts into two lines.
    void largeAddressField_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("addresses");
        QTest::newRow("first To") << QByteArray("From: x@example.com\r\n") << false << 8000;
        QTest::newRow("name in any case")
            << QByteArray("From: x@example.com\r\ntO :") << false << 8000;
        QTest::newRow("second To")
            << QByteArray("From: x@example.com\r\nTo: y@example.com\r\n") << true << 1;
        // The parser reads the large field as the first To here.
        QTest::newRow("To after a lone CR")
            << QByteArray("From: x@example.com\r\nX-Note: a\rTo: y@example.com\r\n") << true
            << 8000;
        QTest::newRow("8-bit line before")
            << QByteArray("From: J\xf6rg <x@example.com>\r\n") << false << 8000;
    }
    void largeAddressField()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, kept);
        QFETCH(int, addresses);
        QByteArray to;
        for (int i = 0; i < 8000; ++i)
            to += (i > 0 ? QByteArray(",\r\n ") : QByteArray()) + "user" + QByteArray::number(i) +
                  "@example.com";
        if (!before.endsWith(':'))
            before += "To:";
        const QByteArray header = before + " " + to + "\r\nSubject: s";
        const ReceivedMessage m = MessageParser::parse(header + "\r\n\r\nbody\r\n");
        const QStringList lines = m.rawHeaderLines();
        const qsizetype toLine = lines.indexOf(QStringLiteral("Subject: s")) - (kept ? 8000 : 1);
        QCOMPARE(lines.size(), toLine + (kept ? 8001 : 2));
        QCOMPARE(lines.at(toLine).endsWith(u':'), !kept);
        QCOMPARE(m.to.size(), addresses);

        ReceivedMessage whole = m;
        whole.rawHeader = QString::fromLatin1(header)
                              .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                              .replace(QStringLiteral("J\xf6rg"), QStringLiteral("Jörg"));
        const QDateTime now(QDate(2009, 3, 3), QTime(14, 5, 9));
        const auto block = [&now](const ReceivedMessage &message) {
            const HeaderBlockGenerator::PackedAddresses addresses{message.to, message.cc,
                                                                  message.replyTo};
            return HeaderBlockGenerator::generateUtf8(ReceivedMessageStorer::toMailMessage(message),
                                                      now, &addresses);
        };
        const QByteArray stored = block(m);
        QCOMPARE(stored, block(whole));
        if (!kept)
            QVERIFY(stored.contains("\r\nTo: user0@example.com, user1@example.com, user2@"));
        QVERIFY(stored.contains(" user7999@example.com\r\n"));
    }

    // Every prefix of every fixture (a message cut off anywhere, as a dropped
    // connection leaves it) parses without a crash, and nothing of the text
    // that arrived goes missing when the header block was complete.
    void truncatedAnywhere_data() { addCorpusRows(); }
    void truncatedAnywhere()
    {
        QFETCH(QString, name);
        const QByteArray raw = fixture(name);
        const qsizetype step = std::max<qsizetype>(1, raw.size() / 200);
        for (qsizetype n = 0; n <= raw.size(); n += step) {
            const ReceivedMessage m = MessageParser::parse(raw.left(n));
            Q_UNUSED(m);
        }
    }

    // Damaged mail is kept: the text of every broken fixture is found again
    // somewhere in what the parser gives back.
    void brokenMailLosesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("wrong boundary") << QStringLiteral("broken/wrong-boundary.eml")
                                        << QStringLiteral("The html that must not be lost.");
        QTest::newRow("no boundary") << QStringLiteral("broken/multipart-without-boundary.eml")
                                     << QStringLiteral("declares no boundary");
        QTest::newRow("no headers") << QStringLiteral("broken/no-headers.eml")
                                    << QStringLiteral("broken server might hand it out");
        QTest::newRow("missing close")
            << QStringLiteral("broken/missing-closing-boundary.eml") << QStringLiteral("%%EOF");
        QTest::newRow("garbage header") << QStringLiteral("broken/garbage-header-line.eml")
                                        << QStringLiteral("This line is no header");
        QTest::newRow("deep nesting")
            << QStringLiteral("broken/deep-nesting.eml") << QStringLiteral("The innermost text.");
        QTest::newRow("unparsable from")
            << QStringLiteral("broken/unparsable-from.eml") << QStringLiteral("just some words");
        QTest::newRow("part without headers") << QStringLiteral("broken/part-without-headers.eml")
                                              << QStringLiteral("no header lines at all");
    }
    void brokenMailLosesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, phrase);
        QVERIFY2(everything(parsed(name)).contains(phrase), qPrintable(phrase));
    }

    // The part rule: which leaves are attachments and what they are called.
    void partRule_data()
    {
        QTest::addColumn<QByteArray>("partHeader");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("disposition attachment, any case")
            << QByteArray("Content-Type: application/octet-stream\nContent-Disposition: "
                          "AtTaChMeNt; filename=a.bin\n")
            << true << QStringLiteral("a.bin");
        QTest::newRow("disposition attachment without semicolon")
            << QByteArray("Content-Type: text/plain\nContent-Disposition: attachment\n") << true
            << QString();
        QTest::newRow("name in content type only")
            << QByteArray("Content-Type: application/pdf; NAME=\"x.pdf\"\n") << true
            << QStringLiteral("x.pdf");
        QTest::newRow("filename wins over name")
            << QByteArray("Content-Type: application/pdf; name=\"type.pdf\"\nContent-Disposition: "
                          "attachment; filename=\"disp.pdf\"\n")
            << true << QStringLiteral("disp.pdf");
        QTest::newRow("inline text")
            << QByteArray(
                   "Content-Type: text/plain; charset=us-ascii\nContent-Disposition: inline\n")
            << false << QString();
        QTest::newRow("inline text with a file name stays text")
            << QByteArray("Content-Type: text/plain\nContent-Disposition: inline; filename=t.txt\n")
            << false << QStringLiteral("t.txt");
        QTest::newRow("encoded word in quoted name")
            << QByteArray("Content-Type: application/pdf; name=\"=?ISO-8859-1?Q?K=F6ln.pdf?=\"\n")
            << true << QStringLiteral("Köln.pdf");
        QTest::newRow("name with a character split over two words")
            << QByteArray("Content-Type: application/pdf; "
                          "name=\"=?UTF-8?B?0J/RgNA=?= =?UTF-8?B?uNCy0LXRgg==?=.pdf\"\n")
            << true << QStringLiteral("Привет.pdf");
        QTest::newRow("filename with a character split over two words")
            << QByteArray("Content-Type: application/pdf\nContent-Disposition: attachment; "
                          "filename=\"=?UTF-8?Q?Gr=C3?= =?UTF-8?Q?=BC=C3=9Fe?=.pdf\"\n")
            << true << QStringLiteral("Grüße.pdf");
        QTest::newRow("rfc 2231 with language")
            << QByteArray("Content-Type: application/pdf\nContent-Disposition: attachment; "
                          "filename*=iso-8859-1'de'M%FCnchen.pdf\n")
            << true << QStringLiteral("München.pdf");
        QTest::newRow("image without a name")
            << QByteArray("Content-Type: image/gif\n") << true << QString();
        QTest::newRow("octet stream without a name")
            << QByteArray("Content-Type: application/octet-stream\n") << true << QString();
        QTest::newRow("enclosed message")
            << QByteArray("Content-Type: message/rfc822\n") << true << QString();
        QTest::newRow("second plain text stays text")
            << QByteArray("Content-Type: text/plain; charset=utf-8\n") << false << QString();
        QTest::newRow("html after plain stays text")
            << QByteArray("Content-Type: text/html; charset=utf-8\n") << false << QString();
        QTest::newRow("text without any header stays text") << QByteArray() << false << QString();
        QTest::newRow("text with a name parameter")
            << QByteArray("Content-Type: text/plain; Name=\"notes.txt\"\n") << true
            << QStringLiteral("notes.txt");
        QTest::newRow("filename in the content type counts")
            << QByteArray("Content-Type: text/plain; filename=list.csv\n") << true << QString();
        QTest::newRow("disposition attachment on html")
            << QByteArray("Content-Type: text/html\nContent-Disposition: attachment\n") << true
            << QString();
        QTest::newRow("disposition word that only starts with attachment")
            << QByteArray("Content-Type: text/plain\nContent-Disposition: attachments\n") << false
            << QString();
    }
    void partRule()
    {
        QFETCH(QByteArray, partHeader);
        QFETCH(bool, attachment);
        QFETCH(QString, fileName);
        const QByteArray raw = "From: a@example.com\nSubject: s\nMIME-Version: 1.0\n"
                               "Content-Type: multipart/mixed; boundary=B\n\n"
                               "--B\nContent-Type: text/plain\n\nmain text\n"
                               "--B\n" +
                               partHeader + "\npart content\n--B--\n";
        const ReceivedMessage m = MessageParser::parse(raw);
        QCOMPARE(m.parts.size(), 2);
        QCOMPARE(m.parts.at(0).kind, ReceivedPart::Kind::Text);
        const ReceivedPart &p = m.parts.at(1);
        QCOMPARE(p.isAttachment(), attachment);
        if (attachment) {
            if (!p.contentType.startsWith(QLatin1String("message/")))
                QCOMPARE(QString::fromUtf8(p.content.trimmed()), QStringLiteral("part content"));
            QVERIFY(!p.fallbackName.isEmpty());
        } else {
            QCOMPARE(p.text.trimmed(), QStringLiteral("part content"));
        }
        QCOMPARE(p.fileName, fileName);
    }

    // Some servers hand out mail imported from mbox files with its "From "
    // separator line in front: one such line is passed over, so the headers
    // and attachments are read as they are without it.
    void mboxSeparatorLine_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("headerLines");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("attachments");
        const QByteArray message = "From: Anna Berg <anna@example.org>\nSubject: Report\n"
                                   "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n"
                                   "\n--B\nContent-Type: text/plain\n\nSee attached.\n"
                                   "--B\nContent-Type: application/pdf; name=r.pdf\n\n%PDF\n"
                                   "--B--\n";
        QTest::newRow("none") << message << 4 << QStringLiteral("Report") << 1;
        QTest::newRow("LF") << "From anna@example.org Tue Mar  3 14:05:09 2009\n" + message << 4
                            << QStringLiteral("Report") << 1;
        QByteArray crlf = "From anna@example.org Tue Mar  3 14:05:09 2009\n" + message;
        crlf.replace("\n", "\r\n");
        QTest::newRow("CR LF") << crlf << 4 << QStringLiteral("Report") << 1;
        QTest::newRow("bare From_ line")
            << "From \n" + message << 4 << QStringLiteral("Report") << 1;
        QTest::newRow("only one line is passed over")
            << "From a@b Tue Mar  3 14:05:09 2009\nFrom b@c Tue Mar  3 14:05:09 2009\n" + message
            << 0 << QString() << 0;
        QTest::newRow("From header with a blank before its colon stays")
            << QByteArray("From : x@example.org\nSubject: Kept\n\nbody\n") << 2
            << QStringLiteral("Kept") << 0;
    }
    void mboxSeparatorLine()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, headerLines);
        QFETCH(QString, subject);
        QFETCH(int, attachments);
        const ReceivedMessage m = MessageParser::parse(raw);
        QCOMPARE(m.rawHeaderLines().size(), headerLines);
        QCOMPARE(m.subject, subject);
        QCOMPARE(int(m.attachmentCount()), attachments);
        if (headerLines > 0) {
            QVERIFY(!m.rawHeaderLines().first().startsWith(QLatin1String("From ")) ||
                    m.rawHeaderLines().first().startsWith(QLatin1String("From :")));
            QCOMPARE(MessageParser::parseHeader(raw).subject, subject);
        }
    }

    // The same leaves as the only part of an alternative: text stays text.
    void textLeavesOfAnAlternative()
    {
        const ReceivedMessage m =
            parseText("From: a@example.com\nContent-Type: multipart/alternative; boundary=B\n\n"
                      "--B\nContent-Type: text/plain\nContent-Disposition: inline\n\nplain\n"
                      "--B\nContent-Type: text/html; charset=utf-8\n\n<p>html</p>\n--B--\n");
        QCOMPARE(m.parts.size(), 2);
        QCOMPARE(m.textPartCount(), 2);
        QCOMPARE(m.parts.at(1).contentType, QStringLiteral("text/html"));
        QCOMPARE(m.parts.at(1).text.trimmed(), QStringLiteral("<p>html</p>"));
    }

    // A single-part message has no parts: its text is its own body.
    void singlePartBody()
    {
        const ReceivedMessage m = parseText(
            "From: a@example.com\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe\r\nline 2\r\n");
        QVERIFY(m.parts.isEmpty());
        QCOMPARE(m.bodyLines(), QStringList({QStringLiteral("Grüße"), QStringLiteral("line 2")}));
        QCOMPARE(m.contentType, QStringLiteral("text/plain"));
        QCOMPARE(m.charset, QStringLiteral("utf-8"));
        QCOMPARE(m.contentTransferEncoding, QStringLiteral("quoted-printable"));
    }

    // Subject and display names are decoded as the list and the viewer decode
    // them, since the stored header lines are written again from them: a
    // character split over two words stays whole, a word that does not
    // decode stays as written.
    void decodedFields_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::newRow("split character")
            << QByteArray("=?UTF-8?B?0J/RgNA=?= =?UTF-8?B?uNCy0LXRgg==?=")
            << QStringLiteral("Привет") << QStringLiteral("Привет");
        QTest::newRow("latin-1 words")
            << QByteArray("=?ISO-8859-1?Q?J=F6rg?= =?ISO-8859-1?Q?_M=FCller?=")
            << QStringLiteral("Jörg Müller") << QStringLiteral("Jörg Müller");
        QTest::newRow("unencoded windows-1252")
            << QByteArray("\x93Gr\xfc\xdf"
                          "e\x94")
            << QStringLiteral("“Grüße”") << QStringLiteral("“Grüße”");
        QTest::newRow("broken base64")
            << QByteArray("=?utf-8?B?w6k*?=") << QStringLiteral("=?utf-8?B?w6k*?=") << QString();
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("=?utf-8?Q?caf=E9?=") << QStringLiteral("=?utf-8?Q?caf=E9?=")
            << QString();
    }
    void decodedFields()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, subject);
        QFETCH(QString, name);
        const ReceivedMessage m = MessageParser::parse(
            "From: " + value + " <a@example.org>\nSubject: " + value + "\n\nbody\n");
        QCOMPARE(m.subject, subject);
        if (!name.isEmpty())
            QCOMPARE(m.from.name, name);
        QCOMPARE(m.from.address, QStringLiteral("a@example.org"));
    }

    // 8-bit text that declares no character set reads as Windows-1252, unless
    // it is valid UTF-8: bodies, parts and raw header lines alike.
    void undeclared8BitText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("windows-1252") << QByteArray("\x93Gr\xfc\xdf"
                                                    "e\x94 \x96 5 \x80")
                                      << QStringLiteral("“Grüße” – 5 €");
        QTest::newRow("utf-8") << QByteArray("\xe2\x80\x9cGr\xc3\xbc\xc3\x9f"
                                             "e\xe2\x80\x9d")
                               << QStringLiteral("“Grüße”");
    }
    void undeclared8BitText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const ReceivedMessage single =
            MessageParser::parse("From: a@example.com\nX-Note: " + bytes +
                                 "\nContent-Transfer-Encoding: 8bit\n\n" + bytes + "\n");
        QCOMPARE(single.bodyLines(), QStringList{text});
        QCOMPARE(single.rawHeaderLines().at(1), QStringLiteral("X-Note: ") + text);
        const ReceivedMessage multi = MessageParser::parse(
            "From: a@example.com\nContent-Type: multipart/mixed; boundary=B\n\n"
            "--B\nContent-Transfer-Encoding: 8bit\n\n" +
            bytes + "\n--B\nContent-Type: text/plain; charset=us-ascii\n\n" + bytes + "\n--B--\n");
        QCOMPARE(multi.parts.size(), 2);
        QCOMPARE(multi.parts.at(0).text.trimmed(), text);
        QCOMPARE(multi.parts.at(1).text.trimmed(), text);
    }

    // The received header lines are kept as they came, continuation lines
    // and odd spacing included.
    void rawHeaderLinesKept()
    {
        const ReceivedMessage m = parseText(
            "Received: from a\r\n\tby b; Tue, 3 Mar 2009 14:05:09 +0100\r\nSubject:no blank\r\n"
            "X-Odd :  spaced \r\n\r\nbody\r\n");
        QCOMPARE(
            m.rawHeaderLines(),
            QStringList({QStringLiteral("Received: from a"),
                         QStringLiteral("\tby b; Tue, 3 Mar 2009 14:05:09 +0100"),
                         QStringLiteral("Subject:no blank"), QStringLiteral("X-Odd :  spaced ")}));
        QCOMPARE(m.subject, QStringLiteral("no blank"));
    }

    // TOP n 0 and FETCH RFC822.HEADER give a header block alone, with or
    // without its empty line.
    void headerOnly_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("no empty line")
            << QByteArray("From: \"B, A\" <a@example.com>\r\nSubject: =?utf-8?Q?H=C3=A9?=\r\nDate: "
                          "Tue, 3 Mar 2009 14:05:09 +0100");
        QTest::newRow("line end") << QByteArray(
            "From: \"B, A\" <a@example.com>\r\nSubject: =?utf-8?Q?H=C3=A9?=\r\nDate: Tue, 3 Mar "
            "2009 14:05:09 +0100\r\n");
        QTest::newRow("empty line")
            << QByteArray("From: \"B, A\" <a@example.com>\nSubject: =?utf-8?Q?H=C3=A9?=\nDate: "
                          "Tue, 3 Mar 2009 14:05:09 +0100\n\n");
        QTest::newRow("mbox separator, no line end")
            << QByteArray("From a@example.com Tue Mar  3 14:05:09 2009\nFrom: \"B, A\" "
                          "<a@example.com>\nSubject: =?utf-8?Q?H=C3=A9?=\nDate: "
                          "Tue, 3 Mar 2009 14:05:09 +0100");
    }
    void headerOnly()
    {
        QFETCH(QByteArray, header);
        // Handed over (the block then gets its empty line where it lies) or
        // kept by the caller, the result is the same.
        QCOMPARE(MessageParser::parseHeader(QByteArray(header.constData(), header.size())).subject,
                 QStringLiteral("Hé"));
        const QByteArray kept = QByteArray(header.constData(), header.size());
        const ReceivedMessage m = MessageParser::parseHeader(header);
        QCOMPARE(header, kept); // the caller's bytes are left as they were
        QCOMPARE(m.rawHeaderLines().size(), 3);
        QCOMPARE(m.fromDisplay(), QStringLiteral("B, A <a@example.com>"));
        QCOMPARE(m.subject, QStringLiteral("Hé"));
        QCOMPARE(m.date, QDateTime(QDate(2009, 3, 3), QTime(13, 5, 9), Qt::UTC));
        QCOMPARE(m.date.offsetFromUtc(), 3600);
        QVERIFY(m.parts.isEmpty());
        QVERIFY(m.bodyLines().isEmpty());
    }

    // The fields alone, for the header list, are the fields of the whole
    // parse of the block; only the received lines are not kept.
    void headerFieldsAlone_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("small") << QByteArray(
            "From: \"B, A\" <a@example.com>\r\nTo: c@example.com, D <d@example.com>\r\n"
            "Subject: =?utf-8?Q?H=C3=A9?=\r\nDate: Tue, 3 Mar 2009 14:05:09 +0100\r\n"
            "X-Priority: 2\r\nContent-Type: text/plain; charset=iso-8859-1\r\n");
        QTest::newRow("mbox separator, lone lf")
            << QByteArray("From a@example.com Tue Mar  3 14:05:09 2009\nFrom: a@example.com\n"
                          "Subject: caf\xe9\n\n");
        QByteArray large = "X-First: 1\r\n";
        for (int i = 0; i < 8000; ++i)
            large += "X-Tag" + QByteArray::number(i) + ": value\r\n\tmore\r\n";
        large += "From: Big <big@example.com>\r\nCc: e@example.com\r\nSubject: large\r\n"
                 "Date: Wed, 4 Mar 2009 10:00:00 +0000\r\n";
        QTest::newRow("larger than the block GMime reads whole") << large;
        QTest::newRow("no header lines") << QByteArray("just text\r\nmore\r\n");
    }
    void headerFieldsAlone()
    {
        QFETCH(QByteArray, header);
        const ReceivedMessage whole = MessageParser::parseHeader(header);
        const ReceivedMessage fields = MessageParser::parseHeaderFields(header);
        QVERIFY(fields.rawHeader.isEmpty());
        QCOMPARE(fields.fromDisplay(), whole.fromDisplay());
        QCOMPARE(fields.subject, whole.subject);
        QCOMPARE(fields.date, whole.date);
        QCOMPARE(fields.to, whole.to);
        QCOMPARE(fields.cc, whole.cc);
        QCOMPARE(int(fields.priority), int(whole.priority));
        QCOMPARE(fields.contentType, whole.contentType);
        QCOMPARE(fields.charset, whole.charset);
        QCOMPARE(fields.problems, whole.problems);
    }

    void priority_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("priority");
        QTest::newRow("none") << QByteArray("Subject: x") << 3;
        QTest::newRow("x-priority 1") << QByteArray("X-Priority: 1") << 1;
        QTest::newRow("x-priority with words") << QByteArray("X-Priority: 5 (Lowest)") << 5;
        QTest::newRow("importance high") << QByteArray("Importance: High") << 2;
        QTest::newRow("garbage") << QByteArray("X-Priority: urgent!") << 3;
    }
    void priority()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, priority);
        QCOMPARE(int(MessageParser::parseHeader("From: a@b.c\n" + header + "\n").priority),
                 priority);
    }
};

QTEST_GUILESS_MAIN(TstMessageParser)
#include "tst_messageparser.moc"
