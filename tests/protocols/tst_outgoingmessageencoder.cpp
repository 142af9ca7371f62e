/*
 * Tests the outgoing message encoder in two ways: by comparing its bytes with hand-built text for
 * a plain message and a multipart message, and by handing its output to a MIME reader (ParsedMail)
 * to check that the body, the file name and the attachment bytes come back unchanged. Every test
 * starts from the same message built by message(); tests then add parts, BCC addresses or raw
 * header lines to it. Header and Trailer hold the fixed header lines the expected output is built
 * from, and the encoder's MIME headers fall between them. initTestCase forces UTC first, so the
 * expected Date line holds on any machine. Other tests cover quoted-printable splitting, BCC
 * suppression, non-ASCII bodies and files that cannot be opened.
 */
#include "ParsedMail.h"
#include "common/Error.h"
#include "protocols/OutgoingMessageEncoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using bf::MailMessage;
using bf::MessagePart;
using bf::OutgoingMessageEncoder;

namespace
{

// Lines that come before any MIME headers; they match the from, subject and to fields that
// message() sets.
const QByteArray Header = "From: ann@example.com\r\n"
                          "Subject: Files\r\n"
                          "To: bob@example.com\r\n";
// Lines that follow the MIME headers; the Date is the date message() sets, written with a +0000
// offset.
const QByteArray Trailer = "Date: Tue, 3 Mar 2009 14:05:09 +0000\r\n"
                           "X-Priority: 3\r\n"
                           "X-Library: Indy 9.00.10\r\n";

// Only the body lines vary between callers; every other field is fixed so the expected header text
// can be reused.
MailMessage message(const QStringList &body)
{
    MailMessage m;
    m.from.address = QStringLiteral("ann@example.com");
    m.subject = QStringLiteral("Files");
    m.to = {{QString(), QStringLiteral("bob@example.com")}};
    m.date = QDateTime(QDate(2009, 3, 3), QTime(14, 5, 9), Qt::UTC);
    m.body = body;
    return m;
}

// A failed open or a short write stops the whole run with qFatal, so no test goes on with a
// missing or partial fixture.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// Returns byte values 0 to 255 three times in order, 768 bytes in all, so an attachment holds NUL,
// control bytes and bytes above 0x7F.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 256; ++i)
            bytes += char(i);
    }
    return bytes;
}

} // namespace

class TstOutgoingMessageEncoder : public QObject
{
    Q_OBJECT
private slots:
    // With TZ set to UTC0 and re-read by tzset, a conversion to local time gives the +0000 date
    // that Trailer expects.
    void initTestCase()
    {
        qputenv("TZ", "UTC0");
        tzset();
    }

    // Without attachments a plain ASCII message is its header and its body
    // lines, with no MIME headers at all.
    void plainMessage()
    {
        // The empty body line stays empty, the line ".hidden" is sent as "..hidden", and each line
        // gets CRLF; one empty line separates the header from the body.
        const QByteArray data = OutgoingMessageEncoder::encode(message(
            {QStringLiteral("Hi,"), QString(), QStringLiteral(".hidden"), QStringLiteral("bye")}));
        QCOMPARE(data, Header + Trailer + "\r\nHi,\r\n\r\n..hidden\r\nbye\r\n");
    }

