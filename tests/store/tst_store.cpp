/*
 * Qt tests drive TDataForm and its Table objects over a store made afresh in a temporary folder
 * for every test slot. They cover the nine fixed tables made on first start, the rule that turns a
 * mailbox name into a table name, and selecting mailboxes. They also cover ID filters and
 * numbering, the snapshot that only refresh renews, where a delete leaves the cursor, how quotes
 * in values and names are handled, creating and renaming mailbox tables, disabling and enabling
 * the datasets, and refusing files that are not stores. A last group checks that every refused or
 * blocked write reports a "write failure". Most tests add rows through addMessage, which selects a
 * mailbox and posts one row to it.
 */
#include "common/Error.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bf;

class TstStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // This member is declared after m_dir, so on destruction the form goes before the folder its
    // database lives in. cleanup resets the two in that same order.
    std::unique_ptr<TDataForm> m_data;

    // selectMailbox leaves MailboxTbl on the given mailbox's table, and post stores the new row.
    // The ID returned is read after the post, so it is the number the store gave the row. Column
    // names are written in mixed case on purpose: other tests read them as "hdrs", "HDRS" or
    // "MSG", which shows that case does not matter.
    qint64 addMessage(const QString &mailbox, const QString &hdrs, const QString &msg = QString())
    {
        m_data->selectMailbox(mailbox);
        Table &t = m_data->MailboxTbl;
        t.insert();
        t.setInteger(QStringLiteral("READ"), 0);
        t.setString(QStringLiteral("Hdrs"), hdrs);
        t.setString(QStringLiteral("Msg"), msg);
        t.setBool(QStringLiteral("HasAttc"), false);
        t.post();
        return t.asInteger(QStringLiteral("ID"));
    }

