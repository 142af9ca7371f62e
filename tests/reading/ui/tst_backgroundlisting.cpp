// A large mailbox listed in the background: the window answers while the
// rows arrive, commands work on the rows already there, and the full list is
// the one-shot listing's, row for row.
#include "ScriptedDialogs.h"
#include "support/ui/MainFormClicks.h"

#include "reading/MessageListLoader.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "store/MessageSeeder.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace bf;

static const QString In = QStringLiteral("In");
static const QString Sent = QStringLiteral("Sent");
static const QString Trash = QStringLiteral("Trash");

// Enough rows that the reading goes on well after the window is shown.
static const int Large = 20000;

class TstBackgroundListing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_template; // a seeded store, copied for each test
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;

    TMainForm &main() { return m_session->mainForm(); }
    TInBoxFrm *window() { return main().activeMailboxWindow(); }
    TDataForm &data() { return m_session->data(); }

    // Starts the program; its first show lists In, which is still being read
    // when this returns (no event has been handled since).
    void start()
    {
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().resize(1000, 700);
        main().show();
        QVERIFY(window());
        QVERIFY(window()->listing());
        QVERIFY(window()->model()->rowCount() >= 512);
        QVERIFY(window()->model()->rowCount() < Large);
    }
    void waitForListing() { QTRY_VERIFY_WITH_TIMEOUT(!window()->listing(), 60000); }

    static QString describe(const MessageListRow &r)
    {
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(r.idText(), r.statusText(), r.from(), r.subject(), r.date(), r.attachmentText(),
                 r.sizeText());
    }
    QStringList shownRows()
    {
        QStringList rows;
        for (int i = 0; i < window()->model()->rowCount(); ++i)
            rows << describe(window()->model()->row(i));
        return rows;
    }
    // The one-shot listing of a mailbox, on a connection of its own.
    QStringList oneShot(const QString &mailbox)
    {
        TDataForm other(m_dir->path());
        QStringList rows;
        for (const MessageListRow &r : MessageListLoader::load(other, mailbox))
            rows << describe(r);
        return rows;
    }
    void clickMailbox(const QString &name) { ::clickMailbox(main(), name); }

