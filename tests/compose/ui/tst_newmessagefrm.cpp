// The composer window: its controls and texts, Draft and Queue in both
// modes, the header toggle, attachments and the seams to later features.
#include "../../retrieval/StoreFaults.h"

#include "MessageStoreFixture.h"
#include "ScriptedDialogs.h"

#include "common/Error.h"
#include "compose/OutgoingMessageSaver.h"
#include "compose/ui/ComposerEditor.h"
#include "compose/ui/TAttachmentFrm.h"
#include "compose/ui/TNewMessageFrm.h"
#include "protocols/LineConnection.h"
#include "settings/AccountList.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace bf;

// An SMTP server that takes everything, and runs `whileWaiting`
// (as the window's events would) before its first reply.
struct AcceptingSmtp : LineConnection {
    // Called once, at the first readLine. std::exchange clears it before the call, so a readLine
    // reached from inside the callback does not run it again.
    std::function<void()> whileWaiting;
    // Replies queued by write, one per command, read in order. open seeds the server greeting.
    QList<QByteArray> replies;
    // Bytes written so far that do not yet end in CRLF. A command split over several writes is
    // handled once its line is complete.
    QByteArray pending;
    // True between DATA and the lone "." line. Lines in between are message content and are
    // neither recorded nor answered.
    bool inData = false;
    bool open_ = false;
    // Counts open calls, which is how tests tell a fresh connection from a reused one.
    int opens = 0;
    QList<QByteArray> commands;
    void open(const QString &, quint16, bool) override
    {
        open_ = true;
        ++opens;
        replies = {"220 smtp.example.com ESMTP"};
    }
    QByteArray readLine() override
    {
        if (whileWaiting)
            std::exchange(whileWaiting, {})();
        // Throws when the client reads more replies than it has sent commands, for example a
        // second read after the greeting without any write.
        if (replies.isEmpty())
            throw Error(QStringLiteral("nothing to read"));
        return replies.takeFirst();
    }
    QByteArray readBytes(qint64) override { return {}; }
    // Each complete line queues one reply: DATA gets 354, the "." that ends the data gets "250
    // queued", any other command gets "250 Ok". Writing "EHLO x\r\nRSET\r\n" therefore queues two
    // "250 Ok" replies.
    void write(const QByteArray &bytes) override
    {
        pending += bytes;
        qsizetype end;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 2);
            if (inData) {
                if (line == ".") {
                    inData = false;
                    replies << "250 queued";
                }
                continue;
            }
            commands << line.left(4);
            if (line == "DATA") {
                inData = true;
                replies << "354 go ahead";
            } else {
                replies << "250 Ok";
            }
        }
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
};