    // The multipart layout with the fixed boundary, byte for byte.
    void attachmentsLayout()
    {
        QTemporaryDir dir;
        // 100 bytes encode to 136 base64 characters (34 groups of 4), more than one 76-character
        // line, so the expected text breaks after 76 and puts the other 60 on a second line.
        const QByteArray bytes(100, 'x');
        // The lone "." line must come out as ".." inside the text part as well.
        MailMessage m = message({QStringLiteral("See attached."), QStringLiteral(".")});
        m.parts = {
            MessagePart::textPart(),
            MessagePart::attachment(writeFile(dir, QStringLiteral("report.txt"), bytes)),
            MessagePart::attachment(writeFile(dir, QStringLiteral("empty.bin"), QByteArray()))};
        const QByteArray encoded = bytes.toBase64();
        // The boundary is fixed, not random. The text part has one empty line before the next
        // boundary, the 100-byte file is followed by two empty lines, and the empty file's part
        // has a single empty line between its header block and the closing boundary with its
        // trailing "--".
        const QByteArray expected =
            Header +
            "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"\r\n"
            "MIME-Version: 1.0\r\n" +
            Trailer +
            "\r\n"
            "This is a multi-part message in MIME format\r\n"
            "\r\n"
            "--=_NextPart_2rfkindysadvnqw3nerasdf\r\n"
            "Content-Type: text/plain\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "See attached.\r\n"
            "..\r\n"
            "\r\n"
            "--=_NextPart_2rfkindysadvnqw3nerasdf\r\n"
            "Content-Type: application/octet-stream;\r\n"
            "        name=\"report.txt\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment;\r\n"
            "        filename=\"report.txt\"\r\n"
            "\r\n" +
            encoded.left(76) + "\r\n" + encoded.mid(76) +
            "\r\n"
            "\r\n"
            "\r\n"
            "--=_NextPart_2rfkindysadvnqw3nerasdf\r\n"
            "Content-Type: application/octet-stream;\r\n"
            "        name=\"empty.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment;\r\n"
            "        filename=\"empty.bin\"\r\n"
            "\r\n"
            "\r\n"
            "--=_NextPart_2rfkindysadvnqw3nerasdf--\r\n";
        QCOMPARE(OutgoingMessageEncoder::encode(m), expected);
    }

