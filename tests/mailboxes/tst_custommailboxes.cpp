// Custom mailboxes without windows: adding, renaming and deleting them, the
// names refused, the settings that follow, and the editing session.
#include "FileSizeCap.h"
#include "MessageStoreFixture.h"
#include "common/Error.h"
#include "mailboxes/CustomMailboxes.h"
#include "reading/MessageViewer.h"
#include "store/MailboxNames.h"
#include "store/MessageOperations.h"

#include "ScriptedDialogs.h"

#include <QFileInfo>
#include <QTest>

using namespace bf;
using Outcome = CustomMailboxes::Outcome;

// Tests CustomMailboxes straight against a store fixture: the tables and rows it makes, the names
// it refuses, the settings it rewrites, and the begin, commit and rollback session around several
// changes.
class TstCustomMailboxes : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // Built in init on the fixture's data and settings, and reset before the fixture in cleanup.
    std::unique_ptr<CustomMailboxes> m_boxes;

    TDataForm &data() { return m_store->data(); }
    Settings &settings() { return m_store->settings(); }
    Database &db() { return data().database(); }

    // A mailbox named X lives in the table XMBX.
    bool hasTable(const QString &mailbox)
    {
        return db().tableExists(mailbox + QStringLiteral("MBX"));
    }
    // Every table of the store, to tell that nothing at all changed.
    QStringList tables() { return db().tableNames(); }
    qint64 rows(const QString &mailbox)
    {
        // The name is quoted as an identifier because mailbox names may hold quotes, blanks and
        // other text that would break plain SQL.
        Statement st(db(), QStringLiteral("SELECT count(*) FROM ") +
                               Database::quoteIdentifier(mailbox + QStringLiteral("MBX")));
        st.step();
        return st.integer(0);
    }
    // The columns of a mailbox table as "name:pk" with pk 1 for the key.
    QStringList columns(const QString &mailbox)
    {
        return tableColumns(mailbox + QStringLiteral("MBX"));
    }
    QStringList tableColumns(const QString &table)
    {
        QStringList list;
        Statement st(db(), QStringLiteral("SELECT name, pk FROM pragma_table_info(?1)"));
        st.bind(1, table);
        while (st.step())
            list << st.text(0) + QLatin1Char(':') + QString::number(st.integer(1));
        return list;
    }
    // Adds a message with a fixed header and body to the mailbox and returns its new ID.
    qint64 addMessage(const QString &mailbox, const QString &subject)
    {
        return m_store->add(mailbox,
                            QStringLiteral("From: a@x.org\r\nSubject: ") + subject +
                                QStringLiteral("\r\n"),
                            QStringLiteral("body\r\n"), 0, true);
    }
    // Asserts that the add worked and prints its message when it did not.
    void added(const QString &name)
    {
        const CustomMailboxes::Result r = m_boxes->add(name);
        QVERIFY2(r.done(), qPrintable(r.message));
    }
    QString setting(const char *section, const char *key)
    {
        return settings().readString(QString::fromLatin1(section), QString::fromLatin1(key),
                                     QStringLiteral("<none>"));
    }
    void set(const char *section, const char *key, const QString &value)
    {
        settings().writeString(QString::fromLatin1(section), QString::fromLatin1(key), value);
    }

