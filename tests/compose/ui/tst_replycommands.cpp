// Reply, Reply to all, Forward and Edit in the real main window: the refusals,
// the filled composer, the status marks after OK, and the stored-message
// editor's save-back.
#include "../../retrieval/StoreFaults.h"

#include "ScriptedDialogs.h"

#include "compose/ui/ComposeController.h"
#include "compose/ui/ComposerEditor.h"
#include "compose/ui/ReplyController.h"
#include "compose/ui/TEditMsgFrm.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/ui/MailboxNavigator.h"
#include "reading/ui/MessageListModel.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "search/SearchHit.h"
#include "search/ui/TSearchResFrmBx.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/TDataForm.h"
#include "store/Table.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace bf;
using namespace Qt::StringLiterals;

// Each test runs against a fresh main window: init builds a new temporary folder, scripted dialogs
// and session, and cleanup checks that every scripted box was used before tearing all three down.
class TstReplyCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Answers the message boxes a test announces with expectInformation, expectQuestion or
    // expectError, and cleanup fails the test if any announced box was never shown.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Started in init over the temporary folder with m_dialogs, and it owns the main form that
    // main() hands out.
    std::unique_ptr<ProgramSession> m_session;

    // Dereferences m_session without a check, so it is only usable between init and cleanup.
    TMainForm &main() { return m_session->mainForm(); }

    // Inserts one row into the named mailbox and returns the new row's ID. The read value goes
    // into READ, the status column the tests compare later: 1 as stored, 2 after a queued reply, 3
    // after a queued forward.
    qint64 add(const QString &mailbox, const QString &hdrs, const QString &msg, int read = 1)
    {
        TDataForm &data = main().data();
        // The mailbox must be selected before insert so that MailboxTbl is that mailbox's table.
        data.selectMailbox(mailbox);
        Table &t = data.MailboxTbl;
        t.insert();
        t.setInteger(QStringLiteral("READ"), read);
        t.setString(QStringLiteral("Hdrs"), hdrs);
        t.setString(QStringLiteral("Msg"), msg);
        t.setBool(QStringLiteral("HasAttc"), false);
        t.post();
        // The ID is read after post, once the row has been stored.
        return t.asInteger(QStringLiteral("ID"));
    }

    // Reads one column straight from the database, past the table and the windows. For
    // column("In", id, "READ") the query is SELECT READ FROM InMBX WHERE ID = ?1. If there is no
    // such row it returns an empty QVariant, so toInt gives 0.
    QVariant column(const QString &mailbox, qint64 id, const QString &name)
    {
        Statement st(main().data().database(), QStringLiteral("SELECT ") + name +
                                                   QStringLiteral(" FROM ") + mailbox +
                                                   QStringLiteral("MBX WHERE ID = ?1"));
        st.bind(1, id);
        return st.step() ? st.value(0) : QVariant();
    }

    // Shows a mailbox with one message and selects it.
    TInBoxFrm *showOne(const QString &mailbox, qint64 *id, int read = 1)
    {
        *id = add(mailbox,
                  QStringLiteral("From: Bob <bob@example.com>\r\nTo: ann@example.com\r\n"
                                 "Subject: Plans\r\nDate: Tue, 5 Mar 2024 14:05:09 +0100\r\n"),
                  QStringLiteral("one\r\n\r\nthree"), read);
        // Opens the mailbox's window through the navigator, as the user would.
        main().navigator().viewStandardMailbox(mailbox);
        TInBoxFrm *window = main().activeMailboxWindow();
        // The window can be null or empty. Row 0 is selected only when a message is listed, and
        // callers QVERIFY the returned pointer.
        if (window && window->messageCount() > 0)
            window->selectRow(0);
        return window;
    }