    // Rows cross ASCII and non-ASCII bodies with and without a file, and add file names with
    // Latin-1 letters, Cyrillic letters and a double quote, each of which must survive being put
    // into a header.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("withAttachment");
        // The lone "." line, the "=" signs and the trailing blanks each need special handling in
        // transfer.
        const QStringList ascii{QStringLiteral("Plain text,"), QStringLiteral("."),
                                QStringLiteral("with = signs and trailing blanks  ")};
        // The repeated line is 15 characters times 12, 180 characters, long enough to need soft
        // breaks; other lines start with a dot, are empty, or mix scripts, an emoji and a trailing
        // tab.
        const QStringList cyrillic{QStringLiteral("Здравствуйте, Боб!"),
                                   QStringLiteral(".Строка с точкой в начале и = знаком, "),
                                   QString(), QStringLiteral("Длинная строка ").repeated(12),
                                   QStringLiteral("Grüße, Καλημέρα, 你好 🎉\t")};
        // Rows without a file leave parts empty, and fileName is then unused.
        QTest::newRow("ascii alone") << ascii << QString() << false;
        QTest::newRow("non-ascii alone") << cyrillic << QString() << false;
        QTest::newRow("ascii with file") << ascii << QStringLiteral("data.bin") << true;
        QTest::newRow("non-ascii with file") << cyrillic << QStringLiteral("data.bin") << true;
        QTest::newRow("latin-1 file name")
            << ascii << QStringLiteral("Bericht für März.pdf") << true;
        QTest::newRow("cyrillic file name")
            << cyrillic << QStringLiteral("Отчёт за квартал.xlsx") << true;
        QTest::newRow("quote in file name")
            << ascii << QStringLiteral("a \"quoted\" name.txt") << true;
    }

    // A standard MIME reader gets back the body, the file name and the bytes.
    void roundTrip()
    {
        QFETCH(QStringList, body);
        QFETCH(QString, fileName);
        QFETCH(bool, withAttachment);
        QTemporaryDir dir;
        MailMessage m = message(body);
        if (withAttachment)
            m.parts = {MessagePart::textPart(),
                       MessagePart::attachment(writeFile(dir, fileName, allBytes()))};
        const QByteArray data = OutgoingMessageEncoder::encode(m);
        // The split on LF leaves each piece's CR in place, so 999 allows 998 characters plus CR,
        // keeping within SMTP's 1000-octet limit on a line with its CRLF.
        for (const QByteArray &line : data.split('\n')) {
            QVERIFY2(line.size() <= 999, line.constData());
            // Every byte must be 7-bit; all non-ASCII text and file bytes have to be encoded.
            for (char c : line)
                QVERIFY2(uchar(c) < 0x80, line.constData());
        }
        // Undo the dot-stuffing as the server does.
        QByteArray unstuffed = data;
        // This removes one dot after each line break; the first line is a header and is never
        // stuffed.
        unstuffed.replace("\r\n..", "\r\n.");
        ParsedMail parsed(unstuffed);
        QVERIFY(parsed.isValid());
        QString text = parsed.text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Each body line is sent with its own line end, so the text is the lines joined by LF plus
        // one final LF.
        QCOMPARE(text, body.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        const auto attachments = parsed.attachments();
        QCOMPARE(attachments.size(), withAttachment ? 1 : 0);
        if (withAttachment) {
            QCOMPARE(attachments.at(0).fileName, fileName);
            // The attachment must match the 768-byte fixture exactly, NUL and high bytes included.
            QCOMPARE(attachments.at(0).bytes, allBytes());
        }
    }

    // One Cyrillic line turns on MIME for a message without parts: a UTF-8 charset folded onto a
    // tab line, quoted-printable, and "Привет" as 6 letters of 2 bytes each, 12 "=XX" triplets.
    void nonAsciiHeaders()
    {
        const QByteArray data = OutgoingMessageEncoder::encode(message({QStringLiteral("Привет")}));
        QVERIFY(data.contains("\r\nContent-Type: text/plain;\r\n\tcharset=\"UTF-8\"\r\n"
                              "Content-Transfer-Encoding: quoted-printable\r\n"));
        QVERIFY(data.contains("\r\nMIME-Version: 1.0\r\n"));
        QVERIFY(data.endsWith("\r\n\r\n=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82\r\n"));
    }

    // The raw BCC header is folded over two lines, the second starting with a blank; neither those
    // lines nor the bcc field may reach the output, and the output must still start with the
    // standard From, Subject and To lines.
    void bccNeverGoesOut()
    {
        MailMessage m = message({QStringLiteral("x")});
        m.rawHeaderLines = {QStringLiteral("BCC: eve@example.com,"),
                            QStringLiteral(" fay@example.com")};
        m.bcc = {{QString(), QStringLiteral("eve@example.com")}};
        const QByteArray data = OutgoingMessageEncoder::encode(m);
        QVERIFY(!data.contains("eve@"));
        QVERIFY(!data.contains("fay@"));
        QVERIFY(data.startsWith(Header));
    }

    // Each row gives one input line and the pieces returned for it; every piece but the last ends
    // with "=", a soft line break.
    void quotedPrintable_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<QByteArray>>("pieces");
        // An empty line gives one empty piece, not an empty list.
        QTest::newRow("empty") << QByteArray() << QList<QByteArray>{""};
        // "=" becomes =3D and the trailing blank becomes =20.
        QTest::newRow("equals and trailing blank")
            << QByteArray("a=b ") << QList<QByteArray>{"a=3Db=20"};
        QTest::newRow("trailing tab") << QByteArray("a\t") << QList<QByteArray>{"a=09"};
        QTest::newRow("76 fit") << QByteArray(76, 'x') << QList<QByteArray>{QByteArray(76, 'x')};
        // 75 characters plus "=" make the first piece exactly 76; the other two characters go on.
        QTest::newRow("77 break") << QByteArray(77, 'x')
                                  << QList<QByteArray>{QByteArray(75, 'x') + "=", "xx"};
        // An "=XX" triplet is never split over a soft break.
        QTest::newRow("triplet kept whole")
            << QByteArray(74, 'x') + "\xC3\xA9"
            << QList<QByteArray>{QByteArray(74, 'x') + "=", "=C3=A9"};
    }

    void quotedPrintable()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<QByteArray>, pieces);
        QCOMPARE(OutgoingMessageEncoder::quotedPrintable(line), pieces);
    }

    // A path that does not exist and a path that is a directory must each make encode throw, with
    // the quoted path, a period and a blank at the start of the message.
    void unreadableFiles()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        MailMessage m = message({QStringLiteral("x")});
        // The same message is reused, and its parts are replaced on each round.
        for (const QString &path : {missing, dir.path()}) {
            m.parts = {MessagePart::textPart(), MessagePart::attachment(path)};
            try {
                OutgoingMessageEncoder::encode(m);
                QFAIL("encoded");
            } catch (const bf::Error &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("Cannot open file \"") + path +
                                                QStringLiteral("\". ")),
                         qPrintable(e.message()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstOutgoingMessageEncoder)
#include "tst_outgoingmessageencoder.moc"
