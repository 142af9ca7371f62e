/*
 * Checks MessageListLoader against a fresh store for each test. load lists one mailbox's table in
 * row order with id, status, From, Subject, Date, attachment and size cells, and it selects that
 * table in the store's shared MailboxTbl. storedStatus reads one row's status through that shared
 * table, and utf16Length counts the UTF-16 units of UTF-8 text. Rows go in by plain SQL into the
 * mailbox table and into Attachm, so each test sets up odd stored forms directly.
 */
#include "common/Error.h"
#include "reading/MessageListLoader.h"
#include "store/TDataForm.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bf;

class TstMessageListLoader : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDataForm> m_data;

    // The table name is the mailbox plus "MBX", quoted as an identifier so that names such as
    // "Bob's" work; the returned row id becomes the message id for Attachm rows.
    qint64 add(const QString &mailbox, int status, const QString &hdrs,
               const QString &msg = QString(), const QVariant &hasAttc = false)
    {
        Statement st(m_data->database(),
                     QStringLiteral("INSERT INTO ") +
                         Database::quoteIdentifier(mailbox + QStringLiteral("MBX")) +
                         QStringLiteral(" (READ, Hdrs, Msg, HasAttc) VALUES (?1, ?2, ?3, ?4)"));
        st.bind(1, qint64(status)).bind(2, hdrs).bind(3, msg).bind(4, hasAttc);
        st.exec();
        return m_data->database().lastInsertRowId();
    }
    void addAttachments(const QVariant &msgId, const QString &mailbox, const QString &attcs)
    {
        Statement st(
            m_data->database(),
            QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, ?3)"));
        st.bind(1, msgId).bind(2, mailbox).bind(3, attcs);
        st.exec();
    }
    QList<MessageListRow> list(const QString &mailbox)
    {
        return MessageListLoader::load(*m_data, mailbox);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<TDataForm>(m_dir->path());
    }
    void cleanup()
    {
        m_data.reset();
        m_dir.reset();
    }

    void utf16Length_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("plain ASCII text over several words");
        QTest::newRow("two-byte") << QStringLiteral("Zo\u00eb M\u00fcller, Bj\u00f6rn, Jos\u00e9");
        QTest::newRow("three-byte") << QStringLiteral("\u20ac\u20ac\u20ac 12 \u4e2d\u6587 ok");
        QTest::newRow("four-byte")
            << QString::fromUtf8("mail \xF0\x9F\x93\xA7 and \xF0\x9F\x98\x80!");
        // Seven ASCII bytes place the four-byte sequence at bytes 7 to 10, across the 8-byte mark;
        // the expected length is 7 + 2 + 2 + 1 = 12 units.
        QTest::newRow("at word edges") << QString::fromUtf8("1234567\xF0\x9F\x98\x80"
                                                            "89\xC3\xA9");
    }
    void utf16Length()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(MessageListLoader::utf16Length({utf8.constData(), size_t(utf8.size())}),
                 text.size());
    }

    // Random mixes of one- to four-byte characters at every alignment.
    void utf16LengthAgreesWithQString()
    {
        // A fixed seed makes the 500 rounds repeat. The samples sit at the edges between UTF-8
        // lengths, such as U+07FF against U+0800 and U+10000, plus U+10FFFF; each four-byte
        // character counts two units.
        QRandomGenerator rng(7);
        const char32_t samples[] = {U'a',          U' ',         U'\u00e9', U'\u07ff',
                                    U'\u0800',     U'\u20ac',    U'\uffee', U'\U00010000',
                                    U'\U0001F4E7', U'\U0010FFFF'};
        for (int round = 0; round < 500; ++round) {
            std::u32string s;
            const int n = int(rng.bounded(40));
            for (int i = 0; i < n; ++i)
                s += samples[rng.bounded(int(std::size(samples)))];
            const QString text = QString::fromUcs4(s.data(), qsizetype(s.size()));
            const QByteArray utf8 = text.toUtf8();
            QCOMPARE(MessageListLoader::utf16Length({utf8.constData(), size_t(utf8.size())}),
                     text.size());
        }
    }

    void emptyMailboxListsNothing()
    {
        QVERIFY(list(QStringLiteral("Draft")).isEmpty());
        // Even an empty listing opens the shared table on the mailbox's table.
        QVERIFY(m_data->MailboxTbl.isOpen());
        QCOMPARE(m_data->MailboxTbl.tableName(), QStringLiteral("DraftMBX"));
    }

    void rowsInTableOrderWithTheirCells()
    {
        add(QStringLiteral("In"), 0,
            QStringLiteral("From: \"Ann\" <a@x.org>\r\nSubject: One\r\nDate: Mon, 1 Jan 2024 "
                           "09:00:00 +0000\r\n"),
            QStringLiteral("body"));
        add(QStringLiteral("In"), 1, QStringLiteral("Subject: Two"));
        add(QStringLiteral("In"), 2, QStringLiteral("From: x\r\nResent-From: y"));
        add(QStringLiteral("In"), 3, QString());
        // Status 7 has no text of its own, while 0 to 3 give Unread, Read, Read(r) and Read(f);
        // the row filed under Sent is not listed.
        add(QStringLiteral("In"), 7, QString());
        add(QStringLiteral("Sent"), 0, QStringLiteral("Subject: elsewhere"));

        const QList<MessageListRow> rows = list(QStringLiteral("In"));
        QCOMPARE(rows.size(), 5);
        QStringList ids, status;
        for (const MessageListRow &r : rows) {
            ids << r.idText();
            status << r.statusText();
        }
        QCOMPARE(ids, QStringLiteral("1|2|3|4|5").split(QLatin1Char('|')));
        QCOMPARE(status, QStringLiteral("Unread|Read|Read(r)|Read(f)|").split(QLatin1Char('|')));
        QCOMPARE(rows[0].from(), QStringLiteral("\"Ann\" <a@x.org>"));
        QCOMPARE(rows[0].subject(), QStringLiteral("One"));
        QCOMPARE(rows[0].date(), QStringLiteral("Mon, 1 Jan 2024 09:00:00 +0000"));
        // Up to 1024 characters, the size is the character count followed by " b"; a row with both
        // fields empty gives "0 b".
        QCOMPARE(rows[0].sizeText(), QStringLiteral("%1 b").arg(rows[0].characters));
        QCOMPARE(rows[1].from(), QString());
        QCOMPARE(rows[1].subject(), QStringLiteral("Two"));
        QCOMPARE(rows[2].from(), QStringLiteral("xy"));
        QCOMPARE(rows[3].sizeText(), QStringLiteral("0 b"));
    }

    // From and Subject are shown decoded, after the list's own rules took
    // them from the stored lines; the size counts the stored text.
    void decodedCells_data()
    {
        QTest::addColumn<QString>("hdrs");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("subject");
        QTest::newRow("latin-1 sender, cyrillic subject")
            << QStringLiteral("From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@x.org>\r\n"
                              "Subject: =?UTF-8?B?0J/RgNC40LLQtdGC?=\r\n")
            << QStringLiteral("Jörg Müller <jm@x.org>") << QStringLiteral("Привет");
        QTest::newRow("character split over two words")
            << QStringLiteral("Subject: =?UTF-8?B?0J/RgNA=?= =?UTF-8?B?uNCy0LXRgg==?=\r\n")
            << QString() << QStringLiteral("Привет");
        QTest::newRow("undecodable word as stored")
            << QStringLiteral("From: =?x-unknown-cs?Q?=E9?= <u@x>\r\nSubject: =?utf-8?B?w6k*?=\r\n")
            << QStringLiteral("=?x-unknown-cs?Q?=E9?= <u@x>") << QStringLiteral("=?utf-8?B?w6k*?=");
        // From and Resent-From are joined before decoding, so a character whose bytes are split
        // between the two words comes out whole.
        QTest::newRow("from and resent-from appended, then decoded")
            << QStringLiteral("From: =?utf-8?Q?caf=C3?=\r\nResent-From: =?utf-8?Q?=A9?=\r\n")
            << QStringLiteral("café") << QString();
        // A decoded name holding a comma is put in quotes so that it still reads as one name.
        QTest::newRow("a sender's name with a comma stays one name")
            << QStringLiteral("From: =?utf-8?Q?M=C3=BCller=2C_Hans?= <h@x>\r\n"
                              "Subject: =?utf-8?Q?a=2C_b?=\r\n")
            << QStringLiteral("\"Müller, Hans\" <h@x>") << QStringLiteral("a, b");
        QTest::newRow("8-bit text as stored")
            << QStringLiteral("From: Zoë <z@x>\r\nSubject: “plain”\r\n")
            << QStringLiteral("Zoë <z@x>") << QStringLiteral("“plain”");
    }
    void decodedCells()
    {
        QFETCH(QString, hdrs);
        QFETCH(QString, from);
        QFETCH(QString, subject);
        add(QStringLiteral("In"), 0, hdrs + QStringLiteral("Date: today\r\n"), QStringLiteral("b"));
        const MessageListRow row = list(QStringLiteral("In")).value(0);
        QCOMPARE(row.from(), from);
        QCOMPARE(row.subject(), subject);
        QCOMPARE(row.date(), QStringLiteral("today"));
        // The count covers the stored text: the headers, 13 for "Date: today\r\n" and 1 for the
        // body "b".
        QCOMPARE(row.characters, hdrs.size() + 13 + 1);
    }

    void sizeText_data()
    {
        QTest::addColumn<QString>("hdrs");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("size");
        // Above 1024 characters the unit switches to kb and rounds down: 1025 gives "1 kb", 47 +
        // 2000 = 2047 still gives "1 kb", and 2048 gives "2 kb". The accent row has 24 + 1000 =
        // 1024 characters, although in UTF-8 they take 3048 bytes.
        QTest::newRow("1024") << QString() << QString(1024, QLatin1Char('x'))
                              << QStringLiteral("1024 b");
        QTest::newRow("1025") << QStringLiteral("S") << QString(1024, QLatin1Char('x'))
                              << QStringLiteral("1 kb");
        QTest::newRow("2047") << QString(47, QLatin1Char('h')) << QString(2000, QLatin1Char('x'))
                              << QStringLiteral("1 kb");
        QTest::newRow("2048") << QString() << QString(2048, QLatin1Char('x'))
                              << QStringLiteral("2 kb");
        // Characters are counted, not the bytes the store keeps them in.
        QTest::newRow("accents") << QString(24, QChar(0xe9)) << QString(1000, QChar(0x20ac))
                                 << QStringLiteral("1024 b");
    }
    void sizeText()
    {
        QFETCH(QString, hdrs);
        QFETCH(QString, msg);
        QFETCH(QString, size);
        add(QStringLiteral("In"), 0, hdrs, msg);
        QCOMPARE(list(QStringLiteral("In")).value(0).sizeText(), size);
    }

    void attachmentText()
    {
        const QString crlf = QStringLiteral("\r\n");
        // In order: a false flag wins over a list; the flag without a list, or with an empty list,
        // gives "no"; only the first list of a message is read; a list filed under another mailbox
        // does not count.
        const qint64 noFlag = add(QStringLiteral("In"), 0, QString(), QString(), false);
        addAttachments(noFlag, QStringLiteral("In"), QStringLiteral("a.pdf") + crlf);
        add(QStringLiteral("In"), 0, QString(), QString(), true); // no attachment row
        const qint64 empty = add(QStringLiteral("In"), 0, QString(), QString(), true);
        addAttachments(empty, QStringLiteral("In"), QString());
        const qint64 three = add(QStringLiteral("In"), 0, QString(), QString(), true);
        addAttachments(three, QStringLiteral("In"),
                       QStringLiteral("a.pdf") + crlf + QStringLiteral("C:\\docs\\b.doc") + crlf +
                           QStringLiteral("c.png") + crlf);
        addAttachments(three, QStringLiteral("In"),
                       QStringLiteral("second row is not read") + crlf);
        const qint64 otherBox = add(QStringLiteral("In"), 0, QString(), QString(), true);
        addAttachments(otherBox, QStringLiteral("Sent"), QStringLiteral("s.txt") + crlf);
        // MSGID written as decimal text matches as well.
        const qint64 asText =
            add(QStringLiteral("In"), 0, QString(), QString(), QStringLiteral("True"));
        // HasAttc stored as the text "True" counts as set, the id as decimal text matches, and a
        // last entry without CR LF still counts, so the row gives "yes 1".
        addAttachments(QString::number(asText), QStringLiteral("In"), QStringLiteral("t.txt"));

        QStringList texts;
        for (const MessageListRow &r : list(QStringLiteral("In")))
            texts << r.attachmentText();
        QCOMPARE(texts, QStringLiteral("no|no|no|yes 3|no|yes 1").split(QLatin1Char('|')));
    }

    void quoteInMailboxNameFindsItsAttachments()
    {
        const QString name = QStringLiteral("Bob's");
        QVERIFY(m_data->generalADOCommand.createMailboxTable(name));
        const qint64 id = add(name, 0, QStringLiteral("Subject: q"), QString(), true);
        addAttachments(id, name, QStringLiteral("x\r\ny\r\n"));
        // Attachm's mailbox id is compared with the full name, so the row under "Bob" is not
        // counted, leaving the two entries under "Bob's".
        addAttachments(id, QStringLiteral("Bob"), QStringLiteral("wrong\r\n"));
        const QList<MessageListRow> rows = list(name);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].attachmentText(), QStringLiteral("yes 2"));
    }

    void missingTableThrowsAndLeavesTheSharedTableClosed()
    {
        // A good listing first opens the shared table; the failing one then throws Error and
        // leaves the table closed rather than on the old mailbox.
        list(QStringLiteral("In"));
        QVERIFY_THROWS_EXCEPTION(Error, list(QStringLiteral("Nowhere")));
        QVERIFY(!m_data->MailboxTbl.isOpen());
    }

    // The listing selects the mailbox: the shared table shows its rows, and a
    // row added afterwards appears only after a refresh (static snapshot).
    void listingSelectsTheMailbox()
    {
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("Trash"), i, QStringLiteral("Subject: %1").arg(i));
        list(QStringLiteral("Trash"));
        Table &t = m_data->MailboxTbl;
        QCOMPARE(t.tableName(), QStringLiteral("TrashMBX"));
        QVERIFY(!t.filtered());
        QCOMPARE(t.recordCount(), 3);
        t.last();
        QCOMPARE(t.asString(QStringLiteral("Hdrs")), QStringLiteral("Subject: 2"));
        add(QStringLiteral("Trash"), 0, QString());
        QCOMPARE(t.recordCount(), 3);
        t.refresh();
        QCOMPARE(t.recordCount(), 4);
    }

    void blankNameListsTheSelectedTable()
    {
        add(QStringLiteral("Sent"), 1, QStringLiteral("Subject: s"));
        list(QStringLiteral("Sent"));
        // A name of blanks only leaves the selection as it was, so the listing reads SentMBX, the
        // table selected before.
        const QList<MessageListRow> rows = list(QStringLiteral("  "));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(m_data->MailboxTbl.tableName(), QStringLiteral("SentMBX"));
    }

    void storedStatusReadsOneRowAndClearsTheFilter()
    {
        add(QStringLiteral("In"), 0, QString());
        add(QStringLiteral("In"), 2, QString());
        list(QStringLiteral("In"));
        // storedStatus takes the id as text and returns that row's READ value; afterwards the
        // filter is gone and both rows are visible again.
        QCOMPARE(MessageListLoader::storedStatus(*m_data, QStringLiteral("2")), 2);
        QCOMPARE(MessageListLoader::storedStatus(*m_data, QStringLiteral("1")), 0);
        QVERIFY(!m_data->MailboxTbl.filtered());
        QCOMPARE(m_data->MailboxTbl.recordCount(), 2);
        // An id with no row throws Error, and the filter is cleared in that case too.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 MessageListLoader::storedStatus(*m_data, QStringLiteral("9")));
        QVERIFY(!m_data->MailboxTbl.filtered());
    }
};

QTEST_GUILESS_MAIN(TstMessageListLoader)
#include "tst_messagelistloader.moc"
