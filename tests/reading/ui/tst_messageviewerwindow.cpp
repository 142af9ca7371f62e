// The message viewer in a mailbox window: what a list click shows, the
// attachment strip, opening attachments, the font and the text pane's menu.
#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "common/TextLines.h"
#include "reading/MessageText.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/MessageViewerController.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using namespace bf;

static const QString In = QStringLiteral("In");
// The four header lines every test message carries, CRLF-separated as stored; headerText must come
// back equal to this string, and summaryText derives the expected pane header from it.
static const QString Hdrs =
    QStringLiteral("From: a@x\r\nTo: b@y\r\nSubject: Hi\r\nDate: today\r\n");

// Each slot gets a fresh store and scripted dialogs from init, adds its messages, then calls start
// so the session reads what was added; cleanup drops the session first, then the dialogs and store
// it was started over.
class TstMessageViewerWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    // Answers the boxes the program shows; a slot queues the expected ones before the action and
    // checks allUsed after it.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;
    // Paths the viewer asked to open, filled by the launcher set in start instead of opening any
    // program.
    QStringList m_launched;

    // Opens the program on the fixture folder, so a slot must add its messages before calling
    // this.
    void start()
    {
        const QString folder = m_store->folder();
        m_session = ProgramSession::start(folder, *m_dialogs);
        QVERIFY(m_session);
        // Replacing the launcher records attachment paths in m_launched, which
        // doubleClickOpensTheAttachment compares against.
        main().findChild<MessageViewerController *>()->setLauncher(
            [this](const QString &path) { m_launched.append(path); });
        main().show();
        main().resize(1000, 700);
        // Clicks only reach the list once the window is exposed, so the slot fails here if it
        // never is.
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
    }
    TMainForm &main() { return m_session->mainForm(); }
    // The mailbox window the main form reports as active; every helper below goes through it, so
    // it must exist once start has run.
    TInBoxFrm *window() { return main().activeMailboxWindow(); }
    // Clicks the centre of column 1 of the row through the viewport, as a user would, instead of
    // setting the selection directly.
    void clickRow(int row)
    {
        QTreeView *view = window()->messageList();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(window()->model()->index(row, 1)).center());
    }
    QString pane() { return window()->textPane()->toPlainText(); }
    // Column 0 text of each top-level item of the attachment list, in list order.
    QStringList stripEntries()
    {
        QStringList entries;
        for (int i = 0; i < window()->attachmentList()->topLevelItemCount(); ++i)
            entries << window()->attachmentList()->topLevelItem(i)->text(0);
        return entries;
    }
    // The header summary of Hdrs joined with newlines; the pane starts with this and the body
    // follows after one more newline.
    static QString summaryText()
    {
        return MessageText::headerSummary(splitLines(Hdrs)).join(QLatin1Char('\n'));
    }