// Works on a fresh message store and dialog script for each test. Hooks, exec and the connection
// factory start empty in each test, and a test fills them in before calling composer().
class TstNewMessageFrm : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageStoreFixture> m_store;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Copied into each composer's environment when it is built, so a change made after composer()
    // does not reach that window.
    ComposerHooks m_hooks;
    ExecHook m_exec;

    void addAccount(const QString &realName, const QString &email)
    {
        AccountRecord a;
        a.realName = realName;
        a.email = email;
        AccountList(m_store->settings()).add(a);
    }

    // Empty unless a test installs an AcceptingSmtp. The send tests below set it.
    std::function<std::unique_ptr<LineConnection>()> m_makeConnection;

    // The window is returned unshown. Tests that check visibility or closing call show themselves.
    std::unique_ptr<TNewMessageFrm>
    composer(TNewMessageFrm::Mode mode = TNewMessageFrm::Mode::OneShot)
    {
        ComposerEnvironment env;
        env.makeConnection = m_makeConnection;
        env.data = &m_store->data();
        env.settings = &m_store->settings();
        env.dialogs = m_dialogs.get();
        env.hooks = m_hooks;
        env.exec = m_exec;
        auto frm = std::make_unique<TNewMessageFrm>(env);
        frm->setMode(mode);
        return frm;
    }

    // Fills To, Subject and Body. From keeps the default index 0, so these three are enough for a
    // save or send to pass the required-field check.
    static void fillRequired(TNewMessageFrm &frm, const QString &subject = QStringLiteral("Plans"))
    {
        frm.toField()->setText(QStringLiteral("bob@example.com"));
        frm.subjectField()->setText(subject);
        frm.bodyEditor()->setPlainText(QStringLiteral("Hello"));
    }

    // Writes the bytes into the store fixture's folder and returns the full path, which is what
    // the attach and open-file dialogs are scripted to return.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_store->folder()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private slots:
    void init()
    {
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_hooks = {};
        m_exec = {};
        m_makeConnection = {};
        addAccount(QStringLiteral("Ann Example"), QStringLiteral("ann@example.com"));
        // A real name of blanks only: the From list shows the bare address for this account.
        addAccount(QStringLiteral("   "), QStringLiteral("second@example.com"));
    }
    void cleanup()
    {
        m_dialogs.reset();
        m_store.reset();
    }

    void controlsAsOpened()
    {
        auto frm = composer();
        QCOMPARE(frm->windowTitle(), QStringLiteral("Compose new message"));
        QCOMPARE(frm->fromList()->count(), 2);
        QCOMPARE(frm->fromList()->itemText(0), QStringLiteral("Ann Example <ann@example.com>"));
        QCOMPARE(frm->fromList()->itemText(1), QStringLiteral("second@example.com"));
        QCOMPARE(frm->fromList()->currentIndex(), 0);
        QVERIFY(!frm->fromList()->isEditable());
        QVERIFY(!frm->headersShown());
        QCOMPARE(frm->attachmentCountLabel()->text(), QStringLiteral("0"));
        QVERIFY(!frm->editAttachmentsButton()->isEnabled());
        // The caret panel shows line:column, starting at " 1:1" for an empty editor.
        QCOMPARE(frm->caretPanel()->text(), QStringLiteral(" 1:1"));
        QCOMPARE(frm->modePanel()->text(), QStringLiteral("Insertion"));
        QCOMPARE(frm->accountsButton()->toolTip(), QStringLiteral("Edit accont"));
        QCOMPARE(frm->addressBookButton(frm->toField())->toolTip(),
                 QStringLiteral("Insert from addressbook"));

        // Each toolbar action is listed as "text|tooltip" in toolbar order.
        QStringList toolBar;
        for (QAction *a : frm->findChild<QToolBar *>()->actions())
            toolBar << a->text() + QLatin1Char('|') + a->toolTip();
        QCOMPARE(toolBar,
                 (QStringList{QStringLiteral("Queue|Transfer message to queue (send later)"),
                              QStringLiteral("Send now|Send immidiatly"),
                              QStringLiteral("Draft|Save message to draft folder"),
                              QStringLiteral("Attach|Include attachment"),
                              QStringLiteral("Text from file|Paste text to body from file"),
                              QStringLiteral("Select all|Select all"), QStringLiteral("Cut|Cut"),
                              QStringLiteral("Copy|Copy"), QStringLiteral("Paste|Paste"),
                              QStringLiteral("Undo|Undo"), QStringLiteral("Redo|Redo"),
                              QStringLiteral("Print|Print message"),
                              QStringLiteral("Cancel msg|Cancel message")}));
        QStringList menus;
        for (QAction *m : frm->findChild<QMenuBar *>()->actions()) {
            QStringList items;
            // Each menu item is listed with its shortcut after a space, if it has one. The result
            // is compared one menu per line.
            for (QAction *a : m->menu()->actions())
                items << a->text() + (a->shortcut().isEmpty()
                                          ? QString()
                                          : QLatin1Char(' ') + a->shortcut().toString());
            menus << m->text() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
        }
        QCOMPARE(menus,
                 (QStringList{QStringLiteral("File: Save as draft, Transfer to queue, Send now, "
                                             "Insert text to body from file, Attach file, Print, "
                                             "Print setup.., Print preview, Cancel message"),
                              QStringLiteral("Edit: Undo Ctrl+Z, Redo Ctrl+Shift+Z, Cut Ctrl+X, "
                                             "Copy Ctrl+C, Paste Ctrl+V, Select all Ctrl+A, "
                                             "Spell check.. Ctrl+W")}));
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Draft") << QStringLiteral("draftButton");
        QTest::newRow("Queue") << QStringLiteral("queueButton");
        QTest::newRow("Send now") << QStringLiteral("sendNowButton");
    }
    // The subject is blanks only and counts as not filled in. Each of the three actions must show
    // the same box, store nothing in any of the three tables and keep To as typed.
    void requiredFields()
    {
        QFETCH(QString, action);
        auto frm = composer();
        frm->toField()->setText(QStringLiteral("bob@example.com"));
        frm->subjectField()->setText(QStringLiteral("   "));
        m_dialogs->expectInformation(
            QStringLiteral("The From, To and Subject fields has to be filled in!"));
        frm->action(action)->trigger();
        QCOMPARE(m_store->count(QStringLiteral("DraftMBX")) +
                     m_store->count(QStringLiteral("QueuedMBX")) +
                     m_store->count(QStringLiteral("SentMBX")),
                 0);
        QCOMPARE(frm->toField()->text(), QStringLiteral("bob@example.com"));
    }

    // New-message mode: two messages queued one after the other, the
    // fields emptied in between, the window open all along.
    void twoQueuedInNewMessageMode()
    {
        auto frm = composer(TNewMessageFrm::Mode::NewMessage);
        frm->show();
        for (int i = 1; i <= 2; ++i) {
            fillRequired(*frm, QStringLiteral("Message %1").arg(i));
            // From is set to index 1 before each queueing. The check below shows the choice
            // survives the clearing of the other fields.
            frm->fromList()->setCurrentIndex(1);
            m_dialogs->expectMessage(
                QStringLiteral(
                    "Message saved to queued folder. You can now enter another message."),
                QStringLiteral("information"), Dialogs::Icon::Information, Dialogs::Ok,
                Dialogs::Ok);
            frm->action(QStringLiteral("fileTransferToQueue"))->trigger();
            QVERIFY(frm->isVisible());
            QCOMPARE(frm->subjectField()->text(), QString());
            QCOMPARE(frm->toField()->text(), QString());
            QCOMPARE(frm->bodyEditor()->toPlainText(), QString());
            QCOMPARE(frm->fromList()->currentIndex(), 1);
            QCOMPARE(m_store->count(QStringLiteral("QueuedMBX")), i);
        }
        // Queued row 2 holds the second message. Its headers begin with From, the bare address of
        // the blank-named account, and then Subject.
        QVERIFY(
            m_store->column(QStringLiteral("Queued"), 2, QStringLiteral("Hdrs"))
                .toString()
                .startsWith(QStringLiteral("From: second@example.com\r\nSubject: Message 2\r\n")));
        m_dialogs->expectMessage(
            QStringLiteral("Message saved to draft folder. You can now enter another message."),
            QStringLiteral("information"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        fillRequired(*frm);
        // saveAsDraft is called directly instead of through an action. It follows the same
        // new-message rule and keeps the window open.
        frm->saveAsDraft();
        QCOMPARE(m_store->count(QStringLiteral("DraftMBX")), 1);
    }

    // One-shot mode closes after a save: Draft with Cancel (a reply saved as
    // a draft is no reply yet), Queue with OK.
    void oneShotResults_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Draft") << QStringLiteral("draftButton") << int(QDialog::Rejected);
        QTest::newRow("Queue") << QStringLiteral("queueButton") << int(QDialog::Accepted);
        QTest::newRow("Cancel msg") << QStringLiteral("cancelButton") << int(QDialog::Rejected);
    }
    void oneShotResults()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        auto frm = composer();
        frm->show();
        fillRequired(*frm);
        // -1 matches no dialog code, so the result read afterwards is whatever the action set.
        frm->setResult(-1);
        frm->action(action)->trigger();
        QVERIFY(!frm->isVisible());
        QCOMPARE(frm->result(), result);
    }

    // A store that refuses the write twice: the box, and every field kept.
    void writeFailureKeepsTheFields()
    {
        auto frm = composer(TNewMessageFrm::Mode::NewMessage);
        fillRequired(*frm);
        // The next two inserts into DraftMBX fail. Only one failure box is scripted, and the next
        // save succeeds, so one save used up both failures before reporting.
        StoreFaults::failNextInserts(m_store->data().database(), QStringLiteral("DraftMBX"), 2);
        m_dialogs->expectMessage(OutgoingMessageSaver::draftFailureText(),
                                 QStringLiteral("Write failed"), Dialogs::Icon::Information,
                                 Dialogs::Ok, Dialogs::Ok);
        frm->saveAsDraft();
        QCOMPARE(frm->subjectField()->text(), QStringLiteral("Plans"));
        QCOMPARE(frm->bodyEditor()->toPlainText(), QStringLiteral("Hello"));
        QCOMPARE(m_store->count(QStringLiteral("DraftMBX")), 0);
        // The next try goes through.
        m_dialogs->expectMessage(
            QStringLiteral("Message saved to draft folder. You can now enter another message."),
            QStringLiteral("information"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        frm->saveAsDraft();
        QCOMPARE(m_store->count(QStringLiteral("DraftMBX")), 1);
    }

    void lessHeaders_data()
    {
        QTest::addColumn<QString>("cc");
        // -1 means no question is expected. 0 answers No and 1 answers Yes.
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<bool>("hidden");
        QTest::newRow("empty: no question") << QString() << -1 << true;
        QTest::newRow("blanks, No") << QStringLiteral("  ") << 0 << false;
        QTest::newRow("blanks, Yes") << QStringLiteral("  ") << 1 << true;
    }
    void lessHeaders()
    {
        QFETCH(QString, cc);
        QFETCH(int, answer);
        QFETCH(bool, hidden);
        auto frm = composer();
        frm->show();
        frm->moreHeadersButton()->click();
        QVERIFY(frm->headersShown());
        QVERIFY(frm->moreHeadersButton()->isHidden());
        QVERIFY(!frm->lessHeadersButton()->isHidden());
        frm->ccField()->setText(cc);
        // An empty Cc hides the headers without asking. A Cc of blanks still counts as entered and
        // triggers the question.
        if (answer >= 0)
            m_dialogs->expectQuestion(QStringLiteral("Are you sure you want to hide the cc and bcc "
                                                     "headers? Doing so will remove the values "
                                                     "entered there."),
                                      answer == 1);
        // With No, the headers stay shown and Cc keeps its blanks. With Yes, they are hidden, Cc
        // is cleared and the More button comes back.
        frm->lessHeadersButton()->click();
        QCOMPARE(frm->headersShown(), !hidden);
        QCOMPARE(frm->ccField()->text(), hidden ? QString() : cc);
        QCOMPARE(frm->moreHeadersButton()->isHidden(), !hidden);
    }

    // The same file attached twice is two entries; the attachment dialog
    // with every row deleted leaves none, and the message is saved without.
    void attachments()
    {
        auto frm = composer(TNewMessageFrm::Mode::NewMessage);
        fillRequired(*frm);
        const QString file = writeFile(QStringLiteral("a.pdf"), "pdf");
        // The same file is picked twice. Each pick is confirmed with its own box and adds its own
        // entry, so the list holds the path twice and the count label reads 2.
        for (int i = 0; i < 2; ++i) {
            m_dialogs->expectOpenFile(QStringLiteral("Open"), file);
            m_dialogs->expectInformation(QStringLiteral("Attachment added."));
            frm->action(QStringLiteral("attachButton"))->trigger();
        }
        QCOMPARE(frm->attachments(), (QStringList{file, file}));
        QCOMPARE(frm->attachmentCountLabel()->text(), QStringLiteral("2"));
        QVERIFY(frm->editAttachmentsButton()->isEnabled());

        int shown = 0;
        // The hook replaces running the attachment dialog. It deletes every row and accepts. It is
        // set before the next composer() because the environment copies m_exec when the window is
        // built.
        m_exec = [&](QDialog &dialog) {
            auto &list = static_cast<TAttachmentFrm &>(dialog);
            ++shown;
            list.list()->selectAll();
            list.deleteSelected();
            return int(QDialog::Accepted);
        };
        frm = composer(TNewMessageFrm::Mode::NewMessage);
        fillRequired(*frm);
        // The attachments are filled in as a full path and a bare stored name. Both count and
        // enable the edit button before the dialog runs.
        frm->fill({0,
                   QStringLiteral("bob@example.com"),
                   QString(),
                   QString(),
                   QStringLiteral("Fwd"),
                   QStringLiteral("body"),
                   {file, QStringLiteral("stored.txt")}});
        QVERIFY(frm->editAttachmentsButton()->isEnabled());
        QCOMPARE(frm->attachmentCountLabel()->text(), QStringLiteral("2"));
        frm->editAttachmentsButton()->click();
        QCOMPARE(shown, 1);
        QCOMPARE(frm->attachmentCountLabel()->text(), QStringLiteral("0"));
        // Emptying the list sets the count to 0 but leaves the edit button enabled. It becomes
        // disabled only after the save, which stores HasAttc 0 and no attachment rows.
        QVERIFY(frm->editAttachmentsButton()->isEnabled());
        m_dialogs->expectMessage(
            QStringLiteral("Message saved to draft folder. You can now enter another message."),
            QStringLiteral("information"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        frm->saveAsDraft();
        QCOMPARE(m_store->column(QStringLiteral("Draft"), 1, QStringLiteral("HasAttc")).toInt(), 0);
        QCOMPARE(m_store->attachmentRows(), QStringList());
        QVERIFY(!frm->editAttachmentsButton()->isEnabled());
    }

    void attachmentDialog()
    {
        const QString file = writeFile(QStringLiteral("b.txt"), "b");
        TAttachmentFrm dialog({QStringLiteral("one"), QStringLiteral("two")}, *m_dialogs);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add / edit attachments list"));
        // The first column is 365 wide with two rows and 349 with five, and back to 365 after a
        // delete leaves four.
        QCOMPARE(dialog.list()->columnWidth(0), 365);
        QCOMPARE(dialog.list()->topLevelItem(1)->toolTip(0), QStringLiteral("two"));
        m_dialogs->expectOpenFile(QStringLiteral("Open"), file);
        dialog.browseButton()->click();
        QCOMPARE(dialog.pathField()->text(), file);
        // Each successful Add clears the path field. Three adds of the same file give five rows in
        // all.
        for (int i = 0; i < 3; ++i) {
            dialog.pathField()->setText(file);
            dialog.addButton()->click();
            QCOMPARE(dialog.pathField()->text(), QString());
        }
        QCOMPARE(dialog.rows().size(), 5);
        QCOMPARE(dialog.list()->columnWidth(0), 349);
        dialog.pathField()->setText(QStringLiteral("/no/such/file"));
        m_dialogs->expectInformation(
            QStringLiteral("The filename that you want to insert does not exist!"));
        // A path that does not exist shows the box, is cleared from the field and adds no row.
        dialog.addButton()->click();
        QCOMPARE(dialog.pathField()->text(), QString());
        QCOMPARE(dialog.rows().size(), 5);
        dialog.list()->topLevelItem(0)->setSelected(true);
        dialog.deleteButton()->click();
        // Deleting the selected first row leaves "two" followed by the three copies of the file.
        QCOMPARE(dialog.rows(), (QStringList{QStringLiteral("two"), file, file, file}));
        QCOMPARE(dialog.list()->columnWidth(0), 365);
    }

    // "Text from file": the lines at the caret in place of the selection,
    // undone in one step.
    void textFromFile()
    {
        auto frm = composer();
        // The file has CRLF line ends and ends with byte 0xE4. The expected "ä" shows the file is
        // read as Latin-1, and the CRLFs become editor line breaks.
        const QString file = writeFile(QStringLiteral("t.txt"), "first\r\nzweite Zeile \xe4\r\n");
        ComposerEditor *editor = frm->bodyEditor();
        editor->setPlainText(QStringLiteral("AB"));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(2, QTextCursor::KeepAnchor); // "B" selected
        editor->setTextCursor(cursor);
        m_dialogs->expectOpenFile(QStringLiteral("Open"), file);
        frm->action(QStringLiteral("textFromFileButton"))->trigger();
        // The text replaces the selected "B" at the caret. One undo restores "AB", so the
        // insertion is a single undo step.
        QCOMPARE(editor->toPlainText(), QStringLiteral("Afirst\nzweite Zeile ä\n"));
        editor->undo();
        QCOMPARE(editor->toPlainText(), QStringLiteral("AB"));
    }

    void notAvailableYet_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("Print") << QStringLiteral("printButton")
                               << QStringLiteral("Printing is not available yet.");
        QTest::newRow("Print preview") << QStringLiteral("filePrintPreview")
                                       << QStringLiteral("Print preview is not available yet.");
        QTest::newRow("Print setup") << QStringLiteral("filePrintSetup")
                                     << QStringLiteral("Print setup is not available yet.");
        QTest::newRow("Spell check") << QStringLiteral("editSpellCheck")
                                     << QStringLiteral("Spell checking is not available yet.");
    }
    void notAvailableYet()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        auto frm = composer();
        m_dialogs->expectInformation(text);
        // Each of these actions only shows its information box. The scripted expectation fails the
        // test if another box appears.
        frm->action(action)->trigger();
    }

    // The spell checker works on the body editor and the caret comes back.
    void spellCheckHook()
    {
        m_hooks.spellCheck = [](TNewMessageFrm &frm) {
            QPlainTextEdit *editor = frm.bodyEditor();
            editor->setPlainText(
                editor->toPlainText().replace(QStringLiteral("teh"), QStringLiteral("the")));
            editor->moveCursor(QTextCursor::End);
        };
        auto frm = composer();
        frm->bodyEditor()->setPlainText(QStringLiteral("teh first\nline two"));
        frm->bodyEditor()->setCaret(2, 3);
        frm->action(QStringLiteral("editSpellCheck"))->trigger();
        QCOMPARE(frm->bodyEditor()->toPlainText(), QStringLiteral("the first\nline two"));
        QCOMPARE(frm->bodyEditor()->caretLine(), 2);
        QCOMPARE(frm->bodyEditor()->caretColumn(), 3);
    }

    void addressBookHook_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("after");
        // The hook receives the pieces of the field that contain "@", trimmed, and its rows are
        // written back joined by commas without spaces. A field with no "@" passes an empty list,
        // and "Bob" is dropped from the pieces.
        QTest::newRow("one address")
            << QStringLiteral("  bob@x.org ") << QStringList{QStringLiteral("bob@x.org")}
            << QStringList{QStringLiteral("bob@x.org"), QStringLiteral("cy@x.org")}
            << QStringLiteral("bob@x.org,cy@x.org");
        QTest::newRow("no @") << QStringLiteral("Bob") << QStringList() << QStringList()
                              << QString();
        QTest::newRow("pieces") << QStringLiteral("a@x.org, Bob ,b@x.org")
                                << QStringList{QStringLiteral("a@x.org"), QStringLiteral("b@x.org")}
                                << QStringList{QStringLiteral("b@x.org")}
                                << QStringLiteral("b@x.org");
    }
    void addressBookHook()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, start);
        QFETCH(QStringList, rows);
        QFETCH(QString, after);
        QStringList given;
        m_hooks.addressBook = [&](TNewMessageFrm &, const QStringList &current) {
            given = current;
            return std::optional<QStringList>(rows);
        };
        auto frm = composer();
        frm->moreHeadersButton()->click();
        frm->bccField()->setText(field);
        frm->addressBookButton(frm->bccField())->click();
        QCOMPARE(given, start);
        QCOMPARE(frm->bccField()->text(), after);
    }

    void addressBookNotAvailable()
    {
        auto frm = composer();
        frm->toField()->setText(QStringLiteral("bob@x.org"));
        // Without an addressBook hook, the button only shows the box and leaves the field
        // unchanged.
        m_dialogs->expectInformation(QStringLiteral("The address book is not available yet."));
        frm->addressBookButton(frm->toField())->click();
        QCOMPARE(frm->toField()->text(), QStringLiteral("bob@x.org"));
    }

    // The ".." beside From: after OK the From list is built anew.
    void editAccounts()
    {
        // Returning true stands for OK in the accounts dialog. The hook adds a third account and
        // turns WordWrapLines off before the composer reacts.
        m_hooks.editAccounts = [this](TNewMessageFrm &) {
            AccountRecord a;
            a.email = QStringLiteral("third@example.com");
            AccountList(m_store->settings()).add(a);
            m_store->settings().writeBool(QStringLiteral("ApplicationOpt"),
                                          QStringLiteral("WordWrapLines"), false);
            return true;
        };
        auto frm = composer();
        frm->show();
        frm->fromList()->setCurrentIndex(1);
        QVERIFY(frm->statusBar()->isVisible());
        frm->accountsButton()->click();
        // After OK, the From list is rebuilt with three entries and the selection goes back to 0
        // instead of keeping index 1. The status bar, gutter and wrap mode are reapplied from
        // settings as well.
        QCOMPARE(frm->fromList()->count(), 3);
        QCOMPARE(frm->fromList()->currentIndex(), 0);
        QVERIFY(!frm->statusBar()->isVisible());
        QVERIFY(!frm->bodyEditor()->gutter()->isVisible());
        QCOMPARE(frm->bodyEditor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    // The status bar follows the caret and the Insert key.
    void statusBar()
    {
        auto frm = composer();
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
        ComposerEditor *editor = frm->bodyEditor();
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        QCOMPARE(frm->caretPanel()->text(), QStringLiteral(" 2:4"));
        QTest::keyClick(editor, Qt::Key_Insert);
        QCOMPARE(frm->modePanel()->text(), QStringLiteral("Overwrite"));
        QVERIFY(editor->overwriteMode());
        // Shift+Insert does not toggle the mode; the panel stays at Overwrite until a plain Insert
        // turns it back.
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(frm->modePanel()->text(), QStringLiteral("Overwrite"));
        QTest::keyClick(editor, Qt::Key_Insert);
        QCOMPARE(frm->modePanel()->text(), QStringLiteral("Insertion"));
    }

    // Closing the window while the message goes out (the close box, "Cancel
    // msg") waits for the send: the message is sent and filed, the fields
    // cannot change meanwhile, and then the window closes.
    void closeWhileSending()
    {
        AccountList accounts(m_store->settings());
        // Account 1 gets an outgoing server and a stored password, so sending asks no password
        // question. It is then selected by default, because the From index stays at 0.
        AccountRecord a = accounts.read(1);
        a.outgoingServer = QStringLiteral("smtp.example.com");
        a.password = QStringLiteral("pw");
        accounts.write(1, a);

        auto *connection = new AcceptingSmtp;
        // The factory hands out the same AcceptingSmtp each time, so the test keeps a raw pointer
        // to read its commands and open count afterwards.
        m_makeConnection = [connection] { return std::unique_ptr<LineConnection>(connection); };
        auto frm = composer(TNewMessageFrm::Mode::NewMessage);
        frm->show();
        fillRequired(*frm);
        bool readOnlyMeanwhile = false;
        bool stillOpen = false;
        // This runs while the client waits for the greeting, with the send underway. It records
        // whether the fields and the Draft action are locked, then tries both ways of closing and
        // checks the window is still shown.
        connection->whileWaiting = [&] {
            readOnlyMeanwhile = frm->toField()->isReadOnly() && frm->bodyEditor()->isReadOnly() &&
                                !frm->action(QStringLiteral("draftButton"))->isEnabled();
            frm->close();
            frm->cancelMessage();
            stillOpen = frm->isVisible();
        };
        m_dialogs->expectMessage(QStringLiteral("Sending of message completed successfully! You "
                                                "can now enter another message."),
                                 QStringLiteral("Information"), Dialogs::Icon::Information,
                                 Dialogs::Ok, Dialogs::Ok);
        frm->setResult(-1);
        frm->sendNow();
        QVERIFY(readOnlyMeanwhile);
        QVERIFY(stillOpen);
        // The whole dialogue ran despite the close requests: EHLO, RSET, MAIL, RCPT, DATA and
        // QUIT, with the message filed once in Sent. After that the window closes with Rejected
        // and the fields are editable again.
        QCOMPARE(connection->commands,
                 (QList<QByteArray>{"EHLO", "RSET", "MAIL", "RCPT", "DATA", "QUIT"}));
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 1);
        QVERIFY(!frm->isVisible());
        QCOMPARE(frm->result(), int(QDialog::Rejected));
        QVERIFY(!frm->toField()->isReadOnly());
    }

    // Every Send now starts afresh: the connection of the last message is
    // closed and a new one greets and logs in again.
    void secondSendReconnects()
    {
        AccountList accounts(m_store->settings());
        AccountRecord a = accounts.read(1);
        a.outgoingServer = QStringLiteral("smtp.example.com");
        a.password = QStringLiteral("pw");
        accounts.write(1, a);
        auto *connection = new AcceptingSmtp;
        m_makeConnection = [connection] { return std::unique_ptr<LineConnection>(connection); };
        auto frm = composer(TNewMessageFrm::Mode::NewMessage);
        for (int i = 0; i < 2; ++i) {
            fillRequired(*frm);
            m_dialogs->expectInformation(QStringLiteral(
                "Sending of message completed successfully! You can now enter another message."));
            frm->sendNow();
        }
        // Two sends open the connection twice. QUIT follows only the first DATA, so the earlier
        // connection is closed when the next send starts, and the second stays open at the end.
        QCOMPARE(connection->opens, 2);
        QCOMPARE(connection->commands,
                 (QList<QByteArray>{"EHLO", "RSET", "MAIL", "RCPT", "DATA", "QUIT", "EHLO", "RSET",
                                    "MAIL", "RCPT", "DATA"}));
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 2);
    }

    // An account without a stored password asks for it; Cancel sends
    // nothing, opens no connection and leaves the message as it was.
    void cancelledPassword()
    {
        auto *connection = new AcceptingSmtp;
        m_makeConnection = [connection] { return std::unique_ptr<LineConnection>(connection); };
        auto frm = composer(TNewMessageFrm::Mode::OneShot);
        frm->show();
        fillRequired(*frm);
        // Account 0 from init has no password, so the composer asks. nullopt stands for Cancel in
        // the password box.
        m_dialogs->expectEnterPassword(QStringLiteral("Please enter the account password."),
                                       std::nullopt);
        frm->action(QStringLiteral("fileSendNow"))->trigger();
        // No connection was opened, and the window, subject and Send now action are all as before
        // the attempt.
        QCOMPARE(connection->opens, 0);
        QVERIFY(frm->isVisible());
        QCOMPARE(frm->subjectField()->text(), QStringLiteral("Plans"));
        QVERIFY(frm->action(QStringLiteral("sendNowButton"))->isEnabled());
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 0);
    }

    // Auto indent and tabs typed as blanks.
    void editorTyping()
    {
        ComposerEditor editor;
        editor.show();
        // After Return, the new line starts with the two leading blanks of "  > quoted" but not
        // the "> ".
        QTest::keyClicks(&editor, QStringLiteral("  > quoted"));
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, QStringLiteral("x"));
        // The Tab is typed as blanks: five here, after "  x", so "y" lands in the ninth column,
        // and lines() returns both lines without line ends.
        QTest::keyClick(&editor, Qt::Key_Tab);
        QTest::keyClicks(&editor, QStringLiteral("y"));
        QCOMPARE(editor.toPlainText(), QStringLiteral("  > quoted\n  x     y"));
        QCOMPARE(editor.lines(),
                 (QStringList{QStringLiteral("  > quoted"), QStringLiteral("  x     y")}));
    }
};

QTEST_MAIN(TstNewMessageFrm)
#include "tst_newmessagefrm.moc"