private slots:
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_boxes = std::make_unique<CustomMailboxes>(data(), settings());
    }
    void cleanup()
    {
        m_boxes.reset();
        m_store.reset();
    }

    // names() keeps the order of adding, so Work comes before Alpha; each new table copies the
    // columns of MBXBase, with ID as the key.
    void addMakesTheTableAndTheRowInOrder()
    {
        added(QStringLiteral("Work"));
        added(QStringLiteral("Alpha"));
        QCOMPARE(m_boxes->names(), QStringList({QStringLiteral("Work"), QStringLiteral("Alpha")}));
        QVERIFY(hasTable(QStringLiteral("Work")));
        QCOMPARE(columns(QStringLiteral("Work")), tableColumns(QStringLiteral("MBXBase")));
        QVERIFY(columns(QStringLiteral("Work")).contains(QStringLiteral("ID:1")));
        // The shared table on the custom-mailbox list sees the new rows.
        Table &t = data().CustMailListTbl;
        // The shared table shows both new rows, the last one being Alpha.
        QCOMPARE(t.recordCount(), 2);
        t.last();
        QCOMPARE(t.asString(QStringLiteral("MailBoxName")), QStringLiteral("Alpha"));
    }

    void addingADuplicateChangesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        // The same name typed plainly and with blanks around it; names are trimmed before they are
        // compared.
        QTest::newRow("same") << QStringLiteral("Work");
        QTest::newRow("blanks around") << QStringLiteral("  Work\t");
    }
    void addingADuplicateChangesNothing()
    {
        QFETCH(QString, typed);
        added(QStringLiteral("Work"));
        const QStringList before = tables();
        const CustomMailboxes::Result r = m_boxes->add(typed);
        // Duplicate carries no message, unlike Refused, and leaves the table list unchanged.
        QCOMPARE(r.outcome, Outcome::Duplicate);
        QCOMPARE(r.message, QString());
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Work")});
        QCOMPARE(tables(), before);
    }

    void aNameIsStoredWithoutSurroundingBlanks()
    {
        const CustomMailboxes::Result r = m_boxes->add(QStringLiteral("  Old mail "));
        QVERIFY(r.done());
        // The trimmed name comes back in r.name and is the one stored and used for the table.
        QCOMPARE(r.name, QStringLiteral("Old mail"));
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Old mail")});
        QVERIFY(hasTable(QStringLiteral("Old mail")));
    }

    // The standard-name text quotes the name as typed but trimmed (" TRASH " gives "TRASH"), while
    // the clash with an existing mailbox quotes the stored name "Work".
    void refusedNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString standard = QStringLiteral(
            "\"%1\" is the name of a standard mailbox (mailbox names are compared without regard "
            "to case). Please choose another name.");
        const QString dot = QStringLiteral(
            "A mailbox name cannot contain a dot (\".\"). Please choose another name.");
        QTest::newRow("empty") << QString() << CustomMailboxes::emptyNameMessage();
        QTest::newRow("blank") << QStringLiteral(" \t ") << CustomMailboxes::emptyNameMessage();
        QTest::newRow("In") << QStringLiteral("In") << standard.arg(QStringLiteral("In"));
        QTest::newRow("in") << QStringLiteral("in") << standard.arg(QStringLiteral("in"));
        QTest::newRow("TRASH") << QStringLiteral(" TRASH ")
                               << standard.arg(QStringLiteral("TRASH"));
        QTest::newRow("queued") << QStringLiteral("queued")
                                << standard.arg(QStringLiteral("queued"));
        QTest::newRow("Sent") << QStringLiteral("sEnT") << standard.arg(QStringLiteral("sEnT"));
        QTest::newRow("Draft") << QStringLiteral("DRAFT") << standard.arg(QStringLiteral("DRAFT"));
        QTest::newRow("dot") << QStringLiteral("Work.old") << dot;
        QTest::newRow("leading dot") << QStringLiteral(".hidden") << dot;
        QTest::newRow("In.x") << QStringLiteral("In.x") << dot;
        QTest::newRow("tab inside") << QStringLiteral("a\tb")
                                    << QStringLiteral("A mailbox name cannot contain control "
                                                      "characters. Please choose another name.");
        // Any name starting with "sqlite_" is refused.
        QTest::newRow("reserved") << QStringLiteral("sqlite_stat")
                                  << QStringLiteral("A mailbox name cannot begin with \"sqlite_\". "
                                                    "Please choose another name.");
        QTest::newRow("other case") << QStringLiteral("WORK")
                                    << QStringLiteral("There is already a mailbox named \"Work\" "
                                                      "(mailbox names are compared without regard "
                                                      "to case). Please choose another name.");
    }
    // A refused name leaves both the names list and the table list as they were.
    void refusedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        added(QStringLiteral("Work"));
        const QStringList before = tables();
        const CustomMailboxes::Result r = m_boxes->add(typed);
        QCOMPARE(r.outcome, Outcome::Refused);
        QCOMPARE(r.message, message);
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Work")});
        QCOMPARE(tables(), before);

        // A rename to the name is refused the same way (but for blank names,
        // which have a text of their own, and the mailbox's own name in
        // other capitals, which is a rename).
        if (trimmedName(typed).isEmpty() || typed == QLatin1String("WORK"))
            return;
        // The same names given to a rename get the same answer and also change nothing.
        const CustomMailboxes::Result renamed = m_boxes->rename(QStringLiteral("Work"), typed);
        QCOMPARE(renamed.outcome, Outcome::Refused);
        QCOMPARE(renamed.message, message);
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Work")});
        QCOMPARE(tables(), before);
    }

    // A rename keeps the rows, the columns and the table's IDs, and moves only the attachment
    // lists that point at the renamed mailbox.
    void renameKeepsRowsKeyAndAttachments()
    {
        added(QStringLiteral("Work"));
        const qint64 a = addMessage(QStringLiteral("Work"), QStringLiteral("one"));
        const qint64 b = addMessage(QStringLiteral("Work"), QStringLiteral("two"));
        m_store->addAttachmentList(b, QStringLiteral("Work"), QStringLiteral("b.pdf\r\n"));
        m_store->addAttachmentList(b, QStringLiteral("In"), QStringLiteral("other.pdf\r\n"));
        const QStringList schema = columns(QStringLiteral("Work"));

        const CustomMailboxes::Result r =
            m_boxes->rename(QStringLiteral("Work"), QStringLiteral(" Jobs "));
        QVERIFY2(r.done(), qPrintable(r.message));
        QCOMPARE(r.name, QStringLiteral("Jobs"));
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Jobs")});
        QVERIFY(!hasTable(QStringLiteral("Work")));
        QCOMPARE(columns(QStringLiteral("Jobs")), schema);
        QCOMPARE(rows(QStringLiteral("Jobs")), 2);
        // Each attachment row reads "id|mailbox|list"; the one for In is untouched.
        QCOMPARE(m_store->attachmentRows(),
                 QStringList({QString::number(b) + QStringLiteral("|Jobs|b.pdf\r\n"),
                              QString::number(b) + QStringLiteral("|In|other.pdf\r\n")}));
        // New rows go on from the old IDs.
        QVERIFY(addMessage(QStringLiteral("Jobs"), QStringLiteral("three")) > qMax(a, b));
    }

    // Renaming to its own name, even with blanks, or to another existing name gives
    // tableExistsMessage; only another name in other capitals gets the case text, which quotes
    // "Home"; a blank gets a text of its own.
    void renameRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("its own name")
            << QStringLiteral("Work") << CustomMailboxes::tableExistsMessage();
        QTest::newRow("its own name, blanks")
            << QStringLiteral(" Work ") << CustomMailboxes::tableExistsMessage();
        QTest::newRow("another") << QStringLiteral("Home") << CustomMailboxes::tableExistsMessage();
        QTest::newRow("another, other case")
            << QStringLiteral("HOME")
            << QStringLiteral("There is already a mailbox named \"Home\" (mailbox names are "
                              "compared without regard to case). Please choose another name.");
        QTest::newRow("blank") << QStringLiteral("  ")
                               << QStringLiteral("Please enter the new name of the mailbox first!");
    }
    void renameRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        added(QStringLiteral("Work"));
        added(QStringLiteral("Home"));
        addMessage(QStringLiteral("Work"), QStringLiteral("one"));
        const QStringList before = tables();
        const CustomMailboxes::Result r = m_boxes->rename(QStringLiteral("Work"), typed);
        QCOMPARE(r.outcome, Outcome::Refused);
        QCOMPARE(r.message, message);
        QCOMPARE(m_boxes->names(), QStringList({QStringLiteral("Work"), QStringLiteral("Home")}));
        QCOMPARE(tables(), before);
        // The message in Work is still there after each refusal.
        QCOMPARE(rows(QStringLiteral("Work")), 1);
    }

    // Its own name in other capitals is allowed, unlike " Work ", and the table becomes WorkMBX
    // with its row kept.
    void renameToOtherCapitals()
    {
        added(QStringLiteral("work"));
        addMessage(QStringLiteral("work"), QStringLiteral("one"));
        QVERIFY(m_boxes->rename(QStringLiteral("work"), QStringLiteral("Work")).done());
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Work")});
        QVERIFY(tables().contains(QStringLiteral("WorkMBX")));
        QCOMPARE(rows(QStringLiteral("Work")), 1);
    }

    void renameOntoALeftOverTableIsRefused()
    {
        added(QStringLiteral("Work"));
        // Makes a Stray table directly, so it is not in the custom list.
        QVERIFY(data().generalADOCommand.createMailboxTable(QStringLiteral("Stray")));
        const CustomMailboxes::Result r =
            m_boxes->rename(QStringLiteral("Work"), QStringLiteral("Stray"));
        // The clash with an existing table is still refused, and Work keeps its table.
        QCOMPARE(r.outcome, Outcome::Refused);
        QCOMPARE(r.message, CustomMailboxes::tableExistsMessage());
        QVERIFY(hasTable(QStringLiteral("Work")));
    }

    // StartIn follows the rename, and so does the CI name "Work " with a trailing blank, although
    // its rule is off; the UCI name Trash is left.
    void renameCarriesTheSettings()
    {
        added(QStringLiteral("Work"));
        set("ApplicationOpt", "StartIn", QStringLiteral("Work"));
        set("CITransferToMailBox", "MailBoxName", QStringLiteral("Work "));
        settings().writeBool(QStringLiteral("CITransferToMailBox"),
                             QStringLiteral("CITransToMbxChk"), false);
        set("UCITransferToMailBox", "MailBoxName", QStringLiteral("Trash"));
        QVERIFY(m_boxes->rename(QStringLiteral("Work"), QStringLiteral("Jobs")).done());
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("Jobs"));
        QCOMPARE(setting("CITransferToMailBox", "MailBoxName"), QStringLiteral("Jobs"));
        QCOMPARE(setting("UCITransferToMailBox", "MailBoxName"), QStringLiteral("Trash"));
    }

    // Deleting drops the table and the custom row and removes only the attachment lists that point
    // at Work; the files on disk stay.
    void deleteRemovesTableRowAndAttachmentLists()
    {
        added(QStringLiteral("Work"));
        added(QStringLiteral("Home"));
        const qint64 id = addMessage(QStringLiteral("Work"), QStringLiteral("one"));
        m_store->addAttachmentList(id, QStringLiteral("Work"), QStringLiteral("w.pdf\r\n"));
        m_store->addAttachmentList(id, QStringLiteral("Home"), QStringLiteral("h.pdf\r\n"));
        m_store->writeFile(QStringLiteral("w.pdf"), "pdf");

        const CustomMailboxes::Result r = m_boxes->remove(QStringLiteral("Work"));
        QVERIFY(r.done());
        // False because no setting names Work in this test.
        QVERIFY(!r.settingsFixed);
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Home")});
        QVERIFY(!hasTable(QStringLiteral("Work")));
        QCOMPARE(m_store->attachmentRows(),
                 QStringList{QString::number(id) + QStringLiteral("|Home|h.pdf\r\n")});
        // The files stay.
        QVERIFY(
            QFile::exists(QDir(m_store->attachmentsFolder()).filePath(QStringLiteral("w.pdf"))));
        // The shared list has no filter left.
        QVERIFY(!data().CustMailListTbl.filtered());
        QCOMPARE(data().CustMailListTbl.recordCount(), 1);

        // A new mailbox of the old name starts empty, without the old lists.
        added(QStringLiteral("Work"));
        // A new Work starts with no rows.
        QCOMPARE(rows(QStringLiteral("Work")), 0);
    }

    // "start only" moves StartIn from Work to In and reports a fix. "rules off are left" keeps
    // names of rules that are off and reports none. "other capitals" shows that "work" and "WORK"
    // do not match "Work", while " Work " with blanks does.
    void deleteFixesUpTheSettings_data()
    {
        QTest::addColumn<QString>("startIn");
        QTest::addColumn<bool>("ciOn");
        QTest::addColumn<QString>("ciName");
        QTest::addColumn<bool>("ucOn");
        QTest::addColumn<QString>("ucName");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("startAfter");
        QTest::addColumn<QString>("ciAfter");
        QTest::addColumn<QString>("ucAfter");
        const QString w = QStringLiteral("Work");
        const QString in = QStringLiteral("In");
        const QString t = QStringLiteral("Trash");
        QTest::newRow("start only") << w << false << t << false << t << true << in << t << t;
        QTest::newRow("start with blanks")
            << QStringLiteral(" Work ") << false << t << false << t << true << in << t << t;
        QTest::newRow("start and both rules")
            << w << true << w << true << w << true << in << in << in;
        QTest::newRow("rules off are left") << QStringLiteral("Sent") << false << w << false << w
                                            << false << QStringLiteral("Sent") << w << w;
        // Only the rule that is on moves to In; the one that is off keeps Work.
        QTest::newRow("unchecked rule on")
            << in << false << w << true << w << true << in << w << in;
        QTest::newRow("other capitals")
            << QStringLiteral("work") << true << QStringLiteral("WORK") << false << t << false
            << QStringLiteral("work") << QStringLiteral("WORK") << t;
    }
    void deleteFixesUpTheSettings()
    {
        QFETCH(QString, startIn);
        QFETCH(bool, ciOn);
        QFETCH(QString, ciName);
        QFETCH(bool, ucOn);
        QFETCH(QString, ucName);
        QFETCH(bool, fixed);
        QFETCH(QString, startAfter);
        QFETCH(QString, ciAfter);
        QFETCH(QString, ucAfter);
        added(QStringLiteral("Work"));
        set("ApplicationOpt", "StartIn", startIn);
        settings().writeBool(QStringLiteral("CITransferToMailBox"),
                             QStringLiteral("CITransToMbxChk"), ciOn);
        set("CITransferToMailBox", "MailBoxName", ciName);
        settings().writeBool(QStringLiteral("UCITransferToMailBox"),
                             QStringLiteral("UCTransToMbxChk"), ucOn);
        set("UCITransferToMailBox", "MailBoxName", ucName);

        const CustomMailboxes::Result r = m_boxes->remove(QStringLiteral("Work"));
        QVERIFY(r.done());
        QCOMPARE(r.settingsFixed, fixed);
        QCOMPARE(setting("ApplicationOpt", "StartIn"), startAfter);
        QCOMPARE(setting("CITransferToMailBox", "MailBoxName"), ciAfter);
        QCOMPARE(setting("UCITransferToMailBox", "MailBoxName"), ucAfter);
        // The fix-up rewrites names only; both on and off flags stay as set.
        QCOMPARE(settings().readBool(QStringLiteral("CITransferToMailBox"),
                                     QStringLiteral("CITransToMbxChk"), false),
                 ciOn);
        QCOMPARE(settings().readBool(QStringLiteral("UCITransferToMailBox"),
                                     QStringLiteral("UCTransToMbxChk"), false),
                 ucOn);
    }

    void deleteOfAnUnknownNameIsRefused()
    {
        added(QStringLiteral("Work"));
        // In is a standard mailbox, not a custom one, so the delete is refused and its table
        // stays.
        const CustomMailboxes::Result r = m_boxes->remove(QStringLiteral("In"));
        QCOMPARE(r.outcome, Outcome::Refused);
        QCOMPARE(r.message, QStringLiteral("There is no custom mailbox named \"In\"."));
        QVERIFY(hasTable(QStringLiteral("In")));
    }

    // Names that would break SQL or filter text if they were pasted in.
    void awkwardNamesWorkEndToEnd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("renamed");
        // Names with quotes, brackets, SQL text, non-ASCII letters and ampersands, with a second
        // awkward name for each rename.
        QTest::newRow("quote") << QStringLiteral("O'Brien") << QStringLiteral("O''Brien\"");
        QTest::newRow("brackets") << QStringLiteral("[old] (x)") << QStringLiteral("]new[");
        QTest::newRow("blanks") << QStringLiteral("Old   stuff") << QStringLiteral("New stuff");
        QTest::newRow("non-ASCII")
            << QStringLiteral("Zürich Ærø 東京") << QStringLiteral("Ünïcode");
        QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE InMBX; --")
                                   << QStringLiteral("\"; DELETE FROM Attachm; --");
        QTest::newRow("ampersand") << QStringLiteral("A & B") << QStringLiteral("&C");
    }
    void awkwardNamesWorkEndToEnd()
    {
        QFETCH(QString, name);
        QFETCH(QString, renamed);
        added(name);
        QCOMPARE(m_boxes->names(), QStringList{name});

        // A message with attachments moved in from In, renamed with its
        // mailbox, then shown with its attachments.
        const qint64 id = addMessage(QStringLiteral("In"), QStringLiteral("moving"));
        m_store->addAttachmentList(id, QStringLiteral("In"), QStringLiteral("a.pdf\r\nb.txt\r\n"));
        ScriptedDialogs dialogs;
        // The move goes through the program's MessageOperations, which returns the message's ID in
        // the target mailbox.
        MessageOperations ops(data(), settings(), dialogs);
        MessageSelection sel;
        sel.window = MessageSelection::Window::Mailbox;
        sel.mailbox = QStringLiteral("In");
        // The message is picked by mailbox, row 0 and its ID.
        sel.row = 0;
        sel.id = QString::number(id);
        const qint64 moved = ops.MoveMessage(sel, name);
        QCOMPARE(rows(name), 1);

        const CustomMailboxes::Result r = m_boxes->rename(name, renamed);
        QVERIFY2(r.done(), qPrintable(r.message));
        QCOMPARE(m_boxes->names(), QStringList{renamed});
        // Shows the moved message from the renamed mailbox; Leave keeps its status as it is.
        MessageViewer viewer(data(), settings());
        const ShownMessage shown =
            viewer.show(renamed, QString::number(moved), 0, MessageViewer::StatusUpdate::Leave);
        QVERIFY(shown.found);
        // The attachment list came through both the move and the rename.
        QCOMPARE(shown.attachments,
                 QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.txt")}));

        QVERIFY(m_boxes->remove(renamed).done());
        QVERIFY(m_boxes->names().isEmpty());
        QVERIFY(!hasTable(renamed));
        // Removing the mailbox also removes its attachment rows.
        QVERIFY(m_store->attachmentRows().isEmpty());
        // The final table count catches any table that the names dropped or left behind.
        QCOMPARE(tables().size(), 9);
    }

    // A change that fails half-way leaves the mailbox whole.
    void failedRenameLeavesTheMailboxWhole()
    {
        // The trigger makes SQLite abort any update of CustMailbox with an error, so the rename
        // fails part way.
        added(QStringLiteral("Work"));
        const qint64 id = addMessage(QStringLiteral("Work"), QStringLiteral("one"));
        m_store->addAttachmentList(id, QStringLiteral("Work"), QStringLiteral("w.pdf\r\n"));
        set("ApplicationOpt", "StartIn", QStringLiteral("Work"));
        db().execute(QStringLiteral("CREATE TRIGGER failing BEFORE UPDATE ON CustMailbox BEGIN "
                                    "SELECT RAISE(ABORT, 'disk write failure'); END"));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 m_boxes->rename(QStringLiteral("Work"), QStringLiteral("Jobs")));
        // After the throw the name, the table, the rows, the attachment list and StartIn are all
        // as before, and no transaction is left open.
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Work")});
        QVERIFY(hasTable(QStringLiteral("Work")));
        QVERIFY(!hasTable(QStringLiteral("Jobs")));
        QCOMPARE(rows(QStringLiteral("Work")), 1);
        QCOMPARE(m_store->attachmentRows(),
                 QStringList{QString::number(id) + QStringLiteral("|Work|w.pdf\r\n")});
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("Work"));
        QVERIFY(!db().inTransaction());
    }

    void failedDeleteLeavesTheMailboxWhole()
    {
        added(QStringLiteral("Work"));
        const qint64 id = addMessage(QStringLiteral("Work"), QStringLiteral("one"));
        m_store->addAttachmentList(id, QStringLiteral("Work"), QStringLiteral("w.pdf\r\n"));
        set("ApplicationOpt", "StartIn", QStringLiteral("Work"));
        // The same trigger on deletes makes remove fail part way.
        db().execute(QStringLiteral("CREATE TRIGGER failing BEFORE DELETE ON CustMailbox BEGIN "
                                    "SELECT RAISE(ABORT, 'disk write failure'); END"));
        QVERIFY_THROWS_EXCEPTION(Error, m_boxes->remove(QStringLiteral("Work")));
        // Everything the delete would change is still in place.
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Work")});
        QCOMPARE(rows(QStringLiteral("Work")), 1);
        QCOMPARE(m_store->attachmentRows().size(), 1);
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("Work"));
    }

    // Inside a session: add New, rename Work to Jobs, remove Home. The rename keeps Work's place,
    // so the names read Jobs, New.
    void sessionRollbackUndoesTheStore()
    {
        added(QStringLiteral("Work"));
        added(QStringLiteral("Home"));
        const qint64 id = addMessage(QStringLiteral("Work"), QStringLiteral("one"));
        m_store->addAttachmentList(id, QStringLiteral("Work"), QStringLiteral("w.pdf\r\n"));
        addMessage(QStringLiteral("Home"), QStringLiteral("two"));
        set("ApplicationOpt", "StartIn", QStringLiteral("Work"));
        set("CITransferToMailBox", "MailBoxName", QStringLiteral("Home"));
        settings().writeBool(QStringLiteral("CITransferToMailBox"),
                             QStringLiteral("CITransToMbxChk"), true);
        const QStringList before = tables();
        const QStringList lists = m_store->attachmentRows();

        m_boxes->begin();
        added(QStringLiteral("New"));
        QVERIFY(m_boxes->rename(QStringLiteral("Work"), QStringLiteral("Jobs")).done());
        const CustomMailboxes::Result r = m_boxes->remove(QStringLiteral("Home"));
        QVERIFY(r.done());
        // True because the CI rule is on and names Home.
        QVERIFY(r.settingsFixed);
        QCOMPARE(m_boxes->names(), QStringList({QStringLiteral("Jobs"), QStringLiteral("New")}));
        // The rename's settings wait for the end of the session.
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("Work"));
        // Rollback restores the tables, rows, attachment lists and shared list, and no transaction
        // is left open.
        m_boxes->rollback();

        QCOMPARE(m_boxes->names(), QStringList({QStringLiteral("Work"), QStringLiteral("Home")}));
        QCOMPARE(tables(), before);
        QCOMPARE(rows(QStringLiteral("Work")), 1);
        QCOMPARE(rows(QStringLiteral("Home")), 1);
        QCOMPARE(m_store->attachmentRows(), lists);
        QCOMPARE(data().CustMailListTbl.recordCount(), 2);
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("Work"));
        // The fix-up of the delete stays.
        QCOMPARE(setting("CITransferToMailBox", "MailBoxName"), QStringLiteral("In"));
        QVERIFY(!db().inTransaction());
    }

    // A and B are swapped by way of X, and C is made, renamed to D and removed, all in one
    // session.
    void sessionCommitKeepsEverything()
    {
        added(QStringLiteral("A"));
        added(QStringLiteral("B"));
        set("ApplicationOpt", "StartIn", QStringLiteral("A"));
        set("UCITransferToMailBox", "MailBoxName", QStringLiteral("B"));

        m_boxes->begin();
        // A swap by way of a third name, then a new mailbox of an old name.
        QVERIFY(m_boxes->rename(QStringLiteral("A"), QStringLiteral("X")).done());
        QVERIFY(m_boxes->rename(QStringLiteral("B"), QStringLiteral("A")).done());
        QVERIFY(m_boxes->rename(QStringLiteral("X"), QStringLiteral("B")).done());
        added(QStringLiteral("C"));
        QVERIFY(m_boxes->rename(QStringLiteral("C"), QStringLiteral("D")).done());
        QVERIFY(m_boxes->remove(QStringLiteral("D")).done());
        m_boxes->commit();

        // The stored names keep the places of the original A and B.
        QCOMPARE(m_boxes->names(), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
        // The deferred settings follow the whole chain: StartIn A ends as B and the UCI name B
        // ends as A.
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("B"));
        QCOMPARE(setting("UCITransferToMailBox", "MailBoxName"), QStringLiteral("A"));
        // follow maps a name from before the session to its name after it: A to B, B to A; C, made
        // and removed within the session, gives nullopt, and a standard name maps to itself.
        QVERIFY(m_boxes->follow(QStringLiteral("A")) ==
                std::optional<QString>(QStringLiteral("B")));
        QVERIFY(m_boxes->follow(QStringLiteral("B")) ==
                std::optional<QString>(QStringLiteral("A")));
        QVERIFY(m_boxes->follow(QStringLiteral("C")) == std::nullopt);
        QVERIFY(m_boxes->follow(QStringLiteral("In")) ==
                std::optional<QString>(QStringLiteral("In")));
        QVERIFY(!db().inTransaction());
    }

    // The rename's deferred settings and the delete's fix-up combine, so StartIn ends at In, not
    // at Work or Jobs.
    void sessionDeleteOfARenamedStartMailbox()
    {
        added(QStringLiteral("Work"));
        set("ApplicationOpt", "StartIn", QStringLiteral("Work"));
        m_boxes->begin();
        QVERIFY(m_boxes->rename(QStringLiteral("Work"), QStringLiteral("Jobs")).done());
        const CustomMailboxes::Result r = m_boxes->remove(QStringLiteral("Jobs"));
        QVERIFY(r.settingsFixed);
        m_boxes->commit();
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("In"));
    }

    void settingsThatCannotBeWrittenAfterTheCommit()
    {
        added(QStringLiteral("Work"));
        set("ApplicationOpt", "StartIn", QStringLiteral("Work"));
        // Pads the settings file with 200 values of 1000 characters each.
        for (int i = 0; i < 200; ++i)
            settings().writeString(QStringLiteral("Padding"), QString::number(i),
                                   QString(1000, QLatin1Char('x')));
        const QString ini = settings().path();
        m_boxes->begin();
        // "Jobs of the year" is 12 characters longer than "Work", more than the 4 bytes the cap
        // below allows the file to grow.
        QVERIFY(m_boxes->rename(QStringLiteral("Work"), QStringLiteral("Jobs of the year")).done());
        {
            // The settings file cannot grow any more, as on a full disk.
            FileSizeCap cap(QFileInfo(ini).size() + 4);
            // Confirms the cap took effect before the test relies on it.
            QVERIFY(cap.active());
            QVERIFY_THROWS_EXCEPTION(Error, m_boxes->commit());
        }
        // The store's changes stand, and the dialog knows it.
        QVERIFY(m_boxes->committed());
        QVERIFY(!db().inTransaction());
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("Jobs of the year")});
        QCOMPARE(setting("ApplicationOpt", "StartIn"), QStringLiteral("Work"));
    }

    // A change that fails inside a session throws but does not end it: the later commit still
    // keeps New, added before the failure.
    void failedChangeInASessionKeepsTheSession()
    {
        added(QStringLiteral("Work"));
        m_boxes->begin();
        added(QStringLiteral("New"));
        db().execute(QStringLiteral("CREATE TRIGGER failing BEFORE DELETE ON CustMailbox BEGIN "
                                    "SELECT RAISE(ABORT, 'disk write failure'); END"));
        QVERIFY_THROWS_EXCEPTION(Error, m_boxes->remove(QStringLiteral("Work")));
        QVERIFY(hasTable(QStringLiteral("Work")));
        // Dropped so that no later statement on CustMailbox meets it.
        db().execute(QStringLiteral("DROP TRIGGER failing"));
        m_boxes->commit();
        QCOMPARE(m_boxes->names(), QStringList({QStringLiteral("Work"), QStringLiteral("New")}));
        QVERIFY(hasTable(QStringLiteral("New")));
    }
};

// Without widgets a core application is enough, so no GUI is started.
QTEST_GUILESS_MAIN(TstCustomMailboxes)
#include "tst_custommailboxes.moc"