private slots:
    // init runs before each test slot, so every test starts from an empty store in its own folder.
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

    // The list is the five standard mailboxes plus MBXBase, attachments, the custom mailbox list
    // and the address book. Right after construction the attachment table is open, but no mailbox
    // table is, since none has been selected yet.
    void firstStartCreatesTheNineTables()
    {
        const QStringList tables = m_data->database().tableNames();
        for (const char *t : {"InMBX", "DraftMBX", "TrashMBX", "SentMBX", "QueuedMBX", "MBXBase",
                              "Attachm", "CustMailbox", "AdressB"})
            QVERIFY2(tables.contains(QString::fromLatin1(t)), t);
        QVERIFY(m_data->AttachmTbl.isOpen());
        QVERIFY(!m_data->MailboxTbl.isOpen());
    }

    // The rule drops the last dot and what follows it, unless a backslash or colon comes after
    // that dot, and then appends "MBX". For "a.b.c" the last dot comes before "c", which leaves
    // "a.b" and so "a.bMBX".
    void namingRule_data()
    {
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("table");
        QTest::newRow("In") << QStringLiteral("In") << QStringLiteral("InMBX");
        QTest::newRow("extension removed") << QStringLiteral("Work.old") << QStringLiteral("WorkMBX");
        QTest::newRow("last dot only") << QStringLiteral("a.b.c") << QStringLiteral("a.bMBX");
        QTest::newRow("dot before colon") << QStringLiteral("x.y:z") << QStringLiteral("x.y:zMBX");
        QTest::newRow("dot before backslash") << QStringLiteral("x.y\\z") << QStringLiteral("x.y\\zMBX");
        // Only "\\" and ":" end the extension: a "/" is part of it.
        QTest::newRow("dot before slash") << QStringLiteral("x.y/z") << QStringLiteral("xMBX");
        QTest::newRow("no dot") << QStringLiteral("Work") << QStringLiteral("WorkMBX");
    }
    void namingRule()
    {
        QFETCH(QString, mailbox);
        QFETCH(QString, table);
        QCOMPARE(mailboxTableName(mailbox), table);
    }

    // A name made only of blanks and a tab changes nothing: the previous selection, SentMBX with
    // its one row, stays open.
    void selectingBlankNameKeepsTheTable()
    {
        addMessage(QStringLiteral("Sent"), QStringLiteral("Subject: a"));
        m_data->selectMailbox(QStringLiteral("  \t "));
        QVERIFY(m_data->MailboxTbl.isOpen());
        QCOMPARE(m_data->MailboxTbl.tableName(), QStringLiteral("SentMBX"));
        QCOMPARE(m_data->MailboxTbl.recordCount(), 1);
    }

    // In was open before, but selecting a mailbox that has no table closes MailboxTbl instead of
    // keeping In. Any later use of the closed table, such as recordCount, throws bf::Error.
    void selectingMissingTableLeavesItClosed()
    {
        m_data->selectMailbox(QStringLiteral("In"));
        m_data->selectMailbox(QStringLiteral("Nowhere"));
        QVERIFY(!m_data->MailboxTbl.isOpen());
        QVERIFY_THROWS_EXCEPTION(bf::Error, m_data->MailboxTbl.recordCount());
    }

    void idFiltersSelectTheSameRow()
    {
        addMessage(QStringLiteral("In"), QStringLiteral("Subject: one"));
        const qint64 id = addMessage(QStringLiteral("In"), QStringLiteral("Subject: two"));
        Table &t = m_data->MailboxTbl;
        // The same ID filter matches whether its value is a number or that number as a decimal
        // string, and both pick the second row.
        for (const QVariant &v : {QVariant(id), QVariant(QString::number(id))}) {
            t.setFilter(Filter(QStringLiteral("ID"), v));
            t.setFiltered(true);
            QCOMPARE(t.recordCount(), 1);
            QCOMPARE(t.asString(QStringLiteral("hdrs")), QStringLiteral("Subject: two"));
            t.clearFilter();
        }
        // clearFilter brings both rows back.
        QCOMPARE(t.recordCount(), 2);
    }

    void idIsOneMoreThanTheHighest()
    {
        m_data->selectMailbox(QStringLiteral("In"));
        QCOMPARE(addMessage(QStringLiteral("In"), QStringLiteral("a")), 1);
        for (int i = 2; i <= 41; ++i)
            addMessage(QStringLiteral("In"), QStringLiteral("a"));
        Table &t = m_data->MailboxTbl;
        // This loop makes 41 rows with IDs 1 to 41 and then deletes 39 and 40. Rows deleted below
        // the top leave gaps that are not reused: 41 is still the highest, so the next ID is 42.
        for (qint64 id : {39, 40}) {
            QVERIFY(t.locateKey(id));
            t.deleteRow();
        }
        QCOMPARE(addMessage(QStringLiteral("In"), QStringLiteral("b")), 42);
        // Deleting the highest rows gives their numbers out again: 38 is now
        // the highest, since 39 and 40 went before.
        QVERIFY(t.locateKey(42));
        t.deleteRow();
        QVERIFY(t.locateKey(41));
        t.deleteRow();
        QCOMPARE(addMessage(QStringLiteral("In"), QStringLiteral("c")), 39);
    }

    void insertThenRefreshStoresTheRow()
    {
        m_data->selectMailbox(QStringLiteral("Draft"));
        Table &t = m_data->MailboxTbl;
        t.insert();
        t.setString(QStringLiteral("HDRS"), QStringLiteral("Subject: kept"));
        t.setString(QStringLiteral("msg"), QStringLiteral("body"));
        t.setInteger(QStringLiteral("Read"), 0);
        // refresh is called while the insert is still pending, with no post. The checks below show
        // that it stores the row rather than dropping it.
        t.refresh();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.asString(QStringLiteral("Hdrs")), QStringLiteral("Subject: kept"));
        // The row is in the file, not only in the snapshot.
        TDataForm other(m_dir->path());
        other.selectMailbox(QStringLiteral("Draft"));
        QCOMPARE(other.MailboxTbl.recordCount(), 1);
        QCOMPARE(other.MailboxTbl.asString(QStringLiteral("MSG")), QStringLiteral("body"));
    }

    void snapshotIsStaticUntilRefreshed()
    {
        m_data->selectMailbox(QStringLiteral("In"));
        TDataForm other(m_dir->path());
        other.selectMailbox(QStringLiteral("In"));
        // The row is added through m_data. other's table keeps the snapshot it read when it was
        // selected, so it still counts 0 until its own refresh.
        addMessage(QStringLiteral("In"), QStringLiteral("x"));
        QCOMPARE(other.MailboxTbl.recordCount(), 0);
        other.MailboxTbl.refresh();
        QCOMPARE(other.MailboxTbl.recordCount(), 1);
    }

    // Deleting the row with ID 2 moves the cursor to the following row, 3. Deleting that row
    // leaves no following row, so the cursor lands on 1, the only row left.
    void deleteMovesToTheFollowingRow()
    {
        for (int i = 1; i <= 3; ++i)
            addMessage(QStringLiteral("In"), QString::number(i));
        Table &t = m_data->MailboxTbl;
        QVERIFY(t.locateKey(2));
        t.deleteRow();
        QCOMPARE(t.asString(QStringLiteral("Hdrs")), QStringLiteral("3"));
        t.deleteRow();
        QCOMPARE(t.asString(QStringLiteral("Hdrs")), QStringLiteral("1"));
    }

    void quotesInValuesAndNamesSelectExactly()
    {
        Table &a = m_data->AttachmTbl;
        // The three mailbox names include an apostrophe and a text that reads like a condition.
        // The filter on "O'Brien" matches exactly one row, so quotes inside values are compared as
        // plain characters.
        for (const QString &mbx : {QStringLiteral("O'Brien"), QStringLiteral("O"), QStringLiteral("x' OR '1'='1")}) {
            a.insert();
            a.setString(QStringLiteral("MSGID"), QStringLiteral("1"));
            a.setString(QStringLiteral("MbxID"), mbx);
            a.setString(QStringLiteral("ATTCS"), QStringLiteral("file of ") + mbx);
            a.post();
        }
        a.setFilter(Filter(QStringLiteral("MsgID"), QStringLiteral("1")).andWhere(QStringLiteral("MbxID"), QStringLiteral("O'Brien")));
        a.setFiltered(true);
        QCOMPARE(a.recordCount(), 1);
        QCOMPARE(a.asString(QStringLiteral("Attcs")), QStringLiteral("file of O'Brien"));
        // Filtering stays switched on from before, so the new filter applies at once. No row has
        // the exact name "x", though one name starts with "x'", so the count is 0.
        a.setFilter(Filter(QStringLiteral("MSGID"), QStringLiteral("1")).andWhere(QStringLiteral("MbxID"), QStringLiteral("x")));
        QCOMPARE(a.recordCount(), 0);
        a.clearFilter();

        // A custom mailbox whose name holds quotes gets its own table.
        const QString odd = QStringLiteral("My \"odd\" 'box'");
        // createMailboxTable returns true when it makes a new table. Here the table name holds
        // both kinds of quotes.
        QVERIFY(m_data->generalADOCommand.createMailboxTable(odd));
        addMessage(odd, QStringLiteral("Subject: odd"));
        m_data->selectMailbox(odd);
        QCOMPARE(m_data->MailboxTbl.recordCount(), 1);
    }

    void createdTableHasKeyAndExistingOneIsKept()
    {
        QVERIFY(m_data->generalADOCommand.createMailboxTable(QStringLiteral("Work")));
        addMessage(QStringLiteral("Work"), QStringLiteral("a"));
        addMessage(QStringLiteral("Work"), QStringLiteral("b"));
        // A second create for an existing mailbox returns false and leaves the two rows in place.
        QVERIFY(!m_data->generalADOCommand.createMailboxTable(QStringLiteral("Work")));
        m_data->selectMailbox(QStringLiteral("Work"));
        QCOMPARE(m_data->MailboxTbl.recordCount(), 2);
        // The first row's ID is 1, which shows that a newly created table numbers its rows from 1.
        QCOMPARE(m_data->MailboxTbl.asInteger(QStringLiteral("ID")), 1);
    }

    void renameKeepsRowsAndFailsSafely()
    {
        m_data->generalADOCommand.createMailboxTable(QStringLiteral("Old"));
        m_data->generalADOCommand.createMailboxTable(QStringLiteral("Taken"));
        addMessage(QStringLiteral("Old"), QStringLiteral("kept"));
        // addMessage and selectMailbox leave MailboxTbl open on the table being renamed, so it is
        // closed before each rename.
        m_data->MailboxTbl.close();
        // Renaming onto a mailbox that already has a table fails, and Old still holds its row.
        QVERIFY(!m_data->generalADOCommand.renameMailboxTable(QStringLiteral("Old"), QStringLiteral("Taken")));
        m_data->selectMailbox(QStringLiteral("Old"));
        QCOMPARE(m_data->MailboxTbl.recordCount(), 1);
        m_data->MailboxTbl.close();
        QVERIFY(m_data->generalADOCommand.renameMailboxTable(QStringLiteral("Old"), QStringLiteral("New")));
        m_data->selectMailbox(QStringLiteral("New"));
        QCOMPARE(m_data->MailboxTbl.recordCount(), 1);
        // After a successful rename the row comes across and numbering goes on from it, so the
        // next ID is 2. OldMBX no longer exists.
        QCOMPARE(addMessage(QStringLiteral("New"), QStringLiteral("next")), 2);
        QVERIFY(!m_data->database().tableExists(QStringLiteral("OldMBX")));
    }

    void renameCustomEntryRefreshesTheList()
    {
        Table &c = m_data->CustMailListTbl;
        c.insert();
        c.setString(QStringLiteral("MailBoxName"), QStringLiteral("It's"));
        c.post();
        QVERIFY(m_data->generalADOCommand.renameCustomMailboxEntry(QStringLiteral("It's"), QStringLiteral("Mine")));
        // Reading the first entry again shows "Mine", so the rename also renewed this table's
        // snapshot. The old name contains an apostrophe.
        c.first();
        QCOMPARE(c.asString(QStringLiteral("mailboxname")), QStringLiteral("Mine"));
    }

    void disableEnableKeepsTheMailboxTable()
    {
        m_data->selectMailbox(QStringLiteral("Sent"));
        // Disabling closes both the mailbox table and the attachment table.
        m_data->DisableAllDataset();
        QVERIFY(!m_data->MailboxTbl.isOpen());
        QVERIFY(!m_data->AttachmTbl.isOpen());
        // Enabling reopens the mailbox table that was selected before, SentMBX, along with the
        // address book and the custom mailbox list.
        m_data->EnableAllDataset();
        QVERIFY(m_data->MailboxTbl.isOpen());
        QCOMPARE(m_data->MailboxTbl.tableName(), QStringLiteral("SentMBX"));
        QVERIFY(m_data->AdrBookTbl.isOpen() && m_data->CustMailListTbl.isOpen());
    }

    void fileThatIsNotAStoreIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(TDataForm::databaseFileName());
        const QByteArray junk("This is a letter, not a database.\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        // The text file sits where the database file belongs, so the constructor throws. The
        // checks that follow show its bytes are left exactly as they were.
        QVERIFY_THROWS_EXCEPTION(bf::Error, TDataForm{dir.path()});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk);
    }

    void storeWithoutAFixedTableIsRefused()
    {
        m_data->database().execute(QStringLiteral("DROP TABLE AdressB"));
        // The form is dropped before reopening, so only the new form opens the store. A refused
        // open must name the table that is missing.
        m_data.reset();
        try {
            TDataForm again(m_dir->path());
            QFAIL("opened a store without AdressB");
        } catch (const bf::Error &e) {
            QVERIFY(e.message().contains(QStringLiteral("AdressB")));
        }
    }

    // A store that refuses writes (read-only, full, or a table that went
    // away under the shared table) must say "write failure" on every kind of
    // write, so that callers retry and report it as one.
    void refusedWritesSayWriteFailure_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("write");
        // Three stores times four writes, minus the one skipped pair, gives 11 rows.
        for (const char *store : {"read-only", "full", "table gone"}) {
            for (const char *write : {"insert", "insert then refresh", "edit", "delete"}) {
                if (QByteArray(store) == "full" && QByteArray(write) == "delete")
                    continue; // deleting needs no room
                QTest::addRow("%s, %s", store, write)
                    << QString::fromLatin1(store) << QString::fromLatin1(write);
            }
        }
    }
    void refusedWritesSayWriteFailure()
    {
        QFETCH(QString, store);
        QFETCH(QString, write);
        addMessage(QStringLiteral("In"), QStringLiteral("a"));
        Table &t = m_data->MailboxTbl;
        // first puts the cursor on the one added row, so the edit and the delete act on it.
        t.first();
        Database &db = m_data->database();
        if (store == QLatin1String("read-only")) {
            // query_only makes this connection refuse every change.
            db.execute(QStringLiteral("PRAGMA query_only=1"));
        } else if (store == QLatin1String("full")) {
            // max_page_count is set to the current page count, so any write that needs a new page
            // is refused.
            Statement pages(db, QStringLiteral("PRAGMA page_count"));
            QVERIFY(pages.step());
            db.execute(QStringLiteral("PRAGMA max_page_count=") +
                       QString::number(pages.integer(0)));
        } else {
            // Dropping InMBX under the open table makes each later write to it fail.
            db.execute(QStringLiteral("DROP TABLE InMBX"));
        }
        // 200000 characters cannot fit into the pages the file already has, so with the page cap
        // an insert or edit has to grow the file.
        const QString big(200000, QLatin1Char('x'));
        try {
            if (write == QLatin1String("insert") || write == QLatin1String("insert then refresh")) {
                t.insert();
                t.setString(QStringLiteral("Msg"), big);
                if (write == QLatin1String("insert"))
                    t.post();
                else
                    t.refresh();
            } else if (write == QLatin1String("edit")) {
                t.setString(QStringLiteral("Msg"), big);
                t.post();
            } else {
                t.deleteRow();
            }
            QFAIL("the write should have failed");
        } catch (const bf::Error &e) {
            // The message has to call this a write failure and must not call it a read failure.
            QVERIFY2(e.message().toLower().contains(QStringLiteral("write failure")),
                     qPrintable(e.message()));
            QVERIFY2(!e.message().toLower().contains(QStringLiteral("read failure")),
                     qPrintable(e.message()));
        }
    }

    void syncSucceedsWhileAReaderHoldsAnOldSnapshot()
    {
        addMessage(QStringLiteral("In"), QStringLiteral("a"));
        Database reader;
        reader.open(m_data->databasePath(), Database::OpenMode::MustExist);
        reader.execute(QStringLiteral("BEGIN")); // a read transaction, not a write lock
        // Stepping this statement inside the open transaction holds the reader on the store as it
        // was before the second row.
        Statement snapshot(reader, QStringLiteral("SELECT count(*) FROM InMBX"));
        QVERIFY(snapshot.step());
        // A busy timeout of 0 makes waits for the other connection fail at once instead of
        // blocking the test.
        m_data->database().execute(QStringLiteral("PRAGMA busy_timeout=0"));
        addMessage(QStringLiteral("In"), QStringLiteral("b"));
        m_data->sync(); // cannot finish the checkpoint, still makes the log durable
        snapshot.reset();
        reader.execute(QStringLiteral("ROLLBACK"));
        // The reader has now let go, and a fresh form sees both rows, so the second row was not
        // lost.
        TDataForm other(m_dir->path());
        other.selectMailbox(QStringLiteral("In"));
        QCOMPARE(other.MailboxTbl.recordCount(), 2);
    }

    void failedWritesSayWriteFailure()
    {
        addMessage(QStringLiteral("In"), QStringLiteral("a"));
        // A second connection holding the write lock makes our write fail the
        // way a refused write does.
        m_data->database().execute(QStringLiteral("PRAGMA busy_timeout=0"));
        Database other;
        other.open(m_data->databasePath(), Database::OpenMode::MustExist);
        other.execute(QStringLiteral("PRAGMA busy_timeout=0"));
        // begin followed by the DELETE makes the other connection hold the write lock. With both
        // busy timeouts at 0, our insert fails at once instead of waiting.
        other.begin();
        other.execute(QStringLiteral("DELETE FROM InMBX"));
        try {
            addMessage(QStringLiteral("In"), QStringLiteral("b"));
            QFAIL("the write should have failed");
        } catch (const bf::Error &e) {
            QVERIFY2(e.message().toLower().contains(QStringLiteral("write failure")), qPrintable(e.message()));
        }
        // Rolling back releases the lock and undoes the DELETE.
        other.rollback();
    }
};

QTEST_GUILESS_MAIN(TstStore)
#include "tst_store.moc"
