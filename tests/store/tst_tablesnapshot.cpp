// The table object's key snapshot: read at open, read again after a filter
// change only when next needed, or handed in by a caller that just read it.
#include "common/Error.h"
#include "store/TDataForm.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bf;

class TstTableSnapshot : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDataForm> m_data;

    void addRows(int n)
    {
        Table &t = m_data->MailboxTbl;
        for (int i = 0; i < n; ++i) {
            t.insert();
            t.setInteger(QStringLiteral("READ"), i % 2);
            t.post();
        }
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<TDataForm>(m_dir->path());
        m_data->selectMailbox(QStringLiteral("In"));
    }
    void cleanup()
    {
        m_data.reset();
        m_dir.reset();
    }

    void filterAndClearShowTheRightRows()
    {
        addRows(5);
        Table &t = m_data->MailboxTbl;
        t.setFilter(Filter(QStringLiteral("READ"), 1));
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.currentKey(), 2);
        t.clearFilter();
        QCOMPARE(t.recordCount(), 5);
        QCOMPARE(t.currentKey(), 1);
    }

    void filterOnAMissingColumnFailsAtOnce()
    {
        Table &t = m_data->MailboxTbl;
        t.setFilter(Filter(QStringLiteral("NoSuchColumn"), 1));
        QVERIFY_THROWS_EXCEPTION(Error, t.setFiltered(true));
    }

    // Inserting after a filter change must not count the new row twice.
    void insertAfterAFilterChange()
    {
        addRows(2);
        Table &t = m_data->MailboxTbl;
        t.setFilter(Filter(QStringLiteral("ID"), 1));
        t.setFiltered(true);
        t.clearFilter();
        t.insert();
        t.setInteger(QStringLiteral("READ"), 3);
        t.post();
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.currentKey(), 3);
        QCOMPARE(t.asInteger(QStringLiteral("READ")), 3);
    }

    void openWithAGivenSnapshot()
    {
        addRows(3);
        Table &t = m_data->MailboxTbl;
        t.close();
        t.openWithSnapshot({1, 3});
        QCOMPARE(t.recordCount(), 2);
        t.next();
        QCOMPARE(t.currentKey(), 3);
        t.refresh();
        QCOMPARE(t.recordCount(), 3);

        t.close();
        t.setTableName(QStringLiteral("NoSuchMBX"));
        QVERIFY_THROWS_EXCEPTION(Error, t.openWithSnapshot({}));
        QVERIFY(!t.isOpen());
    }

    void selectingWithASnapshotKeepsTheNamingRule()
    {
        m_data->selectMailbox(QStringLiteral("Sent.old"), {});
        QVERIFY(m_data->MailboxTbl.isOpen());
        QCOMPARE(m_data->MailboxTbl.tableName(), QStringLiteral("SentMBX"));
        m_data->selectMailbox(QStringLiteral(" "), {1});
        QCOMPARE(m_data->MailboxTbl.tableName(), QStringLiteral("SentMBX"));
        m_data->selectMailbox(QStringLiteral("Nowhere"), {});
        QVERIFY(!m_data->MailboxTbl.isOpen());
    }

    // A listing on another connection hands its keys to a table opened
    // without reading them; the table takes them only while it has not
    // needed its own.
    void deferredOpenTakesOfferedKeys()
    {
        addRows(3);
        Table &t = m_data->MailboxTbl;
        m_data->selectMailboxDeferred(QStringLiteral("In"));
        QVERIFY(t.isOpen());
        QVERIFY(!m_data->offerMailboxSnapshot(QStringLiteral("Sent"), {1, 2, 3}));
        QVERIFY(m_data->offerMailboxSnapshot(QStringLiteral("In"), {1, 3}));
        QCOMPARE(t.recordCount(), 2);
        t.next();
        QCOMPARE(t.currentKey(), 3);
        // Once only.
        QVERIFY(!m_data->offerMailboxSnapshot(QStringLiteral("In"), {1}));
        QCOMPARE(t.recordCount(), 2);
    }

    void deferredOpenReadsItsOwnKeysWhenNeeded()
    {
        addRows(2);
        Table &t = m_data->MailboxTbl;
        m_data->selectMailboxDeferred(QStringLiteral("In"));
        Statement(m_data->database(), QStringLiteral("INSERT INTO InMBX (READ) VALUES (5)")).exec();
        // Read when first needed, then kept: an offer comes too late.
        QCOMPARE(t.recordCount(), 3);
        QVERIFY(!m_data->offerMailboxSnapshot(QStringLiteral("In"), {1}));
        QCOMPARE(t.recordCount(), 3);

        // A filter set meanwhile refuses an offer of the whole table, too.
        m_data->selectMailboxDeferred(QStringLiteral("In"));
        t.setFilter(Filter(QStringLiteral("READ"), 5));
        t.setFiltered(true);
        QVERIFY(!m_data->offerMailboxSnapshot(QStringLiteral("In"), {1, 2, 3}));
        QCOMPARE(t.recordCount(), 1);

        m_data->selectMailboxDeferred(QStringLiteral("Nowhere"));
        QVERIFY(!t.isOpen());
        QVERIFY(!m_data->offerMailboxSnapshot(QStringLiteral("Nowhere"), {}));
    }
};

QTEST_GUILESS_MAIN(TstTableSnapshot)
#include "tst_tablesnapshot.moc"