private slots:
    void init()
    {
        // A new temporary folder for each test, so the ini file and the store always start empty.
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Settings settings(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
        AccountRecord a;
        a.realName = QStringLiteral("Ann");
        a.email = QStringLiteral("ann@example.com");
        AccountList(settings).add(a);
        // The session gets the folder and the scripted dialogs, and a null session fails the test
        // at once.
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
    }
    void cleanup()
    {
        // Checked first, so a box a test announced but never saw fails that test. Teardown then
        // runs in reverse order of creation, because the session holds the dialogs and the folder.
        QVERIFY(m_dialogs->allUsed());
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    // Each row pairs a main action with the information text it must show when no message is
    // selected. Reply and Reply to all share one text.
    void noSelection_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("reply") << int(MainAction::Reply)
                               << u"Please select message to reply to first."_s;
        QTest::newRow("reply to all")
            << int(MainAction::ReplyAll) << u"Please select message to reply to first."_s;
        QTest::newRow("forward") << int(MainAction::Forward)
                                 << u"Please select message to forward first."_s;
        QTest::newRow("edit") << int(MainAction::Edit) << u"Please select message to edit first."_s;
    }
    // No mailbox is open and nothing is selected, so the command must stop at the information box
    // before any composer is run.
    void noSelection()
    {
        QFETCH(int, action);
        QFETCH(QString, text);
        int opened = 0;
        // The exec hook stands in for the modal exec of every composer the controller opens. It
        // counts openings and rejects, so a wrongly opened composer would show up as opened > 0.
        ComposeController::of(main())->setExecHook([&](QDialog &) {
            ++opened;
            return int(QDialog::Rejected);
        });
        m_dialogs->expectInformation(text);
        main().action(MainAction(action))->trigger();
        QCOMPARE(opened, 0);
    }

    // Mixes the tool bar Button actions with the menu actions, so both entry points are checked
    // for each refusal text.
    void refusals_data()
    {
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        const QString reply = QStringLiteral("The Draft, Queued and Sent folders are special "
                                             "folders which does not allow replying to messages.");
        const QString edit = QStringLiteral(
            "The In, Trash and Sent folders are special folders that cannot be edited.");
        QTest::newRow("reply in Draft") << u"Draft"_s << int(MainAction::ReplyButton) << reply;
        QTest::newRow("reply to all in Sent") << u"Sent"_s << int(MainAction::ReplyAll) << reply;
        QTest::newRow("edit in In") << u"In"_s << int(MainAction::EditButton) << edit;
        QTest::newRow("edit in Trash") << u"Trash"_s << int(MainAction::Edit) << edit;
        QTest::newRow("edit in Sent") << u"Sent"_s << int(MainAction::Edit) << edit;
    }
    // The message is shown and selected in a special folder, so the refusal comes from the folder
    // and not from a missing selection.
    void refusals()
    {
        QFETCH(QString, mailbox);
        QFETCH(int, action);
        QFETCH(QString, text);
        qint64 id = 0;
        QVERIFY(showOne(mailbox, &id));
        int opened = 0;
        ComposeController::of(main())->setExecHook([&](QDialog &) {
            ++opened;
            return int(QDialog::Rejected);
        });
        m_dialogs->expectInformation(text);
        main().action(MainAction(action))->trigger();
        QCOMPARE(opened, 0);
    }

    // Queued (OK) marks the message replied; Draft leaves the status.
    void replyMarksOnlyAfterOk_data()
    {
        // queue picks how the composer is closed: OK through queue(), or saveAsDraft(). status is
        // the READ value expected afterwards.
        QTest::addColumn<bool>("queue");
        QTest::addColumn<int>("status");
        QTest::newRow("queued") << true << 2;
        QTest::newRow("draft") << false << 1;
    }
    void replyMarksOnlyAfterOk()
    {
        QFETCH(bool, queue);
        QFETCH(int, status);
        qint64 id = 0;
        TInBoxFrm *window = showOne(QStringLiteral("In"), &id);
        QVERIFY(window);
        QStringList seen;
        // Records the caption, To, Subject, body and cursor position as the composer opened them,
        // then closes it. Returning frm.result() gives the controller the result that queue or
        // saveAsDraft set.
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            seen << frm.windowTitle() << frm.toField()->text() << frm.subjectField()->text()
                 << frm.bodyEditor()->toPlainText()
                 << QString::number(frm.bodyEditor()->textCursor().position());
            if (queue)
                frm.queue();
            else
                frm.saveAsDraft();
            return frm.result();
        });
        main().action(MainAction::ReplyButton)->trigger();
        // To is taken from From and the subject gets "Re: ". The body is an empty first line, an
        // attribution built from the Date header, then each original line, the empty one included,
        // prefixed with '>', with CRLF turned into \n. The cursor is at 0, above the quote.
        QCOMPARE(
            seen,
            (QStringList{u"Reply to message"_s, u"Bob <bob@example.com>"_s, u"Re: Plans"_s,
                         QStringLiteral("\nOn Tue, 5 Mar 2024 14:05:09 +0100 you wrote:\n>one\n>\n"
                                        ">three"),
                         u"0"_s}));
        // READ changes from 1 to 2 only when the reply was queued. A draft leaves it at 1.
        QCOMPARE(column(QStringLiteral("In"), id, QStringLiteral("READ")).toInt(), status);
        // The reply keeps the source row selected.
        QCOMPARE(window->selectedRow(), 0);
    }

    // Forward caption, then READ 3 after OK, with the selection kept.
    void forwardMarksForwarded()
    {
        qint64 id = 0;
        TInBoxFrm *window = showOne(QStringLiteral("In"), &id);
        QVERIFY(window);
        QString caption;
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            caption = frm.windowTitle();
            // An address is set before queue, which sends the forward down the OK path.
            frm.toField()->setText(QStringLiteral("cy@example.com"));
            frm.queue();
            return frm.result();
        });
        main().action(MainAction::Forward)->trigger();
        QCOMPARE(caption, QStringLiteral("Forward message"));
        QCOMPARE(column(QStringLiteral("In"), id, QStringLiteral("READ")).toInt(), 3);
        QCOMPARE(window->selectedRow(), 0);
    }

    // Forward from Sent with OK: the list is read again, the row selected
    // again and marked forwarded.
    void forwardFromSentRelists()
    {
        // The store gets a second Sent message after the window is listed, and the count of 1
        // shows the window does not see new rows by itself.
        qint64 id = 0;
        TInBoxFrm *window = showOne(QStringLiteral("Sent"), &id);
        QVERIFY(window);
        const qint64 other =
            add(QStringLiteral("Sent"), QStringLiteral("Subject: later\r\n"), QStringLiteral("x"));
        main().data().selectMailbox(QStringLiteral("Sent"));
        QCOMPARE(window->messageCount(), 1);
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            frm.toField()->setText(QStringLiteral("cy@example.com"));
            frm.queue();
            return frm.result();
        });
        main().action(MainAction::ForwardButton)->trigger();
        // After OK the window lists again, picking up the second message. Row 0 is selected again,
        // and only the forwarded message is marked 3 while the other stays 1.
        QCOMPARE(window->messageCount(), 2);
        QCOMPARE(window->selectedRow(), 0);
        QCOMPARE(column(QStringLiteral("Sent"), id, QStringLiteral("READ")).toInt(), 3);
        QCOMPARE(column(QStringLiteral("Sent"), other, QStringLiteral("READ")).toInt(), 1);
    }

    // Edit of a draft: the editor's tool bar, the save-back, and the
    // row shown anew.
    void editSavesBack()
    {
        qint64 id = 0;
        TInBoxFrm *window = showOne(QStringLiteral("Draft"), &id);
        QVERIFY(window);
        // The account question is answered yes, so the command goes on to open the editor.
        m_dialogs->expectQuestion(
            QStringLiteral("This email is adressed from someone that does not have an account "
                           "defined in this program! Are you sure you want to edit this "
                           "message?"),
            true);
        QStringList seen;
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            // Only the stored-message editor is handled. Any other dialog is rejected and leaves
            // seen empty, so the comparison below fails.
            auto *frm = qobject_cast<TEditMsgFrm *>(&dialog);
            if (!frm)
                return int(QDialog::Rejected);
            // The tool bar is found by object name. Its first action is the editor's save command,
            // and its text and tool tip are checked below.
            auto *bar = frm->findChild<QToolBar *>(QStringLiteral("composerToolBar"));
            // isVisible() printed as a number gives "0" when the queue and send-now actions are
            // hidden in this editor.
            seen << frm->windowTitle() << bar->actions().first()->text()
                 << bar->actions().first()->toolTip()
                 << QString::number(frm->action(QStringLiteral("queueButton"))->isVisible())
                 << QString::number(frm->action(QStringLiteral("fileSendNow"))->isVisible())
                 << frm->toField()->text() << frm->subjectField()->text();
            frm->subjectField()->setText(QStringLiteral("Changed"));
            // Triggering the tool bar's first action saves the edited fields back to the stored
            // row.
            bar->actions().first()->trigger();
            return frm->result();
        });
        main().action(MainAction::EditButton)->trigger();
        QCOMPARE(seen, (QStringList{u"Edit message"_s, u"Edit message"_s, u"Edit the message"_s,
                                    u"0"_s, u"0"_s, u"ann@example.com"_s, u"Plans"_s}));
        // Saving back keeps the READ status at 1.
        QCOMPARE(column(QStringLiteral("Draft"), id, QStringLiteral("READ")).toInt(), 1);
        QVERIFY(column(QStringLiteral("Draft"), id, QStringLiteral("Hdrs"))
                    .toString()
                    .contains(QStringLiteral("Subject: Changed")));
        // The window still lists one message with row 0 selected, and the model shows the new
        // subject, so the row was shown anew.
        QCOMPARE(window->messageCount(), 1);
        QCOMPARE(window->selectedRow(), 0);
        QCOMPARE(window->model()->index(0, MessageListModel::SubjectColumn).data().toString(),
                 QStringLiteral("Changed"));
    }

    void editCancelWritesNothing()
    {
        qint64 id = 0;
        // The queued message is stored with READ 0.
        QVERIFY(showOne(QStringLiteral("Queued"), &id, 0));
        m_dialogs->expectQuestion(
            QStringLiteral("This email is adressed from someone that does not have an account "
                           "defined in this program! Are you sure you want to edit this "
                           "message?"),
            true);
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            frm.subjectField()->setText(QStringLiteral("Changed"));
            frm.cancelMessage();
            return frm.result();
        });
        // The headers are read before the edit so that they can be compared exactly after the
        // cancel.
        const QString hdrs =
            column(QStringLiteral("Queued"), id, QStringLiteral("Hdrs")).toString();
        main().action(MainAction::Edit)->trigger();
        QCOMPARE(column(QStringLiteral("Queued"), id, QStringLiteral("Hdrs")).toString(), hdrs);
        QVERIFY(column(QStringLiteral("Queued"), id, QStringLiteral("Hdrs"))
                    .toString()
                    .contains(QStringLiteral("Subject: Plans")));
    }

    // A store that refuses the attachment list: the error box, the editor
    // stays open with its contents, and the stored row is unchanged.
    void editFailureKeepsTheEditorOpen()
    {
        // A draft message is edited, and the account question is again answered yes.
        qint64 id = 0;
        QVERIFY(showOne(QStringLiteral("Draft"), &id));
        m_dialogs->expectQuestion(
            QStringLiteral("This email is adressed from someone that does not have an account "
                           "defined in this program! Are you sure you want to edit this "
                           "message?"),
            true);
        const QString hdrs = column(QStringLiteral("Draft"), id, QStringLiteral("Hdrs")).toString();
        // The next single insert into the Attachm table fails, and the error box must show the
        // store's message under the application title.
        StoreFaults::failNextInserts(main().data().database(), QStringLiteral("Attachm"), 1);
        m_dialogs->expectError(QStringLiteral("simulated I/O error (write failure)"),
                               applicationTitle());
        QStringList seen;
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto *frm = qobject_cast<TEditMsgFrm *>(&dialog);
            if (!frm)
                return int(QDialog::Rejected);
            // The editor's fields are copied, and a new subject and one attachment are filled in,
            // so the save has to write to Attachm and hits the fault.
            TNewMessageFrm::Fields f = frm->fields();
            f.subject = QStringLiteral("Changed");
            f.attachments = {QStringLiteral("a.pdf")};
            frm->fill(f);
            // The result is set to -1 before the save, so a result still at -1 afterwards shows
            // the failed save did not close the editor.
            frm->setResult(-1);
            frm->action(QStringLiteral("editMessageButton"))->trigger();
            // Result -1, the changed subject and one attachment: the editor stays open with what
            // the user entered.
            seen << QString::number(frm->result()) << frm->subjectField()->text()
                 << QString::number(frm->attachments().size());
            // Closes the editor, since the save left it open.
            frm->cancelMessage();
            return frm->result();
        });
        main().action(MainAction::Edit)->trigger();
        QCOMPARE(seen, (QStringList{u"-1"_s, u"Changed"_s, u"1"_s}));
        // The headers and HasAttc are as before the edit, so the failed save left no partial
        // change in the row.
        QCOMPARE(column(QStringLiteral("Draft"), id, QStringLiteral("Hdrs")).toString(), hdrs);
        QCOMPARE(column(QStringLiteral("Draft"), id, QStringLiteral("HasAttc")).toBool(), false);
    }

    // A search results window: its row is the source, the reply changes only
    // the row's status text, and Edit asks no account question.
    TSearchResFrmBx *resultsWith(const QString &mailbox, qint64 *id)
    {
        *id = add(mailbox,
                  QStringLiteral("From: Bob <bob@example.com>\r\nTo: ann@example.com\r\n"
                                 "Subject: Plans\r\nDate: today\r\n"),
                  QStringLiteral("text"));
        // The results window is built on the main form's data, settings and dialogs. Its one hit
        // repeats the stored row, with status 1 and attach "no".
        auto *w = new TSearchResFrmBx(main().data(), main().settings(), main().dialogs());
        SearchHit hit;
        hit.mailbox = mailbox;
        hit.id = *id;
        hit.status = 1;
        hit.from = QStringLiteral("Bob <bob@example.com>");
        hit.to = QStringLiteral("ann@example.com");
        hit.subject = QStringLiteral("Plans");
        hit.sentAt = QStringLiteral("today");
        hit.attach = QStringLiteral("no");
        w->addHit(hit);
        // Adding it as a child window makes it the active child, which replyFromResults checks.
        main().addChildWindow(w);
        // As the search command wires the windows it opens.
        TMainForm *form = &main();
        // Connected before selectRow, so the selection's messageButtonsChanged signal reaches the
        // main form and sets its message buttons.
        connect(w, &TSearchResFrmBx::messageButtonsChanged, form,
                [form](bool enabled) { form->setMessageButtonsEnabled(enabled); });
        w->selectRow(0);
        return w;
    }

    void replyFromResults()
    {
        qint64 id = 0;
        TSearchResFrmBx *w = resultsWith(QStringLiteral("In"), &id);
        QCOMPARE(main().activeChild(), w);
        QString to;
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            to = frm.toField()->text();
            frm.queue();
            return frm.result();
        });
        main().action(MainAction::Reply)->trigger();
        QCOMPARE(to, QStringLiteral("Bob <bob@example.com>"));
        // After OK only the Status cell of the results row reads "Replied". The READ column in the
        // store stays 1, unlike a reply from a mailbox window.
        QCOMPARE(w->cell(0, TSearchResFrmBx::StatusColumn), QStringLiteral("Replied"));
        QCOMPARE(column(QStringLiteral("In"), id, QStringLiteral("READ")).toInt(), 1);
    }

    void editFromResults()
    {
        qint64 id = 0;
        TSearchResFrmBx *w = resultsWith(QStringLiteral("Draft"), &id);
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto *frm = qobject_cast<TEditMsgFrm *>(&dialog);
            if (!frm)
                return int(QDialog::Rejected);
            frm->subjectField()->setText(QStringLiteral("Changed"));
            // saveBack is called directly instead of through the tool bar action.
            frm->saveBack();
            return frm->result();
        });
        main().action(MainAction::Edit)->trigger(); // no question: the sender has no account
        // The results row is refreshed from the saved message: the new subject, From set to the
        // account's name and address, attach still "no", and a size ending in " b".
        QCOMPARE(w->cell(0, TSearchResFrmBx::SubjectColumn), QStringLiteral("Changed"));
        QCOMPARE(w->cell(0, TSearchResFrmBx::FromColumn), QStringLiteral("Ann <ann@example.com>"));
        QCOMPARE(w->cell(0, TSearchResFrmBx::AttachColumn), QStringLiteral("no"));
        QVERIFY(w->cell(0, TSearchResFrmBx::SizeColumn).endsWith(QStringLiteral(" b")));
        QVERIFY(column(QStringLiteral("Draft"), id, QStringLiteral("Hdrs"))
                    .toString()
                    .contains(QStringLiteral("Subject: Changed")));
    }
};

QTEST_MAIN(TstReplyCommands)
#include "tst_replycommands.moc"