private slots:
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // Cleared so one slot's launches never count in the next.
        m_launched.clear();
    }
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_store.reset();
    }

    // Message stored unread (0) with attachments: a click must show summary plus body with the
    // cursor at the start, keep the raw headers, fill the strip, and mark it read in both the
    // store and the list's status column.
    void clickShowsTheMessageAndMarksItRead()
    {
        const qint64 id = m_store->add(In, Hdrs, QStringLiteral("line 1\r\nline 2\r\n"), 0, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\nb.txt\r\n"));
        start();
        clickRow(0);
        QCOMPARE(pane(), summaryText() + QStringLiteral("\nline 1\nline 2"));
        QCOMPARE(window()->textPane()->textCursor().position(), 0);
        QCOMPARE(window()->headerText(), Hdrs);
        QCOMPARE(window()->bodyLines(),
                 (QStringList{QStringLiteral("line 1"), QStringLiteral("line 2")}));
        QCOMPARE(stripEntries(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.txt")}));
        QVERIFY(window()->attachmentStrip()->isVisible());
        // The attachment column must be 35 pixels wider than the strip; a strip 300 wide gives a
        // column 335 wide.
        QCOMPARE(window()->attachmentList()->columnWidth(0),
                 window()->attachmentStrip()->width() + 35);
        QCOMPARE(m_store->column(In, id, QStringLiteral("READ")).toInt(), 1);
        QCOMPARE(
            window()
                ->model()
                ->data(window()->model()->index(0, MessageListModel::StatusColumn), Qt::DisplayRole)
                .toString(),
            QStringLiteral("Read"));
    }

    // 500 lines make the pane scroll; after moving to the end, switching away and back must bring
    // both cursor and scroll bar to the top again.
    void longMessageShowsItsTop()
    {
        QString body;
        for (int i = 0; i < 500; ++i)
            body += QStringLiteral("line %1\r\n").arg(i);
        m_store->add(In, Hdrs, body, 1);
        m_store->add(In, Hdrs, QStringLiteral("short"), 1);
        start();
        clickRow(0);
        window()->textPane()->moveCursor(QTextCursor::End);
        clickRow(1);
        clickRow(0);
        QCOMPARE(window()->textPane()->textCursor().position(), 0);
        QCOMPARE(window()->textPane()->verticalScrollBar()->value(), 0);
    }

    // An HTML body: the strip shows the listed names plus one more entry after them, the raw
    // markup is kept in htmlBuffer, and the pane shows a notice instead.
    void htmlMessageAddsTheTemporaryFile()
    {
        const QString html = QStringLiteral("<html><body>Hi<br>there</body></html>");
        const qint64 id = m_store->add(In, Hdrs, html, 1, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\nb.txt\r\n"));
        start();
        clickRow(0);
        QCOMPARE(stripEntries(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.txt"),
                                              QStringLiteral("tmp2007abc.htm")}));
        QCOMPARE(window()->htmlBuffer(), html);
        QVERIFY(pane().contains(QStringLiteral("\nCan't display html email. ")));
    }

    // Going from a message with attachments to one without must both hide the strip and empty it.
    void messageWithoutAttachmentsHidesTheStrip()
    {
        const qint64 first = m_store->add(In, Hdrs, QStringLiteral("x"), 1, true);
        m_store->addAttachmentList(first, In, QStringLiteral("a.pdf\r\n"));
        m_store->add(In, Hdrs, QStringLiteral("y"), 1);
        start();
        clickRow(0);
        QVERIFY(window()->attachmentStrip()->isVisible());
        clickRow(1);
        QVERIFY(!window()->attachmentStrip()->isVisible());
        QVERIFY(stripEntries().isEmpty());
    }

    void vanishedMessageShowsAnEmptyPane()
    {
        m_store->add(In, Hdrs, QStringLiteral("first"), 1);
        const qint64 gone = m_store->add(In, Hdrs, QStringLiteral("second"), 0);
        start();
        clickRow(0);
        QVERIFY(!pane().isEmpty());
        // Removes the second message straight from the session's database while its row stays in
        // the list loaded at start, so the click below reaches a message that no longer exists.
        Statement del(m_session->data().database(),
                      QStringLiteral("DELETE FROM InMBX WHERE ID = ?1"));
        del.bind(1, gone).exec();
        clickRow(1); // no error box: the dialogs double fails on any question
        QCOMPARE(pane(), QString());
        QVERIFY(!window()->attachmentStrip()->isVisible());
        QVERIFY(window()->headerText().isEmpty());
        // Confirms the row is really gone, so the empty pane comes from the missing message and
        // not from a failed delete.
        QVERIFY(!m_store->column(In, gone, QStringLiteral("ID")).isValid());
    }

    // The body holds only a marker naming an HTML file that was never written: one error box with
    // the full native path, only the summary in the pane, the file still listed and the message
    // still marked read.
    void missingStoredHtmlFileShowsTheError()
    {
        const qint64 id = m_store->add(
            In, Hdrs, QStringLiteral("[+++Cannot displ html: *htmlEmail1.html*+++]\r\n"), 0, true);
        m_store->addAttachmentList(id, In, QStringLiteral("htmlEmail1.html\r\n"));
        const QString path = QDir::toNativeSeparators(m_store->attachmentsFolder() +
                                                      QStringLiteral("htmlEmail1.html"));
        start();
        // Queued before the click, since the box appears during it; the script answers Ok.
        m_dialogs->expectMessage(
            QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path),
            QStringLiteral("Brightfern mail"), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
        clickRow(0);
        QVERIFY(m_dialogs->allUsed());
        QCOMPARE(pane(), summaryText());
        QCOMPARE(stripEntries(), QStringList{QStringLiteral("htmlEmail1.html")});
        QCOMPARE(m_store->column(In, id, QStringLiteral("READ")).toInt(), 1);
    }

    void doubleClickOpensTheAttachment()
    {
        // Only a.pdf exists on disk; gone.txt is listed below but has no file.
        m_store->writeFile(QStringLiteral("a.pdf"), "pdf");
        const qint64 id = m_store->add(In, Hdrs, QStringLiteral("x"), 1, true);
        m_store->addAttachmentList(id, In, QStringLiteral("a.pdf\r\ngone.txt\r\n"));
        start();
        clickRow(0);
        QTreeWidget *list = window()->attachmentList();
        // The single click selects the item, then the double click at the same point opens it.
        const auto doubleClick = [list](int i) {
            const QRect r = list->visualItemRect(list->topLevelItem(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        };
        doubleClick(0);
        QCOMPARE(m_launched,
                 QStringList{QFileInfo(m_store->attachmentsFolder() + QStringLiteral("a.pdf"))
                                 .absoluteFilePath()});
        // A listed file missing from disk brings an information box and launches nothing, so the
        // count stays at one.
        m_dialogs->expectInformation(QStringLiteral("The spesified file does not exist!"));
        doubleClick(1);
        QCOMPARE(m_launched.size(), 1);
    }

    // Each row gives the FontT option written to the settings and the family and size the pane
    // should then use, with FontS stored as 14.
    void fontFromTheOptionsOnActivation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::newRow("FontT set")
            << QStringLiteral("Courier New") << QStringLiteral("Courier New") << 14;
        // A blank name keeps the default Arial at 8, ignoring the stored size of 14.
        QTest::newRow("FontT blank keeps Arial 8")
            << QStringLiteral("  ") << QStringLiteral("Arial") << 8;
        // A family this system has, so that the named font is used for sure.
        const QString present = QFontDatabase::families().value(0);
        if (!present.isEmpty())
            QTest::newRow("FontT present") << present << present << 14;
        // A family no system has, so the check below expects the system's general font.
        QTest::newRow("FontT missing")
            << QStringLiteral("No Such Font Family") << QStringLiteral("No Such Font Family") << 14;
    }
    void fontFromTheOptionsOnActivation()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(int, size);
        // Written before start, as the font is applied when the window is activated.
        m_store->settings().writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontT"),
                                        name);
        m_store->settings().writeInteger(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"),
                                         14);
        start();
        const QFont font = window()->textPane()->font();
        // A family the system lacks gives the system's general font at its
        // normal size, not a tiny fallback.
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // Whether the expected family exists decides which expectation applies; a system without
        // Arial also gets the general font for the blank row.
        const bool present = QFontDatabase::hasFamily(family);
        QCOMPARE(font.family(), present ? family : general.family());
        QCOMPARE(font.pointSize(), present ? size : general.pointSize());
    }

    void textPaneMenu()
    {
        m_store->add(In, Hdrs, QStringLiteral("x"), 1);
        start();
        // The pane's own context menu, found by object name; its items in order, separators as
        // "|", must match the list below.
        auto *menu = window()->textPane()->findChild<QMenu *>(QStringLiteral("textPaneMenu"));
        QVERIFY(menu);
        QStringList items;
        for (const QAction *a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(
            items.join(QLatin1Char(',')),
            QStringLiteral("Reply,Reply to all,Forward,|,Delete,Edit,|,Save to file..,|,Print,|,"
                           "Copy,Select all"));
        auto *copy = menu->findChild<QAction *>(QStringLiteral("textCopy"));
        QCOMPARE(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));

        // The items run the main window's commands: Select all, then Delete.
        clickRow(0);
        // Select all must select the whole pane text, compared by length.
        menu->findChild<QAction *>(QStringLiteral("textSelectAll"))->trigger();
        QCOMPARE(window()->textPane()->textCursor().selectedText().size(), pane().size());
        // Delete asks this yes/no question; the script answers No, and allUsed proves it was
        // asked.
        m_dialogs->expectMessage(QStringLiteral("Are you sure you want to delete this message?"),
                                 QStringLiteral("Question"), Dialogs::Icon::Information,
                                 Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No);
        menu->findChild<QAction *>(QStringLiteral("textDelete"))->trigger();
        QVERIFY(m_dialogs->allUsed());
    }
};

QTEST_MAIN(TstMessageViewerWindow)
#include "tst_messageviewerwindow.moc"
