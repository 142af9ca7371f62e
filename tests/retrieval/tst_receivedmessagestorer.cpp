/*
 * Tests storing parsed messages into a mailbox table of a TDataForm kept in a fresh temporary
 * folder. HTML bodies and attachment parts become files in the attachments folder, with their
 * names in the Attachm table. init() builds the folder, store, settings, dialogs and storer anew
 * for each test and fixes the storer's clock; cleanup() tears them down in reverse. Helpers read
 * rows back through SQL, list and read attachment files, and write the skip list into settings.
 * StoreFaults and FileSizeCap inject full disks, failing inserts and short file writes. A second
 * read-only connection shows what was committed once group commits are involved.
 */
#include "FileSizeCap.h"
#include "StoreFaults.h"
#include "TestMail.h"

#include "common/Error.h"
#include "reading/HtmlToText.h"
#include "reading/MessageListLoader.h"
#include "retrieval/MessageParser.h"
#include "retrieval/ReceivedMessageStorer.h"
#include "settings/Settings.h"
#include "store/HeaderBlockGenerator.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using namespace bf;

// Storing received messages into a store in a temporary program folder.
class TstReceivedMessageStorer : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDataForm> m_data;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Holds references to the store, settings and dialogs, so cleanup() resets it first.
    std::unique_ptr<ReceivedMessageStorer> m_storer;
    // Filled by the storer's status callback, for example with "Skip attachment: ..." lines.
    QStringList m_status;

    // Joined straight to file names throughout, so it ends with a separator.
    QString attachments() const { return m_data->attachmentsFolder(); }

    // Parses the raw bytes and stores the result. The mailbox name maps to a table with the MBX
    // suffix: "In" is InMBX and "Trash" is TrashMBX.
    ReceivedMessageStorer::Result store(const QByteArray &raw,
                                        const QString &mailbox = QStringLiteral("In"))
    {
        return m_storer->store(MessageParser::parse(raw), mailbox);
    }

    // Mirrors the five columns rows() selects, with HasAttc turned into a bool.
    struct Row {
        qint64 id;
        int read;
        QString hdrs;
        QString msg;
        bool hasAttc;
    };
    // Reads a mailbox table in ID order, the order messages were stored.
    QList<Row> rows(const QString &table = QStringLiteral("InMBX"))
    {
        Statement st(m_data->database(),
                     QStringLiteral("SELECT ID, READ, Hdrs, Msg, HasAttc FROM ") + table +
                         QStringLiteral(" ORDER BY ID"));
        QList<Row> out;
        while (st.step())
            out.append(
                {st.integer(0), int(st.integer(1)), st.text(2), st.text(3), st.integer(4) != 0});
        return out;
    }
    // Gives one string per attachment record, as "message id|mailbox|names", for example
    // "1|In|a.txt\r\n".
    QStringList attachmentRows()
    {
        Statement st(m_data->database(),
                     QStringLiteral("SELECT MSGID, MbxID, ATTCS FROM Attachm ORDER BY rowid"));
        QStringList out;
        while (st.step())
            out.append(st.text(0) + QLatin1Char('|') + st.text(1) + QLatin1Char('|') + st.text(2));
        return out;
    }
    // The attachment folder's entries as listed by QDir::Files, sorted by name, so the comparisons
    // do not depend on the order files were written.
    QStringList files() const { return QDir(attachments()).entryList(QDir::Files, QDir::Name); }
    QByteArray fileBytes(const QString &name) const
    {
        QFile f(attachments() + name);
        // Returns an empty array when the file cannot be opened, so a missing file compares equal
        // to empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setSkipList(const QStringList &entries)
    {
        const QString s = QStringLiteral("SkipAttachments");
        // Writes the count first, then one entry per key "0", "1" and so on in the SkipAttachments
        // section.
        m_settings->writeInteger(s, QStringLiteral("FileTypeCount"), int(entries.size()));
        for (int i = 0; i < entries.size(); ++i)
            m_settings->writeString(s, QString::number(i), entries.at(i));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<TDataForm>(m_dir->path());
        // The attachments folder exists before each test, except where a test removes it on
        // purpose.
        QDir().mkpath(m_data->attachmentsFolder());
        m_settings = std::make_unique<Settings>(m_dir->filePath(QStringLiteral("MailClient.ini")));
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_status.clear();
        m_storer = std::make_unique<ReceivedMessageStorer>(
            *m_data, *m_settings, *m_dialogs, [this](const QString &l) { m_status.append(l); });
        // Fixing the clock makes the generated header block the same on every run.
        // nonAsciiStoredAsGenerated uses the same instant for its expected text.
        m_storer->setClock([] { return QDateTime(QDate(2009, 3, 4), QTime(10, 0), Qt::UTC); });
    }
    void cleanup()
    {
        // The storer goes first because it refers to the objects below. The folder goes last,
        // taking its files with it.
        m_storer.reset();
        m_dialogs.reset();
        m_settings.reset();
        m_data.reset();
        m_dir.reset();
    }

    void plainMessage()
    {
        QCOMPARE(store(TestMail::plain("Lunch on Friday?")), ReceivedMessageStorer::Result::Stored);
        const QList<Row> r = rows();
        QCOMPARE(r.size(), 1);
        // The first message in a new store gets ID 1, and lastId() reports that ID.
        QCOMPARE(r[0].id, 1);
        QCOMPARE(m_storer->lastId(), 1);
        // A newly stored message is unread.
        QCOMPARE(r[0].read, 0);
        QVERIFY(!r[0].hasAttc);
        QCOMPARE(r[0].msg, QStringLiteral("Hello,\r\n\r\nsee you at noon.\r\n"));
        // The received lines stay where they were; the generated ones replace theirs.
        QVERIFY(
            r[0].hdrs.startsWith(QStringLiteral("Received: from mail.example.org (mail.example.org "
                                                "[192.0.2.10])\r\n\tby mx.example.net;")));
        QVERIFY(r[0].hdrs.contains(QStringLiteral("\r\nSubject: Lunch on Friday?\r\n")));
        QVERIFY(
            r[0].hdrs.contains(QStringLiteral("\r\nFrom: \"Anna Berg\" <anna@example.org>\r\n")));
        QVERIFY(r[0].hdrs.endsWith(QStringLiteral("\r\n")));
        QVERIFY(attachmentRows().isEmpty());
        QVERIFY(files().isEmpty());
    }

    void htmlSavedAsFile()
    {
        const QByteArray raw = TestMail::textAndHtml(
            "Sale", "Sale today.", "<html><body>Sale <b>today</b>.<br></body></html>");
        // The same HTML message is stored twice, to show the file name's number counting up:
        // htmlEmail1.html, then htmlEmail2.html.
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        const QList<Row> r = rows();
        QCOMPARE(r.size(), 2);
        // With the HTML saved as a file, the stored body is only a marker naming that file.
        QCOMPARE(r[0].msg, QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n"));
        QCOMPARE(r[1].msg, QStringLiteral("[+++Cannot displ html: *htmlEmail2.html*+++]\r\n"));
        QVERIFY(r[0].hasAttc);
        QCOMPARE(attachmentRows(), QStringList({QStringLiteral("1|In|htmlEmail1.html\r\n"),
                                                QStringLiteral("2|In|htmlEmail2.html\r\n")}));
        QCOMPARE(files(), QStringList({QStringLiteral("htmlEmail1.html"),
                                       QStringLiteral("htmlEmail2.html")}));
        QVERIFY(fileBytes(QStringLiteral("htmlEmail1.html"))
                    .contains("<html><body>Sale <b>today</b>.<br></body></html>\r\n"));
    }

    // Which parts become attachments, and which text becomes the body, by
    // the MIME structure of the message.
    void mimeStructures_data()
    {
        // Each row gives the body parts after the preamble, the expected body, the expected
        // HasAttc, and the expected attachment list.
        QTest::addColumn<QByteArray>("parts");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("hasAttc");
        QTest::addColumn<QString>("attcs"); // empty: no attachment-list row
        // A plain text part that every row starts with, except where a row builds its own parts.
        const QByteArray plain = "--B\nContent-Type: text/plain; charset=us-ascii\n\nmain text\n";
        QTest::newRow("plain then html: the html is the body")
            << plain + "--B\nContent-Type: text/html; charset=utf-8\n\n<html><p>rich</p></html>\n"
            << QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n") << true
            << QStringLiteral("htmlEmail1.html\r\n");
        QTest::newRow("two plain texts: the last is the body")
            << plain + "--B\nContent-Type: text/plain\nContent-Disposition: inline\n\nfooter\n"
            << QStringLiteral("footer\r\n") << false << QString();
        // A last text part holding only spaces is passed over, and the preamble becomes the body.
        QTest::newRow("blank last text: the own lines")
            << plain + "--B\nContent-Type: text/plain\n\n  \n"
            << QStringLiteral("Preamble.\r\n") << false << QString();
        QTest::newRow("text with a name is an attachment")
            << plain + "--B\nContent-Type: text/plain; name=notes.txt\n\nnotes\n"
            << QStringLiteral("main text\r\n") << true << QStringLiteral("notes.txt\r\n");
        // A part with no file name gets "attachment" plus an extension taken from its type: .txt
        // here, .png and .eml below.
        QTest::newRow("text with disposition attachment, no name")
            << plain + "--B\nContent-Type: text/plain\nContent-Disposition: attachment\n\nlog\n"
            << QStringLiteral("main text\r\n") << true << QStringLiteral("attachment.txt\r\n");
        QTest::newRow("image without a name")
            << plain + "--B\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\n"
                       "iVBORw0KGgo=\n"
            << QStringLiteral("main text\r\n") << true << QStringLiteral("attachment.png\r\n");
        QTest::newRow("enclosed message is never the body")
            << plain + "--B\nContent-Type: message/rfc822\n\nSubject: inner\n\ninner text\n"
            << QStringLiteral("main text\r\n") << true << QStringLiteral("attachment.eml\r\n");
        // The HTML inside the nested alternative becomes the body file, listed before the PDF that
        // follows it.
        QTest::newRow("alternative inside mixed with a pdf")
            << QByteArray("--B\nContent-Type: multipart/alternative; boundary=A\n\n"
                          "--A\nContent-Type: text/plain\n\nplain\n"
                          "--A\nContent-Type: text/html\n\n<html>html</html>\n--A--\n"
                          "--B\nContent-Type: application/pdf; name=r.pdf\n\n%PDF\n")
            << QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n") << true
            << QStringLiteral("htmlEmail1.html\r\nr.pdf\r\n");
        // When HTML comes first and plain text last, the plain text is the body and no HTML file
        // is written.
        QTest::newRow("html then plain: the plain is the body")
            << QByteArray("--B\nContent-Type: text/html\n\n<html>html</html>\n") +
                   "--B\nContent-Type: text/plain\n\nlast plain\n"
            << QStringLiteral("last plain\r\n") << false << QString();
    }
    void mimeStructures()
    {
        QFETCH(QByteArray, parts);
        QFETCH(QString, msg);
        QFETCH(bool, hasAttc);
        QFETCH(QString, attcs);
        // Wraps the row's parts in a multipart/mixed message with the preamble "Preamble." and a
        // closing boundary, then converts the line ends to CRLF.
        const QByteArray raw = TestMail::crlf(
            TestMail::header("Structure") +
            "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n\nPreamble.\n" + parts +
            "--B--\n");
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        QCOMPARE(rows()[0].msg, msg);
        QCOMPARE(rows()[0].hasAttc, hasAttc);
        // An empty expected list means no Attachm record at all. Otherwise, exactly one record
        // belongs to message 1 in In.
        QCOMPARE(attachmentRows(),
                 attcs.isEmpty() ? QStringList() : QStringList({QStringLiteral("1|In|") + attcs}));
        // The files on disk must be exactly the listed names. They are sorted here because files()
        // is sorted.
        QStringList saved = attcs.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        saved.sort();
        QCOMPARE(files(), saved);
    }

    // From and Subject read in the list as the sender wrote them, also when
    // a character was split over two encoded words or a word does not decode.
    void decodedInTheList()
    {
        // The subject is split over two encoded words. The test expects the list to show them
        // joined as one text.
        QByteArray raw = TestMail::plain("=?UTF-8?B?0J/RgNA=?= =?UTF-8?B?uNCy0LXRgg==?=");
        raw.replace("From: Anna Berg <anna@example.org>",
                    "From: =?UTF-8?B?0JDQvdC90LA=?= =?UTF-8?Q?_=D0=91?= <anna@example.org>");
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        // One encoded word here is not valid base64, and the other names an unknown character set.
        // Both must come through unchanged.
        QCOMPARE(store(TestMail::plain("Re: =?utf-8?B?w6k*?= =?x-no-such-cs?Q?caf=E9?=")),
                 ReceivedMessageStorer::Result::Stored);
        const QList<MessageListRow> list = MessageListLoader::load(*m_data, QStringLiteral("In"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].from(), QStringLiteral("Анна Б <anna@example.org>"));
        QCOMPARE(list[0].subject(), QStringLiteral("Привет"));
        QCOMPARE(list[1].subject(),
                 QStringLiteral("Re: =?utf-8?B?w6k*?= =?x-no-such-cs?Q?caf=E9?="));
    }

    // A message delivered with an mbox "From " line in front keeps its
    // headers and its attachments.
    void mboxSeparatorLine()
    {
        const QByteArray raw = TestMail::crlf("From anna@example.org Tue Mar  3 14:05:09 2009\n") +
                               TestMail::withAttachments("Quarterly", "See attached.",
                                                         {{"q.pdf", "%PDF", "application/pdf"}});
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        const Row r = rows()[0];
        QVERIFY(r.hdrs.startsWith(QStringLiteral("Received: from mail.example.org")));
        QVERIFY(r.hdrs.contains(QStringLiteral("\r\nSubject: Quarterly\r\n")));
        // The separator line is not kept among the stored headers.
        QVERIFY(!r.hdrs.contains(QStringLiteral("From anna@example.org Tue")));
        QCOMPARE(r.msg, QStringLiteral("See attached.\r\n"));
        QVERIFY(r.hasAttc);
        QCOMPARE(attachmentRows(), QStringList({QStringLiteral("1|In|q.pdf\r\n")}));
        QCOMPARE(fileBytes(QStringLiteral("q.pdf")), QByteArray("%PDF"));
    }

    // A name that is taken in the attachments folder by anything, a symbolic
    // link that points nowhere included, is passed over for the next number;
    // the link is neither followed nor replaced.
    void takenNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("link to a file outside") << QStringLiteral("outside");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void takenNames()
    {
        QFETCH(QString, kind);
        const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
        // In each row, three names are already taken: report.pdf, report1.pdf and htmlEmail1.html.
        for (const QString &name : {QStringLiteral("report.pdf"), QStringLiteral("report1.pdf"),
                                    QStringLiteral("htmlEmail1.html")}) {
            const QString path = attachments() + name;
            if (kind == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(QFile::link(kind == QLatin1String("outside")
                                        ? outside
                                        : m_dir->filePath(name + QStringLiteral(".gone")),
                                    path));
        }
        // The outside file is created after the links, so the links were made while it did not yet
        // exist.
        if (kind == QLatin1String("outside")) {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        // The text body contains markup, so it too is saved as an HTML file, competing with the
        // taken htmlEmail1.html.
        QByteArray raw = TestMail::withAttachments("Report", "<html>see <br>attached</html>",
                                                   {{"report.pdf", "%PDF new", "application/pdf"}});
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        // The numbering moves past every taken name: report.pdf and report1.pdf are taken, so the
        // attachment becomes report2.pdf, and the HTML file becomes htmlEmail2.html.
        QCOMPARE(attachmentRows(),
                 QStringList({QStringLiteral("1|In|htmlEmail2.html\r\nreport2.pdf\r\n")}));
        QCOMPARE(fileBytes(QStringLiteral("report2.pdf")), QByteArray("%PDF new"));
        QVERIFY(fileBytes(QStringLiteral("htmlEmail2.html")).contains("attached"));
        for (const QString &name :
             {QStringLiteral("report.pdf"), QStringLiteral("htmlEmail1.html")}) {
            const QFileInfo info(attachments() + name);
            // The links are still links afterwards. The folder row checks that the folders were
            // left as they were.
            QCOMPARE(info.isSymLink(), kind != QLatin1String("folder"));
            if (kind == QLatin1String("dangling"))
                QVERIFY(!QFile::exists(m_dir->filePath(name + QStringLiteral(".gone"))));
        }
        if (kind == QLatin1String("outside")) {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Writing the new attachment did not change the file a link points at.
            QCOMPARE(f.readAll(), QByteArray("keep me"));
        }
    }

    // The saved HTML file is UTF-8 after a byte order mark, whatever character
    // set the HTML was sent in or names in its meta tag, so that a browser
    // shows it right.
    void htmlFileIsUtf8WithMark()
    {
        // The HTML part is sent in ISO-8859-1 and names that character set in its meta tag.
        const QByteArray raw = TestMail::crlf(
            TestMail::header("Latin") +
            "MIME-Version: 1.0\nContent-Type: text/html; charset=iso-8859-1\n\n"
            "<html><head><meta charset=\"iso-8859-1\"></head><body>K\xf6ln \x93x\x94</body>"
            "</html>\n");
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        // Expected: the byte order mark, then the same markup in UTF-8 with the meta tag left as
        // sent, then CRLF.
        QCOMPARE(fileBytes(QStringLiteral("htmlEmail1.html")),
                 QByteArray("\xEF\xBB\xBF<html><head><meta charset=\"iso-8859-1\"></head><body>"
                            "K\xC3\xB6ln \xE2\x80\x9Cx\xE2\x80\x9D</body></html>\r\n"));
    }

    void htmlStripped()
    {
        // With this option on, HTML is turned into text for the body instead of being saved as a
        // file.
        m_settings->writeBool(QStringLiteral("ApplicationOpt"), QStringLiteral("StripHtmlIM"),
                              true);
        const QByteArray html = "<html><body>Sale <b>today</b>.<br>Come in.</body></html>";
        QCOMPARE(store(TestMail::textAndHtml("Sale", "Sale today.", html)),
                 ReceivedMessageStorer::Result::Stored);
        const QList<Row> r = rows();
        // The body is exactly what htmlToText makes of the HTML plus CRLF.
        QCOMPARE(r[0].msg, htmlToText(QString::fromLatin1(html) + QStringLiteral("\r\n")));
        QVERIFY(!r[0].msg.contains(QLatin1Char('<')));
        QVERIFY(!r[0].hasAttc);
        QVERIFY(files().isEmpty());
        QVERIFY(attachmentRows().isEmpty());
    }

    void proseMentioningBreakIsHtml()
    {
        // The message is sent as plain text, yet markup in its body makes it count as HTML.
        QCOMPARE(store(TestMail::plain("Tags", "Use the <br> tag for a line break.\n")),
                 ReceivedMessageStorer::Result::Stored);
        // The body is only the marker naming the saved file.
        QCOMPARE(rows()[0].msg, MessageRecord::htmlMarker(QStringLiteral("htmlEmail1.html")));
        QCOMPARE(fileBytes(QStringLiteral("htmlEmail1.html")),
                 QByteArray("\xEF\xBB\xBFUse the <br> tag for a line break.\r\n"));
    }

    void existingNameGetsNumber()
    {
        // A file of the same name is already in the folder before the message arrives.
        QFile existing(attachments() + QStringLiteral("report.pdf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("older report");
        existing.close();
        const QByteArray pdf = "%PDF-1.4 new report\x00\x01\xff";
        QCOMPARE(store(TestMail::withAttachments("Report", "Attached.",
                                                 {{"report.pdf", pdf, "application/pdf"}})),
                 ReceivedMessageStorer::Result::Stored);
        // The older file keeps its content, and the new attachment takes the next free number.
        QCOMPARE(fileBytes(QStringLiteral("report.pdf")), QByteArray("older report"));
        QCOMPARE(fileBytes(QStringLiteral("report1.pdf")), pdf);
        QCOMPARE(attachmentRows(), QStringList({QStringLiteral("1|In|report1.pdf\r\n")}));
        QVERIFY(rows()[0].hasAttc);
        QCOMPARE(rows()[0].msg, QStringLiteral("Attached.\r\n"));
    }

    void skipList_data()
    {
        QTest::addColumn<QStringList>("skip");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("status");
        // An entry skips a file when it occurs anywhere in the extension. "p" therefore matches
        // pdf, zip and pif, but not txt.
        QTest::newRow("pif and bat") << QStringList({QStringLiteral("pif"), QStringLiteral("bat")})
                                     << QStringList({QStringLiteral("a.pif")}) << QStringList()
                                     << QStringList({QStringLiteral("Skip attachment: a.pif")});
        QTest::newRow("letter p") << QStringList({QStringLiteral("p")})
                                  << QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.zip"),
                                                  QStringLiteral("c.pif"), QStringLiteral("d.txt")})
                                  << QStringList({QStringLiteral("d.txt")})
                                  << QStringList({QStringLiteral("Skip attachment: a.pdf"),
                                                  QStringLiteral("Skip attachment: b.zip"),
                                                  QStringLiteral("Skip attachment: c.pif")});
        // Matching is case-sensitive: "pif" does not skip "A.PIF".
        QTest::newRow("upper-case extension")
            << QStringList({QStringLiteral("pif")}) << QStringList({QStringLiteral("A.PIF")})
            << QStringList({QStringLiteral("A.PIF")}) << QStringList();
        // Both "ex" and "xe" occur in "exe", so one file gives two status lines.
        QTest::newRow("one line per matching entry")
            << QStringList({QStringLiteral("ex"), QStringLiteral("xe")})
            << QStringList({QStringLiteral("run.exe")}) << QStringList()
            << QStringList({QStringLiteral("Skip attachment: run.exe"),
                            QStringLiteral("Skip attachment: run.exe")});
    }
    void skipList()
    {
        QFETCH(QStringList, skip);
        QFETCH(QStringList, names);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, status);
        setSkipList(skip);
        QList<TestMail::Attachment> parts;
        for (const QString &n : names)
            parts.append({n.toUtf8(), "content of " + n.toUtf8()});
        QCOMPARE(store(TestMail::withAttachments("Files", "Files.", parts)),
                 ReceivedMessageStorer::Result::Stored);
        QCOMPARE(files(), saved);
        QCOMPARE(m_status, status);
        // HasAttc stays set even when every attachment was skipped.
        QVERIFY(rows()[0].hasAttc); // skipped attachments still count
        QString list;
        for (const QString &n : saved)
            list += n + QStringLiteral("\r\n");
        // The record lists only saved names. With all skipped, the record still exists and holds
        // "1|In|" alone.
        QCOMPARE(attachmentRows(), QStringList({QStringLiteral("1|In|") + list}));
    }

    // File names from the sender never leave the attachments folder.
    void hostileNamesStayInside()
    {
        // The names try to climb out of the folder, give an absolute path, quote a backslash, or
        // are empty.
        QCOMPARE(
            store(TestMail::withAttachments(
                "Hostile", "x",
                {{"../../escape.txt", "a"}, {"/tmp/abs.txt", "b"}, {"a\\b.txt", "c"}, {"", "d"}})),
            ReceivedMessageStorer::Result::Stored);
        // (The quoted "a\\b.txt" reaches us as "ab.txt": a backslash quotes the next character.)
        QCOMPARE(files(),
                 QStringList({QStringLiteral("ab.txt"), QStringLiteral("abs.txt"),
                              QStringLiteral("attachment.dat"), QStringLiteral("escape.txt")}));
        // Nothing was written next to the attachments folder.
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/escape.txt")));
        // The record keeps the parts' order, while files() is sorted.
        QCOMPARE(attachmentRows(),
                 QStringList({QStringLiteral(
                     "1|In|escape.txt\r\nabs.txt\r\nab.txt\r\nattachment.dat\r\n")}));
    }

    void otherMailbox()
    {
        QCOMPARE(store(TestMail::withAttachments("Work", "x", {{"w.txt", "w"}}),
                       QStringLiteral("Trash")),
                 ReceivedMessageStorer::Result::Stored);
        QCOMPARE(rows(QStringLiteral("TrashMBX")).size(), 1);
        QVERIFY(rows().isEmpty());
        // The attachment record carries the mailbox name "Trash".
        QCOMPARE(attachmentRows(), QStringList({QStringLiteral("1|Trash|w.txt\r\n")}));
    }

    // A full disk while storing: nothing of the message stays behind, and the
    // caller hears "not stored" (so the message stays on the server).
    void diskFullLeavesNothing()
    {
        // One message is stored before the disk fills, so the later ID 2 shows the failed attempt
        // used up no ID.
        QCOMPARE(store(TestMail::plain("Small")), ReceivedMessageStorer::Result::Stored);
        StoreFaults::fillDisk(m_data->database());
        // 200,000 bytes for both the body and the attachment, so the store needs space the full
        // disk no longer has.
        const QByteArray big(200000, 'x');
        const QByteArray raw = TestMail::withAttachments("Big", big, {{"big.bin", big}});
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::NotStored);
        QCOMPARE(rows().size(), 1);
        QVERIFY(attachmentRows().isEmpty());
        QVERIFY(files().isEmpty());
        StoreFaults::freeDisk(m_data->database());
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        QCOMPARE(rows().size(), 2);
        // After freeing the disk, the same message gets ID 2, right after the first message.
        QCOMPARE(rows()[1].id, 2);
        QCOMPARE(files(), QStringList({QStringLiteral("big.bin")}));
    }

    // A disk that fills up half-way through an attachment file: the cut-off
    // file is not taken for the attachment, nothing of the message stays.
    void attachmentCutShortLeavesNothing()
    {
        const QByteArray big(300000, 'y');
        const QByteArray raw = TestMail::withAttachments("Cut", "x", {{"cut.bin", big}});
        ReceivedMessageStorer::Result result;
        {
            // Files cannot grow past 100,000 bytes while cap lives, so the 300,000-byte attachment
            // is cut short. The cap ends with the scope, before the checks.
            bf::FileSizeCap cap(100000);
            // Without an active cap the test would show nothing, so this is checked first.
            QVERIFY(cap.active());
            result = store(raw);
        }
        QCOMPARE(result, ReceivedMessageStorer::Result::NotStored);
        QVERIFY(rows().isEmpty());
        QVERIFY(attachmentRows().isEmpty());
        QVERIFY(files().isEmpty());
    }

    // The attachments folder cannot be written: the message row is taken back.
    void attachmentFolderUnwritable()
    {
        // Replaces the folder with a plain file of the same name, so no attachment can be created
        // inside it.
        QDir(attachments()).removeRecursively();
        QFile blocker(m_dir->path() + QStringLiteral("/attachments"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        QCOMPARE(store(TestMail::withAttachments("A", "x", {{"a.txt", "a"}})),
                 ReceivedMessageStorer::Result::NotStored);
        QVERIFY(rows().isEmpty());
        QVERIFY(attachmentRows().isEmpty());
    }

    // An attempt that fails after an attachment was skipped tells nothing of
    // the skip: only the attempt that stores the message does, once.
    void skipLinesOnlyForStoredMessage()
    {
        // The skip list is set so that a.pif is skipped in both attempts.
        setSkipList({QStringLiteral("pif")});
        QDir(attachments()).removeRecursively();
        QFile blocker(m_dir->path() + QStringLiteral("/attachments"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        const QByteArray raw =
            TestMail::withAttachments("A", "x", {{"a.pif", "p"}, {"b.txt", "b"}});
        // The first attempt fails on the blocked folder and adds no status line, even though a.pif
        // was already passed over.
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::NotStored);
        QVERIFY(m_status.isEmpty());
        QVERIFY(blocker.remove());
        // The folder is gone as well as the blocker, yet b.txt is saved, so the folder is made
        // when needed.
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        QCOMPARE(m_status, QStringList({QStringLiteral("Skip attachment: a.pif")}));
        QCOMPARE(files(), QStringList({QStringLiteral("b.txt")}));
    }

    // Writing the attachment list fails twice: the user is told, and the
    // message with its files counts as stored.
    void attachmentListFailsTwice()
    {
        // Two failing inserts into Attachm: one retry is made, and the second failure shows the
        // dialog.
        StoreFaults::failNextInserts(m_data->database(), QStringLiteral("Attachm"), 2);
        m_dialogs->expectMessage(
            QStringLiteral(
                "Write failed when writing to attachment database! Try running the repair tool."),
            QStringLiteral("Information"), Dialogs::Icon::None, Dialogs::Ok, Dialogs::Ok);
        QCOMPARE(store(TestMail::withAttachments("A", "x", {{"a.txt", "a"}})),
                 ReceivedMessageStorer::Result::Stored);
        QCOMPARE(rows().size(), 1);
        // The message row and file stay, but no attachment record does.
        QVERIFY(attachmentRows().isEmpty());
        QCOMPARE(files(), QStringList({QStringLiteral("a.txt")}));
    }

    void attachmentListFailsOnce()
    {
        // A single failed insert is covered by the retry, and the record is written.
        StoreFaults::failNextInserts(m_data->database(), QStringLiteral("Attachm"), 1);
        QCOMPARE(store(TestMail::withAttachments("A", "x", {{"a.txt", "a"}})),
                 ReceivedMessageStorer::Result::Stored);
        QCOMPARE(attachmentRows(), QStringList({QStringLiteral("1|In|a.txt\r\n")}));
    }

    void messageRowFailsSilently()
    {
        // Only the first message-row insert fails: the call reports NotStored, and the HTML file
        // written for it is removed.
        StoreFaults::failNextInserts(m_data->database(), QStringLiteral("InMBX"), 1);
        const QByteArray raw = TestMail::textAndHtml("H", "t", "<html>h</html>");
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::NotStored);
        QVERIFY(files().isEmpty()); // the saved HTML file was taken back
        QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        // The retry reuses htmlEmail1.html, since the failed attempt left no file behind.
        QCOMPARE(files(), QStringList({QStringLiteral("htmlEmail1.html")}));
    }

    // A damaged mailbox table from which the new row cannot be read back:
    // "Read failed!", and nothing of the message stays.
    void readFailure()
    {
        // The table lacks the ID column the other mailbox tables have.
        m_data->database().execute(QStringLiteral(
            "CREATE TABLE BrokenMBX (READ INTEGER, Hdrs TEXT, Msg TEXT, HasAttc INTEGER)"));
        m_dialogs->expectMessage(
            QStringLiteral("Read failed! If this problem persist, you have to switch to a "
                           "different mailbox, when checking mail!"),
            QStringLiteral("Read failed!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        QCOMPARE(
            store(TestMail::withAttachments("A", "x", {{"a.txt", "a"}}), QStringLiteral("Broken")),
            ReceivedMessageStorer::Result::NotStored);
        // The row the storer inserted is gone again, and no attachment file is left.
        Statement st(m_data->database(), QStringLiteral("SELECT COUNT(*) FROM BrokenMBX"));
        QVERIFY(st.step());
        QCOMPARE(st.integer(0), 0);
        QVERIFY(files().isEmpty());
    }

    // A target mailbox that does not exist is an error of its own.
    void missingMailbox()
    {
        // A missing table throws Error instead of returning NotStored.
        QVERIFY_THROWS_EXCEPTION(Error, store(TestMail::plain("x"), QStringLiteral("Nowhere")));
    }

    void durableSync()
    {
        QCOMPARE(store(TestMail::withAttachments("A", "x", {{"a.txt", "a"}})),
                 ReceivedMessageStorer::Result::Stored);
        // Commits what is pending, which this test checks before reading the rows back.
        m_storer->makeDurable();
        // A second connection sees the committed row in the main file.
        QCOMPARE(rows().size(), 1);
    }

    // The number of messages another connection sees: only what was committed.
    int committed()
    {
        // A separate read-only connection to an existing database sees only committed rows, unlike
        // the storer's own connection.
        Database other;
        other.open(m_data->databasePath(), Database::OpenMode::MustExist,
                   Database::Access::ReadOnly);
        Statement st(other, QStringLiteral("SELECT COUNT(*) FROM InMBX"));
        st.step();
        return int(st.integer(0));
    }

    // Messages are committed in groups: none is visible outside before its
    // group is full or makeDurable() is called, every one afterwards.
    void groupCommits()
    {
        // With groups of three, after each of four stores the uncommitted count is 1, 2, 0, 1, and
        // the committed count is 0, 0, 3, 3.
        m_storer->setGroupSize(3);
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(store(TestMail::withAttachments("M" + QByteArray::number(i), "x",
                                                     {{"a.txt", "a"}})),
                     ReceivedMessageStorer::Result::Stored);
            QCOMPARE(m_storer->uncommitted(), i % 3);
            QCOMPARE(committed(), i < 3 ? 0 : 3);
        }
        QCOMPARE(rows().size(), 4); // this connection sees its own rows
        // makeDurable() commits the partial group, so the fourth message becomes visible as well.
        m_storer->makeDurable();
        QCOMPARE(committed(), 4);
        QCOMPARE(attachmentRows().size(), 4);
        QCOMPARE(files().size(), 4);
    }

    // A message that fails inside a group takes back only itself: the ones
    // before it in the group stay, and are committed later.
    void failureInsideGroupKeepsTheOthers()
    {
        m_storer->setGroupSize(10);
        QCOMPARE(store(TestMail::withAttachments("One", "x", {{"one.txt", "1"}})),
                 ReceivedMessageStorer::Result::Stored);
        // The second message's row insert fails inside the open group.
        StoreFaults::failNextInserts(m_data->database(), QStringLiteral("InMBX"), 1);
        QCOMPARE(store(TestMail::withAttachments("Two", "x", {{"two.txt", "2"}})),
                 ReceivedMessageStorer::Result::NotStored);
        m_storer->makeDurable();
        // The first message survives the second one's failure, and only its file remains.
        QCOMPARE(committed(), 1);
        QCOMPARE(files(), QStringList({QStringLiteral("one.txt")}));
    }

    // The engine gives up the whole transaction of a group (as it may on a
    // full disk): the messages stored in it before are written again, so
    // nothing the caller was told is stored goes missing.
    void lostGroupIsWrittenAgain_data()
    {
        // Two ways to lose the open group: a full disk while storing, or a rollback from outside
        // the storer.
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("full disk") << true;
        QTest::newRow("rolled back") << false;
    }
    void lostGroupIsWrittenAgain()
    {
        QFETCH(bool, diskFull);
        m_storer->setGroupSize(10);
        QCOMPARE(store(TestMail::withAttachments("One", "x", {{"one.txt", "1"}})),
                 ReceivedMessageStorer::Result::Stored);
        QCOMPARE(store(TestMail::textAndHtml("Two", "t", "<html>h</html>")),
                 ReceivedMessageStorer::Result::Stored);
        // A third message with a non-ASCII subject and body, so the rewrite must keep such text
        // unchanged.
        QCOMPARE(store(TestMail::plain("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80",
                                       "Zo\xc3\xab \xe4\xbd\xa0\n")),
                 ReceivedMessageStorer::Result::Stored);
        // Snapshot of the three rows, to compare with after the group is written again.
        const QList<Row> before = rows();
        const QByteArray big(300000, 'b');
        const QByteArray raw = TestMail::withAttachments("Big", big, {{"big.bin", big}});
        if (diskFull) {
            StoreFaults::fillDisk(m_data->database());
            QCOMPARE(store(raw), ReceivedMessageStorer::Result::NotStored);
            StoreFaults::freeDisk(m_data->database());
        } else {
            // Another piece of code rolls back everything on this connection.
            sqlite3_exec(m_data->database().handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            // Here the big message stores, so four rows are expected. In the full-disk row it
            // fails, leaving three.
            QCOMPARE(store(raw), ReceivedMessageStorer::Result::Stored);
        }
        m_storer->makeDurable();
        const QList<Row> stored = rows();
        QCOMPARE(stored.size(), diskFull ? 3 : 4);
        for (qsizetype i = 0; i < before.size(); ++i) {
            // The rewritten rows keep their IDs, headers, bodies and HasAttc flags.
            QCOMPARE(stored[i].id, before[i].id);
            QCOMPARE(stored[i].hdrs, before[i].hdrs);
            QCOMPARE(stored[i].msg, before[i].msg);
            QCOMPARE(stored[i].hasAttc, before[i].hasAttc);
        }
        // The subject stays stored as encoded words.
        QVERIFY(stored[2].hdrs.contains(QStringLiteral("\r\nSubject: =?")));
        QCOMPARE(stored[2].msg, QStringLiteral("Zo\u00eb \u4f60\r\n"));
        QCOMPARE(stored[0].id, 1);
        QCOMPARE(stored[1].msg, QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n"));
        QCOMPARE(attachmentRows().mid(0, 2),
                 QStringList({QStringLiteral("1|In|one.txt\r\n"),
                              QStringLiteral("2|In|htmlEmail1.html\r\n")}));
        // Every row is visible to another connection after makeDurable().
        QCOMPARE(committed(), stored.size());
        // big.bin sorts before htmlEmail1.html and is only present in the rollback row.
        QStringList expected = {QStringLiteral("htmlEmail1.html"), QStringLiteral("one.txt")};
        if (!diskFull)
            expected.prepend(QStringLiteral("big.bin"));
        QCOMPARE(files(), expected);
    }

    // When the group cannot be written again either, its messages and files
    // are taken back, and makeDurable() fails: the caller must not delete
    // anything on the server.
    void lostGroupFailsMakeDurable()
    {
        m_storer->setGroupSize(10);
        QCOMPARE(store(TestMail::withAttachments("One", "x", {{"one.txt", "1"}})),
                 ReceivedMessageStorer::Result::Stored);
        // Discards the uncommitted first message.
        sqlite3_exec(m_data->database().handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        // The next row insert fails; the assertions show only the second message kept after it.
        StoreFaults::failNextInserts(m_data->database(), QStringLiteral("InMBX"), 1);
        QCOMPARE(store(TestMail::withAttachments("Two", "x", {{"two.txt", "2"}})),
                 ReceivedMessageStorer::Result::Stored);
        QVERIFY_THROWS_EXCEPTION(Error, m_storer->makeDurable());
        // One message is counted lost: only one row is committed, and only two.txt remains, so the
        // first message and its file were removed.
        QCOMPARE(m_storer->lostMessages(), 1);
        QCOMPARE(committed(), 1);
        QCOMPARE(files(), QStringList({QStringLiteral("two.txt")}));
        // A second call fails again, so the loss cannot be skipped past by retrying.
        QVERIFY_THROWS_EXCEPTION(Error, m_storer->makeDurable()); // and stays failed
    }

    // The header block and the body are stored as UTF-8 made straight from
    // the generator's lines: what reads the row back finds the same text the
    // generator makes, non-ASCII included, in a block of many batches too.
    void nonAsciiStoredAsGenerated_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("8-bit header without charset")
            << TestMail::crlf("From: Ren\xe9 <rene@example.com>\nSubject: Caf\xe9 cr\xe8me\n"
                              "X-Note: \x93quoted\x94 \x80 5\n\nBody\n");
        QTest::newRow("encoded words, CJK and emoji")
            << TestMail::crlf("From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\n"
                              "Subject: =?UTF-8?Q?=F0=9F=98=80_Gr=C3=BC=C3=9Fe?=\n"
                              "Content-Type: text/plain; charset=utf-8\n\n"
                              "\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80\n");
        // Builds 6000 extra header lines, each with non-ASCII text and a length varying with i %
        // 7.
        QByteArray many = "From: a@example.com\nSubject: many\n";
        for (int i = 0; i < 6000; ++i)
            many += "X-Line" + QByteArray::number(i) + ": Zo\xc3\xab \xf0\x9f\x98\x80 " +
                    QByteArray(i % 7, 'x') + "\n";
        QTest::newRow("lines past one batch")
            << TestMail::crlf(many + "Content-Type: text/plain; charset=utf-8\n\nb\n");
    }
    void nonAsciiStoredAsGenerated()
    {
        QFETCH(QByteArray, raw);
        // Parsed once, so the expected text and the stored row come from the same message.
        const ReceivedMessage message = MessageParser::parse(raw);
        // The same instant as the clock set in init(), so both header blocks carry the same
        // generated time.
        const QDateTime now(QDate(2009, 3, 4), QTime(10, 0), Qt::UTC);
        const QString expected =
            HeaderBlockGenerator::generateText(ReceivedMessageStorer::toMailMessage(message), now);
        // The bytes stored for the header block are the UTF-8 encoding of the generator's text.
        QCOMPARE(ReceivedMessageStorer::headerBytes(message, now), expected.toUtf8());
        QCOMPARE(m_storer->store(message, QStringLiteral("In")),
                 ReceivedMessageStorer::Result::Stored);
        const QList<Row> stored = rows();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].hdrs, expected);
        // The body column holds exactly what bodyText() makes of the message.
        QCOMPARE(stored[0].msg, ReceivedMessageStorer::bodyText(message));
    }

    // Without a text part, or with a blank one, the message's own lines are the body.
    void bodySource()
    {
        const QByteArray onlyAttachment = TestMail::crlf(
            "From: a@example.com\nSubject: s\nContent-Type: multipart/mixed; boundary=B\n\n"
            "Preamble line.\n--B\nContent-Type: application/pdf; name=a.pdf\n\n%PDF\n--B--\n");
        // With only a PDF part, the preamble line becomes the body.
        QCOMPARE(ReceivedMessageStorer::bodyText(MessageParser::parse(onlyAttachment)),
                 QStringLiteral("Preamble line.\r\n"));
        const QByteArray blankText = TestMail::crlf(
            "From: a@example.com\nSubject: s\nContent-Type: multipart/alternative; boundary=B\n\n"
            "Own line.\n--B\nContent-Type: text/plain\n\nreal text\n--B\nContent-Type: "
            "text/html\n\n  \n--B--\n");
        // The last text part holds only spaces, so the preamble is used, even though an earlier
        // plain part has text.
        QCOMPARE(ReceivedMessageStorer::bodyText(MessageParser::parse(blankText)),
                 QStringLiteral("Own line.\r\n"));
    }
};

// Builds a test runner without a GUI application object; dialogs go through ScriptedDialogs
// instead.
QTEST_GUILESS_MAIN(TstReceivedMessageStorer)
#include "tst_receivedmessagestorer.moc"
