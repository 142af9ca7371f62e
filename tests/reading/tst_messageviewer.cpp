/*
 * Tests MessageViewer::show against a fresh MessageStoreFixture in each slot. A slot stores a
 * message through the fixture, shows it through a new viewer built on the fixture's data and
 * settings, and checks the returned ShownMessage as well as what the show left in the store and
 * the attachments folder. The cases cover the READ column, the header summary against the
 * AllHeaders view, received HTML bodies written to a temporary file and converted, saved HTML
 * bodies named by a marker line, failed loads and a deleted row.
 */
#include "FileSizeCap.h"
#include "MessageStoreFixture.h"

#include "common/TextLines.h"
#include "reading/HtmlToText.h"
#include "reading/MessageText.h"
#include "reading/MessageViewer.h"

#include <QTest>

#include <sqlite3.h>

using namespace bf;

// A list of lines written as literals.
static QStringList L(std::initializer_list<const char *> lines)
{
    QStringList list;
    for (const char *line : lines)
        list.append(QString::fromUtf8(line));
    return list;
}

// Four header lines; plainMessage checks that headerText keeps all four.
static const QString Hdrs =
    QStringLiteral("From: a@x\r\nTo: b@y\r\nSubject: Hi\r\nDate: today\r\n");

class TstMessageViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;

    // A new viewer is built for each call, so nothing carries over between shows except what is in
    // the store and the settings. The status defaults to 1, the read value in the status rows.
    ShownMessage show(const QString &mailbox, qint64 id, int status = 1)
    {
        MessageViewer viewer(m_store->data(), m_store->settings());
        return viewer.show(mailbox, QString::number(id), status);
    }
    // The summary the pane is expected to begin with for Hdrs.
    QStringList summary() { return MessageText::headerSummary(splitLines(Hdrs)); }