private slots:
    void initTestCase()
    {
        TDataForm seeding(m_template.path());
        MessageSeeder::seed(seeding, In, Large, 1);
        MessageSeeder::seed(seeding, Sent, 3000, 2);
        for (int i = 0; i < 3; ++i) {
            Statement st(
                seeding.database(),
                QStringLiteral("INSERT INTO TrashMBX (READ, Hdrs, Msg) VALUES (1, ?1, 'x')"));
            st.bind(1, QStringLiteral("From: t@x\r\nSubject: trash %1\r\n").arg(i)).exec();
        }
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QFile::copy(QDir(m_template.path()).filePath(TDataForm::databaseFileName()),
                            QDir(m_dir->path()).filePath(TDataForm::databaseFileName())));
        Settings(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")))
            .writeBool(QStringLiteral("Tips"), QStringLiteral("doShow"), false);
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    void fullListIsTheOneShotListing()
    {
        start();
        const QStringList first = shownRows();
        waitForListing();
        const QStringList expected = oneShot(In);
        QCOMPARE(expected.size(), Large);
        QCOMPARE(first, expected.mid(0, first.size()));
        QCOMPARE(shownRows(), expected);
        QCOMPARE(window()->messageCount(), Large);
        // The shared table took the keys the listing read.
        QCOMPARE(data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
        QCOMPARE(data().MailboxTbl.recordCount(), Large);
        QVERIFY(!main().action(MainAction::EditButton)->isEnabled());
    }

    // The count and the identifier list are those of the whole mailbox even
    // while it is still being read.
    void countWaitsForTheWholeList()
    {
        start();
        QCOMPARE(window()->messageCount(), Large);
        QVERIFY(!window()->listing());
        const QStringList ids = window()->identifiers();
        QCOMPARE(ids.size(), Large);
        QCOMPARE(ids.first(), QStringLiteral("1"));
        QCOMPARE(ids.last(), QString::number(Large));
    }

    // A row selected while the rest arrive stays selected and current; the
    // pane shows it and Delete takes that very message.
    void selectionAndDeleteWhileListing()
    {
        start();
        window()->selectRow(5);
        const QString id = window()->identifier(5);
        QCOMPARE(id, QStringLiteral("6"));
        QVERIFY(main().action(MainAction::EditButton)->isEnabled());
        const QString shown = window()->textPane()->toPlainText();
        QVERIFY(!shown.isEmpty());
        QVERIFY(window()->listing());

        QCoreApplication::processEvents(); // some more rows arrive
        QCOMPARE(window()->selectedRow(), 5);
        QCOMPARE(window()->messageList()->currentIndex().row(), 5);
        QCOMPARE(window()->textPane()->toPlainText(), shown);

        m_dialogs->expectMessage(QStringLiteral("Are you sure you want to delete this message?"),
                                 QStringLiteral("Question"), Dialogs::Icon::Information,
                                 Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::Yes);
        main().action(MainAction::DeleteButton)->trigger();
        QCOMPARE(window()->selectedRow(), -1);
        QCOMPARE(window()->identifier(5), QStringLiteral("7"));
        waitForListing();
        QCOMPARE(window()->messageCount(), Large - 1);
        QCOMPARE(shownRows(), oneShot(In));
        QVERIFY(!window()->identifiers().contains(id));
        QCOMPARE(oneShot(Trash).size(), 4);
    }

    // Clicking an unread message while the rows arrive marks it read in the
    // store, and the shared table still takes the keys the listing read.
    void markingReadWhileListing()
    {
        start();
        int row = 0;
        while (window()->model()->row(row).status != 0)
            ++row;
        const qint64 id = window()->model()->row(row).id;
        window()->selectRow(row);
        QCOMPARE(window()->model()->row(row).statusText(), QStringLiteral("Read"));
        QVERIFY(window()->listing());
        Statement st(data().database(), QStringLiteral("SELECT READ FROM InMBX WHERE ID = ?1"));
        st.bind(1, id);
        QVERIFY(st.step());
        QCOMPARE(st.integer(0), 1);
        QVERIFY(!data().MailboxTbl.keysRead());
        waitForListing();
        QVERIFY(data().MailboxTbl.keysRead());
        QCOMPARE(data().MailboxTbl.recordCount(), Large);
    }

    // Re-listing keeps the selected position, even past the first rows.
    void updateMailboxIndexReselectsAfterTheFirstRows()
    {
        start();
        waitForListing();
        window()->selectRow(15000);
        main().UpdateMailboxIndex();
        QCOMPARE(window()->selectedRow(), 15000);
        QCOMPARE(window()->identifier(15000), QStringLiteral("15001"));
        waitForListing();
        QCOMPARE(window()->messageCount(), Large);
    }

    // Another mailbox chosen while In is read shows that mailbox alone: no
    // late row of In comes in.
    void switchingMailboxWhileListing()
    {
        start();
        clickMailbox(Trash);
        QCOMPARE(window()->currentMailbox(), Trash);
        QVERIFY(!window()->listing());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(shownRows(), oneShot(Trash));

        // From one background listing straight to another.
        clickMailbox(Sent);
        QVERIFY(window()->listing());
        clickMailbox(In);
        QVERIFY(window()->listing());
        waitForListing();
        QCOMPARE(shownRows(), oneShot(In));
        QCOMPARE(data().MailboxTbl.tableName(), QStringLiteral("InMBX"));
    }

    // A restore or a repair closes the store under a window still being
    // filled: the listing stops first, so no other connection keeps the file
    // (and its log) open, and the window keeps what it had.
    void storeClosedWhileListing()
    {
        start();
        const QString path = data().databasePath();
        data().closeStore();
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        data().reopen(path);
        QTRY_VERIFY(!window()->listing());
        QVERIFY(window()->model()->rowCount() < Large);
        main().UpdateMailboxIndex();
        waitForListing();
        QCOMPARE(shownRows(), oneShot(In));
    }

    void closingWhileListing()
    {
        start();
        main().action(MainAction::CloseMailbox)->trigger();
        QTRY_COMPARE(main().childCount(), 0);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!main().action(MainAction::EditButton)->isEnabled());
    }
};

QTEST_MAIN(TstBackgroundListing)
#include "tst_backgroundlisting.moc"
