/*
 * Tests the accounts page of the options dialog, the account editor and the password prompt,
 * mostly by driving their widgets without showing windows. Each test builds an OptionsAccountsPage
 * on a fresh ini file and a ScriptedDialogs object. The test queues the messages, questions and
 * password answers it expects with expect calls, then checks allUsed afterwards. The editor dialog
 * is not run modally: setExecHook hands it to a lambda that inspects or fills it and returns the
 * dialog result. Stored data is read back through AccountList, whose accounts are numbered from 1
 * while list rows count from 0.
 */
#include "ScriptedDialogs.h"
#include "common/ui/WidgetDialogs.h"
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"
#include "settings/ui/AccountFieldsForm.h"
#include "settings/ui/OptionsAccountsPage.h"
#include "settings/ui/TEditUserAccountFrm.h"
#include "settings/ui/TPasswordEnterFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace bf;

class TstAccountsPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("MailClient.ini")); }
    // Returns the raw file contents, or empty bytes if the file can't be opened, so a test can
    // show that nothing was written.
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Builds account i with distinct field texts, SSL on and ports 995 and 465; isPop keeps
    // AccountRecord's initial value, which the list shows as Pop.
    static AccountRecord sample(int i, const QString &password = QString())
    {
        AccountRecord a;
        a.realName = QStringLiteral("Name %1").arg(i);
        a.email = QStringLiteral("user%1@example.org").arg(i);
        a.userName = QStringLiteral("login%1").arg(i);
        // The password is scrambled here, so a sample compares equal to the record read back from
        // the file.
        a.password = scramblePassword(password);
        a.incomingServer = QStringLiteral("in%1").arg(i);
        a.outgoingServer = QStringLiteral("out%1").arg(i);
        a.incomingPort = QStringLiteral("995");
        a.outgoingPort = QStringLiteral("465");
        a.isSsl = true;
        return a;
    }

    // Sends a focus-out event straight to the widget, as if the user had left it, without needing
    // a shown window; the reason decides whether the page reacts.
    static void leaveField(QWidget *w, Qt::FocusReason reason = Qt::TabFocusReason)
    {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(w, &out);
    }

    static void selectRow(OptionsAccountsPage &page, int row)
    {
        // Making a row current is what enables Edit and Delete.
        page.list()->setCurrentItem(page.list()->topLevelItem(row));
    }