private slots:
    // init and cleanup give every slot its own store.
    void init() { m_store = std::make_unique<MessageStoreFixture>(); }
    void cleanup() { m_store.reset(); }

    void plainMessage()
    {
        const qint64 id =
            m_store->add(QStringLiteral("In"), Hdrs, QStringLiteral("line 1\r\nline 2\r\n"));
        const ShownMessage shown = show(QStringLiteral("In"), id);
        QVERIFY(shown.found);
        QVERIFY(shown.error.isEmpty());
        QCOMPARE(shown.paneLines, summary() + L({"line 1", "line 2"}));
        QCOMPARE(shown.bodyLines, (L({"line 1", "line 2"})));
        // headerText keeps the stored header block, four lines here.
        QCOMPARE(splitLines(shown.headerText).size(), 4);
        QVERIFY(shown.attachments.isEmpty());
        QVERIFY(shown.htmlBuffer.isEmpty());
        // The shared table is left unfiltered after a show.
        QVERIFY(!m_store->data().MailboxTbl.filtered());
    }

    void status_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("passed");
        QTest::addColumn<int>("after");
        // An unread message (0) is stored as 1 whatever status is passed. In the other rows the
        // passed status is stored, so 1 becomes 2.
        QTest::newRow("unread becomes read") << 0 << 1 << 1;
        QTest::newRow("unread becomes read whatever is passed") << 0 << 3 << 1;
        QTest::newRow("replied kept") << 2 << 2 << 2;
        QTest::newRow("marking as replied") << 1 << 2 << 2;
    }
    void status()
    {
        QFETCH(int, stored);
        QFETCH(int, passed);
        QFETCH(int, after);
        const qint64 id = m_store->add(QStringLiteral("Sent"), Hdrs, QStringLiteral("x"), stored);
        show(QStringLiteral("Sent"), id, passed);
        QCOMPARE(m_store->column(QStringLiteral("Sent"), id, QStringLiteral("READ")).toInt(),
                 after);
    }

    void sharedTableSeesTheStoredStatus()
    {
        const qint64 id = m_store->add(QStringLiteral("In"), Hdrs, QStringLiteral("x"));
        // The test holds the fixture's shared table across the show, and after locating the row
        // again the same Table object reads the new READ value.
        Table &table = m_store->data().MailboxTbl;
        QVERIFY(table.locateKey(id));
        QCOMPARE(table.asInteger(QStringLiteral("READ")), 0);
        show(QStringLiteral("In"), id);
        QVERIFY(table.locateKey(id));
        QCOMPARE(table.asInteger(QStringLiteral("READ")), 1);
    }

    void allHeaders()
    {
        m_store->settings().writeBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"),
                                      true);
        const QString hdrs = QStringLiteral("Received:  from x\r\n\tby y\r\nFrom: a@x\r\n");
        const qint64 id = m_store->add(QStringLiteral("In"), hdrs, QStringLiteral("body"));
        // With AllHeaders on, the pane shows the stored lines as they are, with the continuation
        // line and the double space, then an empty line and the body.
        QCOMPARE(show(QStringLiteral("In"), id).paneLines,
                 (L({"Received:  from x", "\tby y", "From: a@x", "", "body"})));
    }

    void htmlBodyIsSavedAndConverted_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("html") << QStringLiteral("<HTML><body>Hello<br>there</body></html>");
        // A body holding only a closing blockquote tag is still treated as HTML.
        QTest::newRow("closing blockquote only") << QStringLiteral("quoted</blockquote>after");
    }
    void htmlBodyIsSavedAndConverted()
    {
        QFETCH(QString, body);
        const qint64 id = m_store->add(QStringLiteral("In"), Hdrs, body, 0, true);
        m_store->addAttachmentList(id, QStringLiteral("In"), QStringLiteral("a.pdf\r\nb.txt\r\n"));
        // A file with the temporary name already exists; the show overwrites it and lists that
        // name once, after the stored attachments.
        m_store->writeFile(QStringLiteral("tmp2007abc.htm"), "an earlier one");

        const ShownMessage shown = show(QStringLiteral("In"), id);
        QCOMPARE(shown.attachments, (L({"a.pdf", "b.txt", "tmp2007abc.htm"})));
        QCOMPARE(shown.htmlBuffer, body);
        QStringList expected = summary();
        expected << QStringLiteral("Can't display html email. A temporary file called "
                                   "tmp2007abc.htm is stored as attachment. Below is a summery of "
                                   "this file:")
                 << QString() << splitLines(htmlToText(body));
        QCOMPARE(shown.paneLines, expected);
        QFile saved(QDir(m_store->attachmentsFolder()).filePath(QStringLiteral("tmp2007abc.htm")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The temporary file holds the byte order mark followed by the body in UTF-8, and the
        // earlier content is gone.
        QCOMPARE(saved.readAll(), "\xEF\xBB\xBF" + body.toUtf8());
    }

    // The temporary HTML file is written as the saved HTML bodies are: UTF-8
    // after a byte order mark, so that a browser shows it right whatever
    // character set its meta tag names.
    void temporaryHtmlFileIsUtf8WithMark()
    {
        const QString body = QStringLiteral(
            "<html><head><meta charset=\"iso-8859-1\"></head><body>Köln “x” €<br></body></html>");
        const qint64 id = m_store->add(QStringLiteral("In"), Hdrs, body);
        QVERIFY(show(QStringLiteral("In"), id).error.isEmpty());
        QFile saved(QDir(m_store->attachmentsFolder()).filePath(QStringLiteral("tmp2007abc.htm")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The meta tag's charset is written unchanged; only the bytes are UTF-8.
        QCOMPARE(
            saved.readAll(),
            QByteArray("\xEF\xBB\xBF<html><head><meta charset=\"iso-8859-1\"></head><body>"
                       "K\xC3\xB6ln \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x82\xAC<br></body></html>"));
    }

    // A saved HTML body is read back without its byte order mark; one saved
    // without a mark in an 8-bit character set reads as Windows-1252.
    void storedHtmlEncodings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("utf-8 with mark") << QByteArray(
            "\xEF\xBB\xBF<html><body>K\xC3\xB6ln \xE2\x80\x9Cx\xE2\x80\x9D</body></html>");
        QTest::newRow("utf-8 without mark")
            << QByteArray("<html><body>K\xC3\xB6ln \xE2\x80\x9Cx\xE2\x80\x9D</body></html>");
        QTest::newRow("windows-1252 without mark")
            << QByteArray("<html><body>K\xF6ln \x93x\x94</body></html>");
    }
    void storedHtmlEncodings()
    {
        QFETCH(QByteArray, file);
        m_store->writeFile(QStringLiteral("htmlEmail1.html"), file);
        const qint64 id =
            m_store->add(QStringLiteral("In"), Hdrs,
                         QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n"));
        const ShownMessage shown = show(QStringLiteral("In"), id);
        // All three files read back as the same text: the mark is dropped from the first, and the
        // third is read as Windows-1252.
        QCOMPARE(shown.htmlBuffer, QStringLiteral("<html><body>Köln “x”</body></html>"));
        // The last pane line is the converted text of the loaded file.
        QCOMPARE(shown.paneLines.last(), QStringLiteral("Köln “x”"));
    }

    // The header summary shows values decoded; every header line as stored
    // keeps its encoded words.
    void decodedSummary()
    {
        const QString hdrs = QStringLiteral(
            "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@x>\r\n"
            "To: =?UTF-8?B?0J/RgNC40LLQtdGC?= <p@y>\r\n"
            "To: second@y\r\n"
            "Subject: =?UTF-8?B?0J/RgNA=?=\r\n =?UTF-8?B?uNCy0LXRgg==?= =?x-unknown-cs?Q?=E9?=\r\n"
            "Date: today\r\n"
            "Cc: \"=?utf-8?Q?Zo=C3=AB?=\" <z@x>, =?utf-8?Q?M=C3=BCller=2C_Hans?= <h@x>\r\n");
        const qint64 id = m_store->add(QStringLiteral("In"), hdrs, QStringLiteral("body"));
        // The summary decodes the encoded words in From, To, Subject and Cc. A word in an unknown
        // character set is left as written, the two encoded halves of the folded subject join into
        // one word with no space, and a decoded display name that holds a comma is quoted.
        QCOMPARE(show(QStringLiteral("In"), id).paneLines,
                 (L({"From: Jörg Müller <jm@x>", "To: Привет <p@y>", "second@y",
                     "Subject: Привет =?x-unknown-cs?Q?=E9?=", "Date: today",
                     "Cc: \"Zoë\" <z@x>, \"Müller, Hans\" <h@x>", "", "body"})));
        m_store->settings().writeBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"),
                                      true);
        // With AllHeaders on, the same block shows undecoded, exactly as splitLines gives it.
        QCOMPARE(show(QStringLiteral("In"), id).paneLines, splitLines(hdrs) + L({"", "body"}));
    }

    void htmlFileCutShortIsAnError()
    {
        // A read message, so that showing it writes nothing to the store
        // while the file size is capped.
        const QString body = QStringLiteral("<html><body>") + QString(300, QLatin1Char('x')) +
                             QStringLiteral("</body></html>");
        // Stored as read, so the show has no status to write.
        const qint64 id = m_store->add(QStringLiteral("In"), Hdrs, body, 1);
        m_store->writeFile(QStringLiteral("tmp2007abc.htm"), "an earlier one");
        ShownMessage shown;
        {
            // The cap applies only inside this block and is lifted before the file is read back.
            FileSizeCap cap(100);
            QVERIFY(cap.active());
            shown = show(QStringLiteral("In"), id);
        }
        // The error names the temporary file, the file is not listed as an attachment, and the
        // earlier content is left in place.
        QVERIFY(shown.error.contains(QStringLiteral("tmp2007abc.htm")));
        QVERIFY(!shown.attachments.contains(QStringLiteral("tmp2007abc.htm")));
        QFile saved(QDir(m_store->attachmentsFolder()).filePath(QStringLiteral("tmp2007abc.htm")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("an earlier one"));
    }

    void storedHtmlMarker()
    {
        const QByteArray html = "<html><body>Saved text</body></html>";
        m_store->writeFile(QStringLiteral("htmlEmail1.html"), html);
        // The marker line names a file in the attachments folder. The viewer loads it into
        // htmlBuffer and puts a notice before its text that differs from the one for received
        // HTML.
        const qint64 id = m_store->add(
            QStringLiteral("In"), Hdrs,
            QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n"), 0, true);
        m_store->addAttachmentList(id, QStringLiteral("In"), QStringLiteral("htmlEmail1.html\r\n"));

        const ShownMessage shown = show(QStringLiteral("In"), id);
        QVERIFY(shown.error.isEmpty());
        QCOMPARE(shown.htmlBuffer, QString::fromUtf8(html));
        QStringList expected = summary();
        expected << QStringLiteral(
                        "Can't display html emails! This email was stored in a file called "
                        "htmlEmail1.html. Below is a summery of this file, listed as text:")
                 << QString() << splitLines(htmlToText(QString::fromUtf8(html)));
        QCOMPARE(shown.paneLines, expected);
        // The name comes from the stored attachment list once and is not added a second time.
        QCOMPARE(shown.attachments, L({"htmlEmail1.html"}));
    }

    void storedHtmlThatCannotBeLoaded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QStringLiteral("htmlEmail9.html");
        // A relative path leading out of the folder and an absolute path must both be refused like
        // a missing file.
        QTest::newRow("a path out of the folder") << QStringLiteral("../MailClient.ini");
        QTest::newRow("a full path") << QStringLiteral("/etc/passwd");
    }
    void storedHtmlThatCannotBeLoaded()
    {
        QFETCH(QString, name);
        // The settings file exists, so only the guard keeps the viewer from reading it.
        m_store->settings().writeString(QStringLiteral("x"), QStringLiteral("y"),
                                        QStringLiteral("z"));
        const qint64 id = m_store->add(QStringLiteral("In"), Hdrs,
                                       QStringLiteral("[+++Cannot displ html: *") + name +
                                           QStringLiteral("*+++]\r\n"));
        const ShownMessage shown = show(QStringLiteral("In"), id);
        QVERIFY(shown.found);
        QVERIFY(shown.error.contains(name));
        // Only the summary is shown, with no notice and no text, yet READ is still set to 1.
        QCOMPARE(shown.paneLines, summary()); // the header part only
        QVERIFY(shown.htmlBuffer.isEmpty());
        QCOMPARE(m_store->column(QStringLiteral("In"), id, QStringLiteral("READ")).toInt(), 1);
    }

    void missingRowWritesNothing()
    {
        const qint64 id = m_store->add(QStringLiteral("In"), Hdrs, QStringLiteral("x"));
        // The row is deleted through the shared table, so show finds nothing.
        m_store->data().MailboxTbl.deleteRow();
        // sqlite3_total_changes counts the rows changed on this connection, so an equal count
        // afterwards shows that the show wrote nothing.
        const int before = sqlite3_total_changes(m_store->data().database().handle());
        const ShownMessage shown = show(QStringLiteral("In"), id);
        QVERIFY(!shown.found);
        QVERIFY(shown.paneLines.isEmpty());
        QVERIFY(shown.attachments.isEmpty());
        QCOMPARE(sqlite3_total_changes(m_store->data().database().handle()), before);
        QVERIFY(!m_store->data().MailboxTbl.filtered());
    }

    void selectsTheMailboxWhenTheSharedTableIsElsewhere()
    {
        const qint64 inId = m_store->add(QStringLiteral("In"), Hdrs, QStringLiteral("in body"));
        m_store->add(QStringLiteral("Draft"), Hdrs, QStringLiteral("draft body"));
        // Showing In after a message was added to Draft must read In's row, and afterwards the
        // shared table is InMBX.
        QCOMPARE(show(QStringLiteral("In"), inId).bodyLines, L({"in body"}));
        QCOMPARE(m_store->data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
    }

    void attachmentsOfTheShownMailboxOnly()
    {
        const qint64 id = m_store->add(QStringLiteral("In"), Hdrs, QStringLiteral("x"), 0, true);
        m_store->addAttachmentList(id, QStringLiteral("Sent"), QStringLiteral("other.txt\r\n"));
        m_store->addAttachmentList(id, QStringLiteral("In"), QStringLiteral("mine.txt\r\n"));
        m_store->addAttachmentList(id, QStringLiteral("In"), QStringLiteral("second row.txt\r\n"));
        // Only the first list row for this mailbox and id counts: the row under Sent and the
        // second In row are both ignored.
        QCOMPARE(show(QStringLiteral("In"), id).attachments, L({"mine.txt"}));
    }

    void columnWidth_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("width");
        QTest::newRow("none") << 0 << 235;
        QTest::newRow("three") << 3 << 235;
        QTest::newRow("four") << 4 << 219;
    }
    void columnWidth()
    {
        QFETCH(int, entries);
        QFETCH(int, width);
        // For 200 the width is 235 with up to three entries and drops to 219 at four.
        QCOMPARE(MessageViewer::attachmentColumnWidth(200, entries), width);
    }
};

QTEST_GUILESS_MAIN(TstMessageViewer)
#include "tst_messageviewer.moc"
