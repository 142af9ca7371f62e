// The background listing: the rows it hands over, in batches from a thread
// of its own, are those of the one-shot listing, in the same order.
#include "common/Error.h"
#include "reading/MessageListFeed.h"
#include "reading/MessageListLoader.h"
#include "store/MailboxNames.h"
#include "store/MessageSeeder.h"
#include "store/TDataForm.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bf;

namespace
{
// Joins a row's seven shown cells with '|' so that listings compare as string lists and a failed
// comparison prints readable rows.
QString describe(const MessageListRow &r)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(r.idText(), r.statusText(), r.from(), r.subject(), r.date(), r.attachmentText(),
             r.sizeText());
}

QStringList describe(const QList<MessageListRow> &rows)
{
    QStringList out;
    for (const MessageListRow &r : rows)
        out << describe(r);
    return out;
}
} // namespace

class TstMessageListFeed : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDataForm> m_data;

    // Inserts straight into the mailbox's table and returns the new row id, which attachment rows
    // use as MSGID; hasAttc is a QVariant so that callers choose the stored value.
    qint64 add(const QString &mailbox, int status, const QString &hdrs,
               const QVariant &hasAttc = false)
    {
        Statement st(m_data->database(),
                     QStringLiteral("INSERT INTO ") +
                         Database::quoteIdentifier(mailboxTableName(mailbox)) +
                         QStringLiteral(" (READ, Hdrs, Msg, HasAttc) VALUES (?1, ?2, 'body', ?3)"));
        st.bind(1, qint64(status)).bind(2, hdrs).bind(3, hasAttc);
        st.exec();
        return m_data->database().lastInsertRowId();
    }
    // MSGID is a QVariant so that a row can store the id as a floating value.
    void addAttachments(const QVariant &msgId, const QString &mailbox, const QString &attcs)
    {
        Statement st(
            m_data->database(),
            QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, ?3)"));
        st.bind(1, msgId).bind(2, mailbox).bind(3, attcs);
        st.exec();
    }
    std::unique_ptr<MessageListFeed> feed(const QString &mailbox)
    {
        return std::make_unique<MessageListFeed>(*m_data, mailboxTableName(mailbox),
                                                 trimmedName(mailbox));
    }
    // Everything a feed hands over, taken as the rowsReady signals come.
    QList<MessageListRow> drain(MessageListFeed &f)
    {
        QList<MessageListRow> rows;
        bool ended = false;
        // take(&ended) returns the rows gathered so far and sets ended when no more will come;
        // qWaitFor runs the event loop, which delivers the signals from the feed's thread, for up
        // to 60 seconds.
        connect(&f, &MessageListFeed::rowsReady, this, [&] { rows.append(f.take(&ended)); });
        if (!QTest::qWaitFor([&] { return ended; }, 60000))
            qFatal("the feed did not end");
        return rows;
    }

