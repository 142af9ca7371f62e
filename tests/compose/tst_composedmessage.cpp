// The composed message as plain values: its two models, the recipient
// picker's split and join, and the print job.
#include "addressbook/RecipientField.h"
#include "common/Error.h"
#include "compose/ComposedMessage.h"
#include "reading/MessagePrintJob.h"

#include <QLocale>
#include <QTest>

using namespace bf;

// Each slot is run by QTest; a slot ending in _data fills a table whose rows feed the slot of the
// same name through QFETCH, once per row.
class TstComposedMessage : public QObject
{
    Q_OBJECT

private slots:
    // The rows cover a display name with an address, a bare address padded with blanks that must
    // come out trimmed, and a name of only blanks that must come out as an empty name rather than
    // a blank one.
    void sendingFrom_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("name and address")
            << QStringLiteral("Ann Example <ann@x.org>") << QStringLiteral("Ann Example")
            << QStringLiteral("ann@x.org");
        QTest::newRow("bare address")
            << QStringLiteral(" ann@x.org ") << QString() << QStringLiteral("ann@x.org");
        QTest::newRow("blank name")
            << QStringLiteral("   <ann@x.org>") << QString() << QStringLiteral("ann@x.org");
    }
    // The two models read From differently: the sending model splits it into name and address,
    // while the stored model keeps the whole text as the address with no name, so for the first
    // row the two results differ.
    void sendingFrom()
    {
        QFETCH(QString, from);
        QFETCH(QString, name);
        QFETCH(QString, address);
        ComposedMessage m;
        m.from = from;
        const MailMessage wire = m.sendingModel(QStringLiteral("/prog/attachments/"));
        QCOMPARE(wire.from.name, name);
        QCOMPARE(wire.from.address, address);
        // Stored, the From text is the address as a whole.
        QCOMPARE(m.storedModel().from.address, from);
        QCOMPARE(m.storedModel().from.name, QString());
    }

    // Bare names come from the attachments folder, paths stay as they are;
    // Bcc goes only into the recipients when sending, only into a raw line
    // when storing.
    void models()
    {
        ComposedMessage m;
        m.from = QStringLiteral("ann@x.org");
        m.to = QStringLiteral("b@x.org");
        // The Bcc text has a comma followed by CR LF, so one value shows both how the sending
        // model splits it into two recipients and how the stored model flattens the line break.
        m.bcc = QStringLiteral("c@x.org,\r\nd@x.org");
        m.attachments = {QStringLiteral("report.pdf"), QStringLiteral("/home/ann/a b.txt")};
        // The folder ends in a slash, and part 1's expected path shows the bare name is appended
        // to it directly, while the absolute path in part 2 is left alone.
        const MailMessage wire = m.sendingModel(QStringLiteral("/prog/attachments/"));
        QCOMPARE(wire.rawHeaderLines, QStringList());
        QCOMPARE(wire.bcc.size(), 2);
        // Three parts: the text part first, then one file part per attachment in list order.
        QCOMPARE(wire.parts.size(), 3);
        QCOMPARE(wire.parts.at(0).kind, MessagePart::Kind::Text);
        QCOMPARE(wire.parts.at(1).filePath, QStringLiteral("/prog/attachments/report.pdf"));
        QCOMPARE(wire.parts.at(2).filePath, QStringLiteral("/home/ann/a b.txt"));
        const MailMessage stored = m.storedModel();
        QCOMPARE(stored.bcc.size(), 0);
        // A line break given on the command line cannot start a header line.
        QCOMPARE(stored.rawHeaderLines, QStringList{QStringLiteral("Bcc: c@x.org,  d@x.org")});
        // The stored model holds only the text part; the attachments survive as the list text
        // checked next.
        QCOMPARE(stored.parts.size(), 1);
        // Every entry, the last one too, is followed by CR LF, in list order and exactly as given.
        QCOMPARE(m.attachmentListText(), QStringLiteral("report.pdf\r\n/home/ann/a b.txt\r\n"));
        // An address with its angle brackets before the @ cannot be read, and sendingModel throws
        // Error instead of returning a message.
        m.bcc = QStringLiteral("x <y>@z");
        QVERIFY_THROWS_EXCEPTION(Error, m.sendingModel(QString()));
    }

    // Empty text gives no lines at all, not one empty line; CR LF and a lone LF both end a line; a
    // final line end adds nothing, so "a\n\n" gives "a" and one empty string.
    void linesOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("CR LF and LF")
            << QStringLiteral("a\r\nb\nc")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("final line end")
            << QStringLiteral("a\n\n") << QStringList{QStringLiteral("a"), QString()};
    }
    void linesOf()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(ComposedMessage::linesOf(text), lines);
    }

    // split trims each comma-separated piece and keeps only pieces holding an @, so "Bob" and "Cy"
    // are dropped and a field without any @ gives an empty list.
    void recipientPicker_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("one address") << QStringLiteral(" Bob <bob@x.org> ")
                                     << QStringList{QStringLiteral("Bob <bob@x.org>")};
        QTest::newRow("no @") << QStringLiteral("Bob, Cy") << QStringList();
        QTest::newRow("pieces") << QStringLiteral("a@x.org, Bob, b@x.org ")
                                << QStringList{QStringLiteral("a@x.org"),
                                               QStringLiteral("b@x.org")};
        QTest::newRow("empty") << QString() << QStringList();
    }
    void recipientPicker()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, addresses);
        QCOMPARE(RecipientField::split(field), addresses);
        // join puts a bare comma between addresses with no blank, checked against
        // QStringList::join, so an empty list joins to an empty string.
        QCOMPARE(RecipientField::join(addresses), addresses.join(QLatin1Char(',')));
    }

    // The header's date and time come from the system locale, so the expected text is built with
    // the same QLocale calls and the test passes on any machine's locale.
    void printJob()
    {
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 5, 9));
        const MessagePrintJob job =
            MessagePrintJob::forComposer(QStringLiteral("Ann <ann@x.org>"), QStringLiteral("Plans"),
                                         {QStringLiteral("Hi")}, when);
        // The title is fixed text followed by the subject.
        QCOMPARE(job.title, QStringLiteral("Print preview of document - Plans"));
        const QLocale locale = QLocale::system();
        QCOMPARE(job.header, QStringLiteral("Ann <ann@x.org> - Plans - ") +
                                 locale.toString(when.date(), QLocale::ShortFormat) +
                                 QLatin1Char(' ') +
                                 locale.toString(when.time(), QLocale::LongFormat));
        // The job carries these page placeholders literally, not replaced by numbers.
        QCOMPARE(job.footer, QStringLiteral("Page $PAGENUM$ of $PAGECOUNT$"));
        QCOMPARE(job.lines, QStringList{QStringLiteral("Hi")});
        // The exact margins and tab width are compared, so any change to what forComposer sets
        // fails here.
        QCOMPARE(job.leftMargin, 25.0);
        QCOMPARE(job.rightMargin, 15.0);
        QCOMPARE(job.tabWidth, 8);
    }
};

// QTEST_GUILESS_MAIN gives a main with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstComposedMessage)
#include "tst_composedmessage.moc"