private slots:
    void init() { QFile::remove(path()); }

    void initialState()
    {
        Settings s(path());
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        AccountFieldsForm *f = page.fields();
        // A fresh page starts set for POP: ports 110 and 25, IMAP note hidden, SSL off and the
        // password masked.
        QCOMPARE(f->incomingPort->text(), QStringLiteral("110"));
        QCOMPARE(f->outgoingPort->text(), QStringLiteral("25"));
        QVERIFY(f->pop->isChecked());
        QVERIFY(f->imapNote->isHidden());
        QVERIFY(!f->useSsl->isChecked());
        QCOMPARE(f->password->echoMode(), QLineEdit::Password);
        // The hide box switches the echo mode both ways.
        f->hidePassword->setChecked(false);
        QCOMPARE(f->password->echoMode(), QLineEdit::Normal);
        f->hidePassword->setChecked(true);
        QCOMPARE(f->password->echoMode(), QLineEdit::Password);
        QVERIFY(!page.editButton()->isEnabled());
        QVERIFY(!page.deleteButton()->isEnabled());
        QCOMPARE(page.list()->headerItem()->text(0), QStringLiteral("Email"));
        QCOMPARE(page.list()->headerItem()->text(2), QStringLiteral("Username"));
    }

    void addRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        // A text of only blanks counts as empty, so the address is trimmed before this check.
        QTest::newRow("empty") << QStringLiteral("  ")
                               << QStringLiteral(
                                      "Please specify email adress. Can't add empty email!");
        QTest::newRow("no at") << QStringLiteral("someone")
                               << QStringLiteral("Not a valid email address!");
    }
    void addRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        Settings s(path());
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        page.fields()->email->setText(email);
        d.expectInformation(message);
        page.addButton()->click();
        QVERIFY(d.allUsed());
        // A refused add never creates the settings file.
        QVERIFY(!QFile::exists(path()));
        QCOMPARE(page.list()->topLevelItemCount(), 0);
        QCOMPARE(page.fields()->email->text(), email); // the fields stay for correction
    }

    void failedAddListsNoRow()
    {
        // A settings path that names a folder cannot be written, whoever runs the test.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked.ini"));
        QVERIFY(QDir().mkpath(blocked));
        Settings s(blocked);
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        page.fields()->email->setText(QStringLiteral("ann@x.org"));
        // The error names the path that could not be written and uses the Error icon with a single
        // Ok button.
        d.expectMessage(QStringLiteral("Unable to write to %1").arg(blocked),
                        QStringLiteral("Brightfern mail"), Dialogs::Icon::Error, Dialogs::Ok,
                        Dialogs::Ok);
        page.addButton()->click();
        QVERIFY(d.allUsed());
        // The list's rows are the accounts by number: a row for an account
        // that was never stored would make later rows name the wrong one.
        QCOMPARE(page.list()->topLevelItemCount(), 0);
        QCOMPARE(page.fields()->email->text(), QStringLiteral("ann@x.org"));
    }

    void addWritesTheAccountAndResetsThePage()
    {
        Settings s(path());
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        AccountFieldsForm *f = page.fields();
        f->realName->setText(QStringLiteral("Ann"));
        f->email->setText(QStringLiteral(" ann@x.org"));
        f->userName->setText(QStringLiteral("ann"));
        f->password->setText(QStringLiteral(" abc "));
        f->incomingServer->setText(QStringLiteral("mail.x.org"));
        f->outgoingServer->setText(QStringLiteral("smtp.x.org"));
        f->imap->setChecked(true);
        f->useSsl->setChecked(true);
        page.addButton()->click();

        AccountList list(s);
        QCOMPARE(list.count(), 1);
        const AccountRecord a = list.read(1);
        // Apart from the password, fields keep their blanks: the address is stored and listed with
        // its leading space.
        QCOMPARE(a.email, QStringLiteral(" ann@x.org"));
        QCOMPARE(a.password, QStringLiteral("194*196*198*")); // trimmed before scrambling
        // Choosing IMAP had set both ports to 143 before the add, and those texts were stored.
        QCOMPARE(a.incomingPort, QStringLiteral("143"));
        QCOMPARE(a.outgoingPort, QStringLiteral("143"));
        QVERIFY(!a.isPop);
        QVERIFY(a.isSsl);
        QCOMPARE(page.list()->topLevelItemCount(), 1);
        QCOMPARE(page.list()->topLevelItem(0)->text(0), QStringLiteral(" ann@x.org"));
        QCOMPARE(page.list()->topLevelItem(0)->text(1), QStringLiteral("Imap"));
        QCOMPARE(page.list()->topLevelItem(0)->text(2), QStringLiteral("ann"));

        // After a successful add every text field is cleared, and server type, SSL and ports go
        // back to their POP defaults.
        for (QLineEdit *e : {f->realName, f->email, f->userName, f->password, f->incomingServer,
                             f->outgoingServer})
            QCOMPARE(e->text(), QString());
        QVERIFY(f->pop->isChecked());
        QVERIFY(f->imapNote->isHidden());
        QVERIFY(!f->useSsl->isChecked());
        QCOMPARE(f->incomingPort->text(), QStringLiteral("110"));
        QCOMPARE(f->outgoingPort->text(), QStringLiteral("25"));

        // An empty password is stored empty.
        f->email->setText(QStringLiteral("b@x.org"));
        page.addButton()->click();
        QCOMPARE(list.count(), 2);
        // Accounts are appended, so the second add becomes number 2.
        QCOMPARE(list.read(2).password, QString());
    }

    void fillInWhenLeavingTheAddress()
    {
        Settings s(path());
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        AccountFieldsForm *f = page.fields();
        f->email->setText(QStringLiteral("carl@yahoo.com"));
        leaveField(f->email, Qt::ActiveWindowFocusReason); // another window: no fill-in
        QCOMPARE(f->incomingServer->text(), QString());
        // A filled outgoing server blocks the fill-in, so neither the user name nor the incoming
        // server changes.
        f->outgoingServer->setText(QStringLiteral("mine"));
        leaveField(f->email);
        QCOMPARE(f->userName->text(), QString());
        QCOMPARE(f->incomingServer->text(), QString());

        f->outgoingServer->clear();
        // With the outgoing server empty, leaving the address fills in the server, the user name
        // taken from the part before '@', port 110 and SSL, even with IMAP chosen.
        f->imap->setChecked(true);
        leaveField(f->email);
        QCOMPARE(f->incomingServer->text(), QStringLiteral("pop.mail.yahoo.com"));
        QCOMPARE(f->userName->text(), QStringLiteral("carl"));
        QCOMPARE(f->incomingPort->text(), QStringLiteral("110"));
        QVERIFY(f->useSsl->isChecked());
        QVERIFY(f->imap->isChecked()); // the server type stays
    }

    void serverTypeSetsPortsAndNote()
    {
        Settings s(path());
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        AccountFieldsForm *f = page.fields();
        // Switching the type rewrites both port fields each time and shows the note only for IMAP.
        f->imap->setChecked(true);
        QVERIFY(!f->imapNote->isHidden());
        QCOMPARE(f->incomingPort->text(), QStringLiteral("143"));
        QCOMPARE(f->outgoingPort->text(), QStringLiteral("143"));
        f->pop->setChecked(true);
        QVERIFY(f->imapNote->isHidden());
        QCOMPARE(f->incomingPort->text(), QStringLiteral("110"));
        QCOMPARE(f->outgoingPort->text(), QStringLiteral("25"));
    }

    void portCheck_data()
    {
        QTest::addColumn<bool>("imap");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("typed"); // typed after the field is emptied ("" = just emptied)
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        // The incoming message ends after 'number.' while the outgoing one adds a sentence about
        // the reset; in both cases the field goes back to the type's default port.
        const QString in = QStringLiteral(
            " that you have entered in the incoming port field is not a valid number.");
        const QString out = QStringLiteral(" that you have entered in the outgoing port field is "
                                           "not a valid number. Setting it back to default.");
        // Typing 'x' after the default port gives, for example, '143x', which is refused and reset
        // to 143.
        QTest::newRow("letter, IMAP, incoming")
            << true << true << QStringLiteral("x") << QStringLiteral("The value \"143x\"") + in
            << QStringLiteral("143");
        QTest::newRow("letter, Pop, outgoing")
            << false << false << QStringLiteral("x") << QStringLiteral("The value \"25x\"") + out
            << QStringLiteral("25");
        QTest::newRow("emptied, Pop, incoming")
            << false << true << QString() << QStringLiteral("The value \"\"") + in
            << QStringLiteral("110");
        QTest::newRow("emptied, IMAP, outgoing")
            << true << false << QString() << QStringLiteral("The value \"\"") + out
            << QStringLiteral("143");
        // A digit is accepted with no message, so the field reads '1107'.
        QTest::newRow("digit accepted")
            << false << true << QStringLiteral("7") << QString() << QStringLiteral("1107");
    }
    void portCheck()
    {
        QFETCH(bool, imap);
        QFETCH(bool, incoming);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, after);
        Settings s(path());
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        page.fields()->imap->setChecked(imap);
        QLineEdit *field = incoming ? page.fields()->incomingPort : page.fields()->outgoingPort;
        // Only refused input queues a message.
        if (!message.isEmpty())
            d.expectInformation(message);
        // The empty case comes from a real Backspace key press on a one-character field.
        if (typed.isEmpty()) {
            field->setText(QStringLiteral("9")); // one character left
            field->end(false);
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            field->end(false);
            QTest::keyClicks(field, typed);
        }
        QVERIFY(d.allUsed());
        QCOMPARE(field->text(), after);
    }

    void listShowsAccountsAndColumnWidth()
    {
        Settings s(path());
        AccountList list(s);
        for (int i = 1; i <= 5; ++i)
            list.add(sample(i));
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        // Stored accounts appear only after fillList.
        page.fillList();
        QCOMPARE(page.list()->topLevelItemCount(), 5);
        QCOMPARE(page.list()->topLevelItem(4)->text(0), QStringLiteral("user5@example.org"));
        QCOMPARE(page.list()->topLevelItem(4)->text(1), QStringLiteral("Pop"));
        // Here the first column is 220 pixels wide with five rows and 203 with six; deleting back
        // to five restores 220.
        QCOMPARE(page.list()->columnWidth(0), 220);
        page.fields()->email->setText(QStringLiteral("six@x.org"));
        page.addButton()->click();
        QCOMPARE(page.list()->columnWidth(0), 203);
        // Row 5 is the sixth account, the one just added.
        selectRow(page, 5);
        d.expectQuestion(QStringLiteral("Are you sure you want to delete this account?"), true);
        page.deleteButton()->click();
        QCOMPARE(page.list()->columnWidth(0), 220);
    }

    void deleteAccount()
    {
        Settings s(path());
        AccountList list(s);
        for (int i = 1; i <= 4; ++i)
            list.add(sample(i));
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        page.fillList();
        page.deleteButton()->click(); // disabled: nothing
        page.deleteAccount();         // no selection: nothing, no question
        // Row 1 is account 2.
        selectRow(page, 1);
        QVERIFY(page.deleteButton()->isEnabled());
        QVERIFY(page.editButton()->isEnabled());

        // Answering No leaves all four accounts in place.
        d.expectQuestion(QStringLiteral("Are you sure you want to delete this account?"), false);
        page.deleteButton()->click();
        QCOMPARE(list.count(), 4);

        d.expectQuestion(QStringLiteral("Are you sure you want to delete this account?"), true);
        page.deleteButton()->click();
        QCOMPARE(list.count(), 3);
        // Later accounts move down one number: account 3 becomes 2 and account 4 becomes 3.
        QCOMPARE(list.read(2), sample(3));
        QCOMPARE(list.read(3), sample(4));
        QCOMPARE(page.list()->topLevelItemCount(), 3);
        QCOMPARE(page.list()->topLevelItem(1)->text(0), QStringLiteral("user3@example.org"));
        // Deleting clears the selection, which disables both buttons.
        QVERIFY(!page.deleteButton()->isEnabled());
        QVERIFY(!page.editButton()->isEnabled());
    }

    void editChecksThePasswordFirst_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("wrong");
        QTest::addColumn<bool>("opens");
        // Cancel and a wrong password stop before the editor opens; the right password, typed with
        // blanks around it, opens it.
        QTest::newRow("cancel") << std::optional<QString>() << false << false;
        QTest::newRow("wrong") << std::optional<QString>(QStringLiteral("nope")) << true << false;
        QTest::newRow("right, blanks ignored")
            << std::optional<QString>(QStringLiteral(" secret ")) << false << true;
    }
    void editChecksThePasswordFirst()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, wrong);
        QFETCH(bool, opens);
        Settings s(path());
        AccountList(s).add(sample(1, QStringLiteral("secret")));
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        page.fillList();
        bool opened = false;
        // The hook records that the editor opened and cancels it, so no case can change the file.
        page.setExecHook([&](QDialog &) {
            opened = true;
            return int(QDialog::Rejected);
        });
        selectRow(page, 0);
        // The prompt shows its default text; typed is nullopt for the Cancel case.
        d.expectEnterPassword(TPasswordEnterFrm::defaultInformation(), typed);
        if (wrong)
            d.expectInformation(QStringLiteral(
                "The password entered is not correct! Please check that you have entered it "
                "correctly."));
        // The bytes are taken before the click, so the comparison catches any write at all.
        const QByteArray before = fileBytes();
        page.editButton()->click();
        QVERIFY(d.allUsed());
        QCOMPARE(opened, opens);
        QCOMPARE(fileBytes(), before); // the editor's Cancel writes nothing either
    }

    void editWritesAllKeys()
    {
        Settings s(path());
        AccountList list(s);
        list.add(sample(1));
        list.add(sample(2)); // no stored password: no prompt
        // Deleting this key lets the later count of 10 show that the edit writes every key back,
        // not only the keys that were already there.
        s.deleteKey(QStringLiteral("2"), QStringLiteral("OP"));
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        page.fillList();
        selectRow(page, 1);
        page.setExecHook([&](QDialog &dlg) {
            auto &editor = dynamic_cast<TEditUserAccountFrm &>(dlg);
            AccountFieldsForm *f = editor.fields();
            // The checks sit in an inner lambda because QCOMPARE returns from its function on
            // failure, and the hook itself must return an int.
            [&] {
                QCOMPARE(editor.windowTitle(), QStringLiteral("Change account settings"));
                QCOMPARE(editor.accountNumber(), 2);
                QCOMPARE(f->email->text(), QStringLiteral("user2@example.org"));
                QCOMPARE(f->outgoingPort->text(), QStringLiteral("25")); // editor default
                QCOMPARE(f->password->text(), QString());
            }();
            f->email->setText(QStringLiteral("new@example.org"));
            f->userName->setText(QStringLiteral("newlogin"));
            f->password->setText(QStringLiteral(" abc"));
            f->imap->setChecked(true);
            f->incomingPort->setText(QStringLiteral("x")); // no check in the editor
            return int(QDialog::Accepted);
        });
        // Emitting the double-click signal on the row opens the editor just as Edit does.
        page.list()->itemDoubleClicked(page.list()->topLevelItem(1), 0);
        QVERIFY(d.allUsed());
        const AccountRecord a = list.read(2);
        QCOMPARE(a.email, QStringLiteral("new@example.org"));
        QCOMPARE(a.password, scramblePassword(QStringLiteral(" abc"))); // as typed
        QCOMPARE(a.incomingPort, QStringLiteral("x"));
        // Choosing IMAP in the editor left the outgoing port at 25, unlike on the page, which
        // rewrites both ports.
        QCOMPARE(a.outgoingPort, QStringLiteral("25"));
        QVERIFY(!a.isPop);
        QCOMPARE(s.keys(QStringLiteral("2")).size(), 10);
        // Account 1 is left unchanged.
        QCOMPARE(list.read(1), sample(1));
        QCOMPARE(page.list()->topLevelItem(1)->text(0), QStringLiteral("new@example.org"));
        QCOMPARE(page.list()->topLevelItem(1)->text(1), QStringLiteral("Imap"));
        QCOMPARE(page.list()->topLevelItem(1)->text(2), QStringLiteral("newlogin"));
    }

    void editWithDamagedPasswordShowsTheErrorAndOpensNothing()
    {
        Settings s(path());
        AccountRecord a = sample(1);
        // This stored text cannot be unscrambled, so the edit stops with an error after the
        // prompt.
        a.password = QStringLiteral("12*zz*");
        AccountList(s).add(a);
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        page.fillList();
        selectRow(page, 0);
        bool opened = false;
        page.setExecHook([&](QDialog &) {
            opened = true;
            return int(QDialog::Accepted);
        });
        d.expectEnterPassword(TPasswordEnterFrm::defaultInformation(), QStringLiteral("x"));
        // The message names the account by real name and address in angle brackets.
        d.expectMessage(QStringLiteral("The stored password of the account \"Name 1 "
                                       "<user1@example.org>\" is damaged and cannot be read. "
                                       "Delete the account and add it again under Edit->Options."),
                        QStringLiteral("Brightfern mail"), Dialogs::Icon::Error, Dialogs::Ok,
                        Dialogs::Ok);
        // editAccount is called directly instead of through the button.
        page.editAccount();
        QVERIFY(d.allUsed());
        QVERIFY(!opened);
    }

    // Every password field masks with "*", whatever the platform's style
    // would use; unmasking and masking again keeps it.
    void passwordFieldsMaskWithStars()
    {
        Settings s(path());
        ScriptedDialogs d;
        OptionsAccountsPage page(s, d);
        TEditUserAccountFrm editor;
        TPasswordEnterFrm prompt;
        // The page, the editor and the prompt each have a password field with its own hide box.
        const struct {
            QLineEdit *field;
            QCheckBox *hide;
        } fields[] = {{page.fields()->password, page.fields()->hidePassword},
                      {editor.fields()->password, editor.fields()->hidePassword},
                      {prompt.controls().password, prompt.controls().hide}};
        for (const auto &f : fields) {
            // The text includes a non-ASCII letter, and the mask still shows one star for each of
            // its three characters.
            f.field->setText(QString::fromUtf8("p\xc3\xa9w"));
            QCOMPARE(f.field->displayText(), QStringLiteral("***"));
            f.hide->setChecked(false);
            QCOMPARE(f.field->displayText(), QString::fromUtf8("p\xc3\xa9w"));
            f.hide->setChecked(true);
            QCOMPARE(f.field->displayText(), QStringLiteral("***"));
        }
    }

    void passwordPrompt()
    {
        TPasswordEnterFrm prompt;
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Enter password"));
        QCOMPARE(prompt.information(),
                 QStringLiteral("For security reasons please enter the password for this email "
                                "account. "));
        prompt.setInformation(QStringLiteral("Please enter the account password."));
        QCOMPARE(prompt.controls().information->text(),
                 QStringLiteral("Please enter the account password."));
        QCOMPARE(prompt.controls().password->echoMode(), QLineEdit::Password);
        QVERIFY(prompt.controls().hide->isChecked());
        prompt.controls().hide->setChecked(false);
        QCOMPARE(prompt.controls().password->echoMode(), QLineEdit::Normal);
        // password() returns the typed text untrimmed; the page trims it later when it checks it.
        QTest::keyClicks(prompt.controls().password, QStringLiteral(" pw "));
        QCOMPARE(prompt.password(), QStringLiteral(" pw "));
    }

    // The window layer answers the password question with the prompt window.
    void widgetDialogsUseThePrompt_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void widgetDialogsUseThePrompt()
    {
        QFETCH(bool, ok);
        QString shown;
        // The zero-delay timer fires once the prompt's modal loop is running, because
        // enterPassword blocks until the prompt closes.
        QTimer::singleShot(0, this, [&] {
            TPasswordEnterFrm *prompt = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TPasswordEnterFrm *>(w); p && p->isVisible())
                    prompt = p;
            if (!prompt) { // some other window is modal: close it so the test fails, not hangs
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            shown = prompt->information();
            prompt->controls().password->setText(QStringLiteral(" typed "));
            // Accepting returns the typed text untrimmed, and rejecting gives nullopt.
            ok ? prompt->accept() : prompt->reject();
        });
        WidgetDialogs dialogs;
        const std::optional<QString> answer =
            dialogs.enterPassword(QStringLiteral("Please enter the account password."));
        QCOMPARE(shown, QStringLiteral("Please enter the account password."));
        QCOMPARE(answer, ok ? std::optional<QString>(QStringLiteral(" typed ")) : std::nullopt);
    }
};

// The widgets need a full QApplication, so QTEST_MAIN is used rather than the GUI-less form.
QTEST_MAIN(TstAccountsPage)
#include "tst_accountspage.moc"