private slots:
    void init()
    {
        // Each test function gets a new store in its own temporary directory.
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<TDataForm>(m_dir->path());
    }
    void cleanup()
    {
        // The store goes first so that its files are closed before the directory is removed.
        m_data.reset();
        m_dir.reset();
    }

    // Several batches of seeded mail (encoded words, attachment lists, every
    // status), then the odd cases of the attachment lists.
    void sameRowsAsTheOneShotListing()
    {
        // 3000 seeded rows span several batches, and the rows added next get ids 3001 to 3005.
        MessageSeeder::seed(*m_data, QStringLiteral("In"), 3000);
        // HasAttc without a list; a list under a float MSGID; two lists of
        // one message (the first counts); a list of another mailbox.
        add(QStringLiteral("In"), 0, QStringLiteral("Subject: no list\r\n"), true);
        const qint64 floating =
            add(QStringLiteral("In"), 1, QStringLiteral("Subject: f\r\n"), true);
        // double() stores the id as a floating value; the expected "yes 2" shows that it still
        // matches.
        addAttachments(double(floating), QStringLiteral("In"), QStringLiteral("a\r\nb\r\n"));
        const qint64 twice = add(QStringLiteral("In"), 2, QStringLiteral("Subject: t\r\n"), true);
        addAttachments(twice, QStringLiteral("In"), QStringLiteral("a\r\n"));
        addAttachments(twice, QStringLiteral("In"), QStringLiteral("a\r\nb\r\nc\r\n"));
        const qint64 other = add(QStringLiteral("In"), 3, QStringLiteral("Subject: o\r\n"), true);
        addAttachments(other, QStringLiteral("Trash"), QStringLiteral("a\r\n"));
        add(QStringLiteral("In"), 0, QStringLiteral("Subject: =?UTF-8?B?w6lsw6h2ZQ==?=\r\n"));

        // The one-shot loader is the reference: each odd case is pinned there first, then the feed
        // must match it row for row.
        const QStringList expected =
            describe(MessageListLoader::load(*m_data, QStringLiteral("In")));
        QCOMPARE(expected.size(), 3005);
        QVERIFY(expected.at(3000).startsWith(QStringLiteral("3001|Unread||no list||no|")));
        QVERIFY(expected.at(3001).startsWith(QStringLiteral("3002|Read||f||yes 2|")));
        QVERIFY(expected.at(3002).startsWith(QStringLiteral("3003|Read(r)||t||yes 1|")));
        QVERIFY(expected.at(3003).startsWith(QStringLiteral("3004|Read(f)||o||no|")));
        QVERIFY(expected.at(3004).startsWith(QStringLiteral("3005|Unread||\u00e9l\u00e8ve||no|")));

        const auto f = feed(QStringLiteral("In"));
        QCOMPARE(describe(drain(*f)), expected);
        QCOMPARE(f->error(), QString());
        QList<qint64> keys;
        // After a full read, takeKeys succeeds and yields every row id in order, 1 through 3005.
        QVERIFY(f->takeKeys(&keys));
        QCOMPARE(keys.size(), 3005);
        QCOMPARE(keys.first(), 1);
        QCOMPARE(keys.last(), 3005);
    }

    // Waiting for the first rows gives them in order without the event loop.
    void waitingForTheFirstRows()
    {
        MessageSeeder::seed(*m_data, QStringLiteral("Sent"), 2000);
        const QStringList expected =
            describe(MessageListLoader::load(*m_data, QStringLiteral("Sent")));
        const auto f = feed(QStringLiteral("Sent"));
        // waitFor(100) blocks until at least 100 rows are ready, so take gives them with no event
        // loop running.
        f->waitFor(100);
        bool ended = true;
        QList<MessageListRow> rows = f->take(&ended);
        QVERIFY(rows.size() >= 100);
        QCOMPARE(describe(rows), expected.mid(0, rows.size()));
        f->waitForEnd();
        rows.append(f->take(&ended));
        QVERIFY(ended);
        QCOMPARE(describe(rows), expected);
        // After the end, a further take returns nothing.
        QVERIFY(f->take(&ended).isEmpty());
    }

    void smallAndEmptyMailboxes_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("less than a batch") << 40;
    }
    void smallAndEmptyMailboxes()
    {
        QFETCH(int, count);
        for (int i = 0; i < count; ++i)
            add(QStringLiteral("Draft"), i % 4, QStringLiteral("Subject: %1\r\n").arg(i));
        const auto f = feed(QStringLiteral("Draft"));
        // 512 is more than any of these mailboxes holds, so waitFor returns only once the feed has
        // ended, which ended then confirms.
        f->waitFor(512);
        bool ended = false;
        const QList<MessageListRow> rows = f->take(&ended);
        QVERIFY(ended);
        QCOMPARE(describe(rows),
                 describe(MessageListLoader::load(*m_data, QStringLiteral("Draft"))));
        QList<qint64> keys;
        QVERIFY(f->takeKeys(&keys));
        QCOMPARE(keys.size(), count);
    }

    void missingTableEndsWithTheStoreError()
    {
        const auto f = feed(QStringLiteral("Nowhere"));
        f->waitForEnd();
        bool ended = false;
        QVERIFY(f->take(&ended).isEmpty());
        QVERIFY(ended);
        // The error carries the store's message naming the missing table; a missing table does not
        // count as damage, and no keys are given.
        QVERIFY(f->error().contains(QStringLiteral("NowhereMBX")));
        QVERIFY(!f->damaged());
        QList<qint64> keys;
        QVERIFY(!f->takeKeys(&keys));
    }

    // A feed destroyed half-way stops its thread and sends nothing more.
    void destroyedWhileReading()
    {
        // 20000 rows keep the feed busy long enough that it is destroyed before its end, as
        // rows.size() < 20000 confirms.
        MessageSeeder::seed(*m_data, QStringLiteral("In"), 20000);
        QList<MessageListRow> rows;
        {
            const auto f = feed(QStringLiteral("In"));
            f->waitFor(1);
            rows = f->take();
        }
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.size() < 20000);
        QCoreApplication::processEvents(); // nothing is posted to a feed that is gone
    }

    // Closing the store (before a restore or a repair replaces the file)
    // stops a feed first: no other connection holds the file then, and the
    // feed ends with the rows it read.
    void closingTheStoreStopsTheFeed()
    {
        MessageSeeder::seed(*m_data, QStringLiteral("In"), 20000);
        const auto f = feed(QStringLiteral("In"));
        f->waitFor(1);
        // closeStore returns only after the feed has stopped: by then it has ended, and no -wal
        // file is left beside the database.
        m_data->closeStore();
        QVERIFY(f->ended());
        QVERIFY(!QFile::exists(m_data->databasePath() + QStringLiteral("-wal")));
        bool ended = false;
        const QList<MessageListRow> rows = f->take(&ended);
        QVERIFY(ended);
        QVERIFY(rows.size() < 20000);
        QCOMPARE(f->error(), QString());
        QList<qint64> keys;
        // A stopped feed has no key list to give.
        QVERIFY(!f->takeKeys(&keys));
        // The store is reopened on the same file so that it is usable again.
        m_data->reopen(m_data->databasePath());
    }

    // Rows written after the reading began are not mixed in: one snapshot.
    void readsOneSnapshot()
    {
        MessageSeeder::seed(*m_data, QStringLiteral("In"), 5000);
        const QStringList expected =
            describe(MessageListLoader::load(*m_data, QStringLiteral("In")));
        const auto f = feed(QStringLiteral("In"));
        // waitFor(1) together with rows.size() < 5000 ensures the reading is under way when a row
        // is added and row 4990 is deleted; the full result must still equal the listing taken
        // before either change.
        f->waitFor(1);
        QList<MessageListRow> rows = f->take();
        QVERIFY(rows.size() < 5000);
        add(QStringLiteral("In"), 0, QStringLiteral("Subject: late\r\n"));
        Statement del(m_data->database(), QStringLiteral("DELETE FROM InMBX WHERE ID = 4990"));
        del.exec();
        f->waitForEnd();
        rows.append(f->take());
        QCOMPARE(describe(rows), expected);
    }
};

QTEST_GUILESS_MAIN(TstMessageListFeed)
#include "tst_messagelistfeed.moc"
