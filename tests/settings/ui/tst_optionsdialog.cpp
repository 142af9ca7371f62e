/*
 * Drives the Options dialog on its own against a settings file in a shared temporary folder. Each
 * test builds a TOptionsFrm over Settings, ScriptedDialogs and an OptionsContext, shows it so the
 * pages fill, changes widgets, clicks a button and reads the file back. The pages fill only on
 * first show. OK writes each page's sections in a fixed order, Cancel writes nothing, and the
 * Accounts page writes as soon as it changes. Nested dialogs go through an exec hook, help through
 * a help hook, and font, colour and URL choices through replaceable chooser functions, so no real
 * window blocks. FakeSpellChecker records what OK does to the spell checker.
 */
#include "ScriptedDialogs.h"
#include "assistance/ui/HelpViewer.h"
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"
#include "settings/SpellCheckerControl.h"
#include "settings/ui/AccountFieldsForm.h"
#include "settings/ui/OptionsAccountsPage.h"
#include "settings/ui/OptionsApplicationPage.h"
#include "settings/ui/OptionsCheckMailPage.h"
#include "settings/ui/OptionsShortcutsPage.h"
#include "settings/ui/OptionsSpellCheckPage.h"
#include "settings/ui/TEditShortCutFrm.h"
#include "settings/ui/TEditUserAccountFrm.h"
#include "settings/ui/TOptionsFrm.h"
#include "settings/ui/TPasswordEnterFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QTreeWidget>

using namespace bf;

namespace
{

// A spell checker that records what the dialog does to it.
class FakeSpellChecker : public SpellCheckerControl
{
public:
    QString loaded = QStringLiteral("English");
    // The page reads these as its box states: auto-check and hourglass ticked, the other two
    // unticked, as spellPageFromTheChecker shows.
    SpellCheckOptions opts{true, false, false, true};
    quint32 color = 0x00ff00; // lime
    QStringList loadedLanguages;
    // Only setOptions sets this, so a test can tell whether OK pushed any options to the checker
    // at all.
    bool optionsSet = false;

    QString loadedDictionary() const override { return loaded; }
    SpellCheckOptions options() const override { return opts; }
    void setOptions(const SpellCheckOptions &o) override
    {
        opts = o;
        optionsSet = true;
    }
    quint32 underlineColor() const override { return color; }
    void setUnderlineColor(quint32 c) override { color = c; }
    void loadDictionary(const QString &language) override
    {
        // Each load is recorded, so a test can check that the dictionary is loaded exactly once
        // and with the new language.
        loadedLanguages.append(language);
        loaded = language;
    }
};

} // namespace

class TstOptionsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("MailClient.ini")); }
    QByteArray fileBytes() const
    {
        QFile f(path());
        // Gives empty bytes when the file does not exist yet, so byte comparisons also cover a
        // file that was never written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &text)
    {
        // Replaces the settings file with exact bytes, CRLF line ends included, before a Settings
        // is opened on it.
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    OptionsContext context(SpellCheckerControl *checker = nullptr) const
    {
        OptionsContext c;
        c.programFolder = m_dir.path();
        // These two custom mailboxes are offered after the built-in ones. hasChildWindows follows
        // whether a checker is given, so tests without one run with neither.
        c.customMailboxes = {QStringLiteral("Work"), QStringLiteral("Old stuff")};
        c.spellChecker = checker;
        c.hasChildWindows = checker != nullptr;
        return c;
    }
    // The section names of the settings file, in file order.
    QStringList sectionOrder() const
    {
        QStringList list;
        // Example: the line "[SkipAttachments]\r" is trimmed of its CR and then loses its first
        // and last character, giving SkipAttachments; numbered account sections would show as
        // their numbers.
        for (const QByteArray &line : fileBytes().split('\n'))
            if (line.startsWith('['))
                list.append(QString::fromUtf8(line.trimmed().mid(1).chopped(1)));
        return list;
    }

private slots:
    void init()
    {
        // The folder is shared, so the file and any dictionaries folder left by a previous test
        // are removed first.
        QFile::remove(path());
        QDir(m_dir.filePath(QStringLiteral("dictionaries"))).removeRecursively();
    }

    void pagesAndButtons()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Options"));
        QStringList captions;
        for (int i = 0; i < dlg.tabs()->count(); ++i)
            captions.append(dlg.tabs()->tabText(i));
        QCOMPARE(captions,
                 (QStringList{QStringLiteral("Accounts"), QStringLiteral("Check mail behavior"),
                              QStringLiteral("Application"), QStringLiteral("Shortcuts"),
                              QStringLiteral("Spell checker")}));
        QCOMPARE(dlg.page(), TOptionsFrm::AccountsPage);
        QCOMPARE(dlg.okButton()->text(), QStringLiteral("OK"));
        QCOMPARE(dlg.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dlg.helpButton()->text(), QStringLiteral("Help"));
        // Construction alone does not fill the pages; filled() turns true only once the dialog is
        // shown, as the next test checks.
        QVERIFY(!dlg.filled());
    }

    void fillsFromDefaultsAtFirstShow()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        QVERIFY(dlg.filled());
        OptionsApplicationPage *app = dlg.applicationPage();
        QCOMPARE(app->fontName()->text(), QStringLiteral("Arial"));
        QCOMPARE(app->fontSize()->text(), QStringLiteral("8"));
        QVERIFY(app->showQuickFind()->isChecked());
        QVERIFY(!app->viewAllHeaders()->isChecked());
        QVERIFY(app->warnOnDelete()->isChecked());
        QVERIFY(!app->stripHtml()->isChecked());
        QVERIFY(app->moveToTrash()->isChecked());
        QVERIFY(!app->wordWrap()->isChecked());
        QCOMPARE(app->startMailbox()->currentText(), QStringLiteral("In"));
        // Seven start mailboxes: the built-in ones first, then the two custom ones, with "Old
        // stuff" last at index 6.
        QCOMPARE(app->startMailbox()->count(), 7);
        QCOMPARE(app->startMailbox()->itemText(6), QStringLiteral("Old stuff"));

        OptionsCheckMailPage *cm = dlg.checkMailPage();
        QVERIFY(cm->checked().transfer->isChecked());
        QCOMPARE(cm->checked().mailbox->currentText(), QStringLiteral("In"));
        QVERIFY(cm->checked().mailbox->isEnabled());
        QVERIFY(cm->checked().deleteFromServer->isChecked());
        QVERIFY(!cm->unchecked().transfer->isChecked());
        // The unticked group starts with no mailbox chosen, and its box stays disabled until its
        // transfer box is ticked.
        QCOMPARE(cm->unchecked().mailbox->currentIndex(), -1);
        QVERIFY(!cm->unchecked().mailbox->isEnabled());
        QCOMPARE(cm->checked().mailbox->count(), 4); // In, Trash, Work, Old stuff
        QCOMPARE(cm->checked().mailbox->itemText(1), QStringLiteral("Trash"));
        QVERIFY(!cm->skipBox()->isChecked());
        // The skip box is unticked, and the list shows the suggested extensions pif and bat while
        // the edit and Add stay disabled.
        QCOMPARE(cm->extensions(), (QStringList{QStringLiteral("pif"), QStringLiteral("bat")}));
        QVERIFY(!cm->addButton()->isEnabled());
        QVERIFY(!cm->extensionEdit()->isEnabled());

        // One row per shortcut command; row 0 shows its default, Ctrl+N.
        QCOMPARE(dlg.shortcutsPage()->rows().size(), 28);
        QCOMPARE(dlg.shortcutsPage()->rows()[0], QStringLiteral("Ctrl+N"));
        QCOMPARE(dlg.accountsPage()->list()->topLevelItemCount(), 0);
    }

    void fillsFromTheFile()
    {
        // Stored values are trimmed (" Work " becomes Work, "Trash " becomes Trash), a mailbox
        // name not on offer falls back to In, DeleteFromServer=0 ticks keep-on-server, and IsPop=0
        // shows the account as Imap.
        writeFile("[ApplicationOpt]\r\nStartIn= Work \r\nFontT=Courier\r\nFontS=12pt\r\n"
                  "ShowQFind=0\r\n"
                  "[CITransferToMailBox]\r\nCITransToMbxChk=1\r\nMailBoxName=Gone\r\n"
                  "DeleteFromServer=0\r\n"
                  "[UCITransferToMailBox]\r\nUCTransToMbxChk=1\r\nMailBoxName=Trash \r\n"
                  "[SkipAttachments]\r\nFileTypeCount=2\r\n0=exe\r\n1=\r\n2=stray\r\n"
                  "[Accounts]\r\nAccCount=1\r\n[1]\r\nEM=a@x.org\r\nUserNa=a\r\nIsPop=0\r\n");
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        OptionsApplicationPage *app = dlg.applicationPage();
        QCOMPARE(app->startMailbox()->currentText(), QStringLiteral("Work"));
        QCOMPARE(app->fontName()->text(), QStringLiteral("Courier"));
        QCOMPARE(app->fontSize()->text(), QStringLiteral("12pt")); // shown as stored
        QVERIFY(!app->showQuickFind()->isChecked());
        OptionsCheckMailPage *cm = dlg.checkMailPage();
        QCOMPARE(cm->checked().mailbox->currentText(),
                 QStringLiteral("In")); // "Gone" is not offered
        QVERIFY(cm->checked().keepOnServer->isChecked());
        QCOMPARE(cm->unchecked().mailbox->currentText(), QStringLiteral("Trash"));
        QVERIFY(cm->skipBox()->isChecked());
        // FileTypeCount=2 reads keys 0 and 1 only, so the empty entry at key 1 is kept and the
        // stray key 2 is ignored; the section being present ticks the box and enables Add.
        QCOMPARE(cm->extensions(), (QStringList{QStringLiteral("exe"), QString()}));
        QVERIFY(cm->addButton()->isEnabled());
        QTreeWidget *accounts = dlg.accountsPage()->list();
        QCOMPARE(accounts->topLevelItemCount(), 1);
        QCOMPARE(accounts->topLevelItem(0)->text(1), QStringLiteral("Imap"));
    }

    // A count far beyond the entries shows the entries there are, not a
    // list of empty rows.
    void skipListCountBeyondTheEntries()
    {
        writeFile("[SkipAttachments]\r\nFileTypeCount=1000000\r\n1=bat\r\n0=exe\r\n");
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        QVERIFY(dlg.checkMailPage()->skipBox()->isChecked());
        // Entries come back in key order, 0 then 1, not in the order they stand in the file.
        QCOMPARE(dlg.checkMailPage()->extensions(),
                 (QStringList{QStringLiteral("exe"), QStringLiteral("bat")}));
    }

    // Without a hook, Help opens the help window in front of the dialog, as
    // a window of the dialog's own, so that it can be used while the dialog
    // is open.
    void helpWindowBelongsToTheDialog()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.show();
        dlg.setPage(TOptionsFrm::CheckMailPage);
        dlg.helpButton()->click();
        // The help window is found as a child of the dialog and opened at the topic of the current
        // page, here the check mail page.
        HelpViewer *help = dlg.findChild<HelpViewer *>();
        QVERIFY(help);
        QVERIFY(help->isWindow());
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source().fragment(), QStringLiteral("HID_CHECKMAILOPT"));
    }

    void missingStartMailboxShowsIn()
    {
        writeFile("[ApplicationOpt]\r\nStartIn=Deleted box\r\n");
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        // A start mailbox that is no longer offered falls back to In.
        QCOMPARE(dlg.applicationPage()->startMailbox()->currentText(), QStringLiteral("In"));
    }

    void okWritesInOrder()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        dlg.checkMailPage()->skipBox()->setChecked(true);
        dlg.okButton()->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // With no spell checker, the SpellCheck section is not written, and the Accounts page
        // writes nothing at OK, so these six sections are all the file holds.
        QCOMPARE(
            sectionOrder(),
            (QStringList{QStringLiteral("ApplOptions"), QStringLiteral("CITransferToMailBox"),
                         QStringLiteral("UCITransferToMailBox"), QStringLiteral("SkipAttachments"),
                         QStringLiteral("ApplicationOpt"), QStringLiteral("Shortcuts")}));
        // Within a section, keys are written in the page's own order, each default included.
        QCOMPARE(s.keys(QStringLiteral("ApplicationOpt")),
                 (QStringList{QStringLiteral("StartIn"), QStringLiteral("FontT"),
                              QStringLiteral("FontS"), QStringLiteral("ShowQFind"),
                              QStringLiteral("ViewAllHeader"), QStringLiteral("WarnOnDel"),
                              QStringLiteral("StripHtmlIM"), QStringLiteral("MoveToTrashOnDel"),
                              QStringLiteral("WordWrapLines")}));
        // The defaults, now written.
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"), QString()),
                 QStringLiteral("8"));
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("WordWrapLines"),
                              QString()),
                 QStringLiteral("0"));
        QCOMPARE(s.readString(QStringLiteral("CITransferToMailBox"), QStringLiteral("MailBoxName"),
                              QString()),
                 QStringLiteral("In"));
        // Unticked: the mailbox name is not written.
        QCOMPARE(
            s.keys(QStringLiteral("UCITransferToMailBox")),
            (QStringList{QStringLiteral("UCTransToMbxChk"), QStringLiteral("DeleteFromServer")}));
        // Suggestions left in the ticked list are written.
        QCOMPARE(
            s.readInteger(QStringLiteral("SkipAttachments"), QStringLiteral("FileTypeCount"), 0),
            2);
        // Ticking the box with the suggestions untouched writes them: count 2, key 0 pif, key 1
        // bat.
        QCOMPARE(s.readString(QStringLiteral("SkipAttachments"), QStringLiteral("1"), QString()),
                 QStringLiteral("bat"));
        // All 28 rows are written, including those with no shortcut.
        QCOMPARE(s.keys(QStringLiteral("Shortcuts")).size(), 28);
    }

    void untickedTransferKeepsTheStoredMailbox()
    {
        writeFile("[CITransferToMailBox]\r\nCITransToMbxChk=1\r\nMailBoxName=Work\r\n");
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        dlg.checkMailPage()->checked().transfer->setChecked(false);
        dlg.okButton()->click();
        // Unticking writes the flag 0 but leaves the stored name Work in place; in okWritesInOrder
        // an unticked group that never had a name writes no name key.
        QCOMPARE(s.readString(QStringLiteral("CITransferToMailBox"),
                              QStringLiteral("CITransToMbxChk"), QString()),
                 QStringLiteral("0"));
        QCOMPARE(s.readString(QStringLiteral("CITransferToMailBox"), QStringLiteral("MailBoxName"),
                              QString()),
                 QStringLiteral("Work"));
    }

    void tickingTransferAgainNamesAMailbox()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        const OptionsCheckMailPage::ItemGroup &g = dlg.checkMailPage()->unchecked();
        g.transfer->setChecked(true);
        // Ticking enables the mailbox box; index 2 is Work, after In and Trash.
        QVERIFY(g.mailbox->isEnabled());
        g.mailbox->setCurrentIndex(2);
        dlg.okButton()->click();
        QCOMPARE(s.readString(QStringLiteral("UCITransferToMailBox"), QStringLiteral("MailBoxName"),
                              QString()),
                 QStringLiteral("Work"));
    }

    void untickedSkipListErasesTheSection()
    {
        writeFile("[SkipAttachments]\r\nFileTypeCount=1\r\n0=exe\r\n9=stray\r\n");
        Settings s(path());
        ScriptedDialogs d;
        {
            TOptionsFrm dlg(s, d, context());
            dlg.show();
            dlg.checkMailPage()->skipBox()->setChecked(false);
            dlg.okButton()->click();
        }
        // Unticking the box erases the whole section at OK, stray keys included. The first dialog
        // is scoped so it is gone before a second one reads the file, which then falls back to the
        // suggestions.
        QVERIFY(!s.sectionExists(QStringLiteral("SkipAttachments")));
        TOptionsFrm again(s, d, context());
        again.show();
        QVERIFY(!again.checkMailPage()->skipBox()->isChecked());
        QCOMPARE(again.checkMailPage()->extensions(),
                 (QStringList{QStringLiteral("pif"), QStringLiteral("bat")}));
    }

    void skipListEditing()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        OptionsCheckMailPage *cm = dlg.checkMailPage();
        QPalette grey = cm->extensionList()->palette();
        // The list text is grey while the box is unticked and turns black once it is ticked.
        QCOMPARE(grey.color(QPalette::Text), QColor(Qt::gray));
        cm->skipBox()->setChecked(true);
        QCOMPARE(cm->extensionList()->palette().color(QPalette::Text), QColor(Qt::black));
        QVERIFY(!cm->deleteButton()->isEnabled());
        // Added text is kept as typed, leading space included, and the edit is cleared after each
        // Add.
        cm->extensionEdit()->setText(QStringLiteral(" scr"));
        cm->addButton()->click();
        QCOMPARE(cm->extensionEdit()->text(), QString());
        // The column width tracks the row count: 426 with three rows, 409 with four, and 426 again
        // after a delete.
        QCOMPARE(cm->extensionList()->columnWidth(0), 426);
        cm->addButton()->click(); // an empty text is added too
        QCOMPARE(cm->extensions(), (QStringList{QStringLiteral("pif"), QStringLiteral("bat"),
                                                QStringLiteral(" scr"), QString()}));
        QCOMPARE(cm->extensionList()->columnWidth(0), 409);
        cm->extensionList()->setCurrentItem(cm->extensionList()->topLevelItem(0));
        QVERIFY(cm->deleteButton()->isEnabled());
        // Deleting row 0 removes pif, leaving bat, " scr" and the empty entry, so OK writes count
        // 3 with " scr" at key 1.
        cm->deleteButton()->click();
        QCOMPARE(cm->extensionList()->columnWidth(0), 426);
        dlg.okButton()->click();
        QCOMPARE(
            s.readInteger(QStringLiteral("SkipAttachments"), QStringLiteral("FileTypeCount"), 0),
            3);
        QCOMPARE(s.readString(QStringLiteral("SkipAttachments"), QStringLiteral("1"), QString()),
                 QStringLiteral(" scr"));
    }

    void cancelWritesNothingButAccountsStay()
    {
        writeFile("[ApplicationOpt]\r\nFontT=Courier\r\n");
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        dlg.applicationPage()->wordWrap()->setChecked(true);
        dlg.checkMailPage()->skipBox()->setChecked(true);
        dlg.accountsPage()->fields()->email->setText(QStringLiteral("kept@x.org"));
        dlg.accountsPage()->addButton()->click();
        // The account added on the page is already in the file at this point. Cancel must not
        // change a byte of that snapshot, so neither word wrap, the skip list nor the Shortcuts
        // section reaches the file.
        const QByteArray afterAdd = fileBytes();
        dlg.cancelButton()->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(fileBytes(), afterAdd);
        QCOMPARE(AccountList(s).count(), 1);
        QVERIFY(!s.sectionExists(QStringLiteral("Shortcuts")));
    }

    void pageChangesSurviveDialogsOnTop()
    {
        Settings s(path());
        AccountRecord a;
        a.email = QStringLiteral("a@x.org");
        // The stored scrambled password makes Edit ask for it first; the scripted answer pw lets
        // the editor open.
        a.password = scramblePassword(QStringLiteral("pw"));
        AccountList(s).add(a);
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        // The chooser is handed the current font, Arial, and its answer fills both the name and
        // size fields.
        dlg.applicationPage()->setFontChooser([](const QFont &current) {
            [&] { QCOMPARE(current.family(), QStringLiteral("Arial")); }();
            QFont f(QStringLiteral("Courier"));
            f.setPointSize(14);
            return std::optional<QFont>(f);
        });
        dlg.applicationPage()->selectFontButton()->click();
        QCOMPARE(dlg.applicationPage()->fontSize()->text(), QStringLiteral("14"));

        dlg.setExecHook([&](QDialog &editor) {
            // activated() is called while the editor is open and once more after it; the Courier
            // choice must still be on the page both times, so activation must not refill the pages
            // from the file.
            dlg.activated(); // the dialog becomes active again while the editor is open
            auto &e = dynamic_cast<TEditUserAccountFrm &>(editor);
            e.fields()->userName->setText(QStringLiteral("changed"));
            return int(QDialog::Accepted);
        });
        dlg.accountsPage()->list()->setCurrentItem(dlg.accountsPage()->list()->topLevelItem(0));
        d.expectEnterPassword(TPasswordEnterFrm::defaultInformation(), QStringLiteral("pw"));
        dlg.accountsPage()->editButton()->click();
        dlg.activated();
        QCOMPARE(dlg.applicationPage()->fontName()->text(), QStringLiteral("Courier"));
        dlg.okButton()->click();
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontT"), QString()),
                 QStringLiteral("Courier"));
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"), QString()),
                 QStringLiteral("14"));
        // The editor's change is written to account 1.
        QCOMPARE(AccountList(s).read(1).userName, QStringLiteral("changed"));
    }

    void viewAllHeadersWritesBothKeys()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        dlg.applicationPage()->viewAllHeaders()->setChecked(true);
        dlg.okButton()->click();
        // The view-all-headers box is written to two sections, ApplOptions and ApplicationOpt.
        QVERIFY(s.readBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"), false));
        QVERIFY(
            s.readBool(QStringLiteral("ApplicationOpt"), QStringLiteral("ViewAllHeader"), false));
    }

    void help_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("topic");
        // Page index to help topic, one row per tab in tab order.
        QTest::newRow("accounts") << 0 << QStringLiteral("HID_ACCOUNTOPT");
        QTest::newRow("check mail") << 1 << QStringLiteral("HID_CHECKMAILOPT");
        QTest::newRow("application") << 2 << QStringLiteral("HID_APPLICATIONOPT");
        QTest::newRow("shortcuts") << 3 << QStringLiteral("HID_OPTSHORTCUT");
        QTest::newRow("spell checker") << 4 << QStringLiteral("HID_SPELLCHECKER");
    }
    void help()
    {
        QFETCH(int, page);
        QFETCH(QString, topic);
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        QStringList asked;
        // With a help hook set, Help hands the topic to the hook and opens no window, so the
        // dialog need not even be shown.
        dlg.setHelpHook([&](const QString &t) { asked.append(t); });
        dlg.setPage(TOptionsFrm::Page(page));
        dlg.helpButton()->click();
        QCOMPARE(asked, QStringList{topic});
    }

    void shortcutChanges_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("stored");
        // Row 14's default is Ctrl+D. Typed text is trimmed and compared without case, and it is
        // refused when a row already holds it, the edited row included; a refused change keeps the
        // old value. A free key is stored in normal form, an empty text clears the row, and row 3
        // stores a word as typed.
        QTest::newRow("taken, lower case")
            << 14 << QStringLiteral("ctrl+r") << true << QStringLiteral("Ctrl+D");
        QTest::newRow("own shortcut again")
            << 14 << QStringLiteral(" CTRL+D") << true << QStringLiteral("Ctrl+D");
        QTest::newRow("free") << 14 << QStringLiteral(" Ctrl+K ") << false
                              << QStringLiteral("Ctrl+K");
        QTest::newRow("cleared") << 14 << QString() << false << QString();
        QTest::newRow("a word is stored as typed")
            << 3 << QStringLiteral("hello") << false << QStringLiteral("hello");
    }
    void shortcutChanges()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, stored);
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        OptionsShortcutsPage *page = dlg.shortcutsPage();
        // Change stays disabled until a row is selected.
        QVERIFY(!page->changeButton()->isEnabled());
        page->list()->setCurrentItem(page->list()->topLevelItem(row));
        QVERIFY(page->changeButton()->isEnabled());
        const QString old = page->rows()[row];
        dlg.setExecHook([&](QDialog &dialog) {
            auto &e = dynamic_cast<TEditShortCutFrm &>(dialog);
            // The editor opens titled Change shortcut, with the old value in the label and
            // prefilled in the edit; an empty old value shows the NONE SPESIFIED text instead.
            [&] {
                QCOMPARE(e.windowTitle(), QStringLiteral("Change shortcut"));
                QCOMPARE(e.oldShortcutLabel()->text(),
                         old.isEmpty() ? QStringLiteral("NONE SPESIFIED") : old);
                QCOMPARE(e.newShortcutEdit()->text(), old);
            }();
            e.newShortcutEdit()->setText(typed);
            return int(QDialog::Accepted);
        });
        if (refused)
            d.expectInformation(QStringLiteral("Can't insert this shortcut, it already exists "
                                               "somewhere else in the program (keeping old)!"));
        page->changeButton()->click();
        // allUsed confirms that a refused change showed its notice and that no other dialog was
        // expected.
        QVERIFY(d.allUsed());
        QCOMPARE(page->rows()[row], stored);
        dlg.okButton()->click();
        // The "?" default tells a missing key from an empty stored value, so a cleared row must be
        // written as empty.
        QCOMPARE(
            s.readString(QStringLiteral("Shortcuts"), QString::number(row), QStringLiteral("?")),
            stored);
    }

    void shortcutEditorCancelChangesNothing()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        OptionsShortcutsPage *page = dlg.shortcutsPage();
        page->list()->setCurrentItem(page->list()->topLevelItem(0));
        dlg.setExecHook([](QDialog &dialog) {
            dynamic_cast<TEditShortCutFrm &>(dialog).newShortcutEdit()->setText(
                QStringLiteral("F2"));
            return int(QDialog::Rejected);
        });
        // Double-clicking a row opens the same editor; rejecting it keeps Ctrl+N even though F2
        // was typed.
        page->list()->itemDoubleClicked(page->list()->topLevelItem(0), 0);
        QCOMPARE(page->rows()[0], QStringLiteral("Ctrl+N"));
    }

    void freeShortcutOnNewMailboxBlocksOthers()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        OptionsShortcutsPage *page = dlg.shortcutsPage();
        QString next = QStringLiteral("Ctrl+K");
        dlg.setExecHook([&](QDialog &dialog) {
            dynamic_cast<TEditShortCutFrm &>(dialog).newShortcutEdit()->setText(next);
            return int(QDialog::Accepted);
        });
        // Row 17 has no default, so Ctrl+K can be given to it; it then blocks the same key on row
        // 3, which keeps its empty value.
        page->list()->setCurrentItem(page->list()->topLevelItem(17));
        page->changeShortcut();
        QCOMPARE(page->rows()[17], QStringLiteral("Ctrl+K"));
        page->list()->setCurrentItem(page->list()->topLevelItem(3));
        d.expectInformation(QStringLiteral("Can't insert this shortcut, it already exists "
                                           "somewhere else in the program (keeping old)!"));
        page->changeShortcut();
        QCOMPARE(page->rows()[3], QString());
    }

    void spellPageFromTheChecker()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("dictionaries"));
        // The dictionary files english.1-1-4.dic and german.1-0-0.dic are listed as English and
        // German, followed by Other..
        for (const char *name : {"english.1-1-4.dic", "german.1-0-0.dic"}) {
            QFile f(m_dir.filePath(QStringLiteral("dictionaries/") + QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        writeFile("[SpellCheck]\r\nAutoSpellCheck=0\r\n");
        Settings s(path());
        ScriptedDialogs d;
        FakeSpellChecker checker;
        TOptionsFrm dlg(s, d, context(&checker));
        dlg.show();
        OptionsSpellCheckPage *page = dlg.spellCheckPage();
        QStringList items;
        for (int i = 0; i < page->languages()->count(); ++i)
            items.append(page->languages()->itemText(i));
        QCOMPARE(items, (QStringList{QStringLiteral("English"), QStringLiteral("German"),
                                     QStringLiteral("Other..")}));
        // English is selected because the checker reports it as loaded.
        QCOMPARE(page->languages()->currentText(), QStringLiteral("English"));
        // The boxes follow the checker, not the file.
        QVERIFY(page->autoSpellCheck()->isChecked());
        QVERIFY(!page->ignoreSingleChar()->isChecked());
        QVERIFY(page->showHourglass()->isChecked());
        // The panel shows the checker's lime colour, not a value from the file.
        QCOMPARE(page->panelColor(), QColor(0, 255, 0));

        page->setColorChooser([](const QColor &preset) {
            [&] { QCOMPARE(preset, QColor(0, 255, 0)); }();
            return std::optional<QColor>(QColor(0x12, 0x34, 0x56));
        });
        // Clicking the panel opens the colour chooser with the current colour; its answer (red
        // 0x12, green 0x34, blue 0x56) is kept until OK.
        page->colorPanel()->click();
        page->languages()->setCurrentIndex(1);
        page->ignoreSingleChar()->setChecked(true);
        dlg.okButton()->click();
        QCOMPARE(
            s.keys(QStringLiteral("SpellCheck")),
            (QStringList{QStringLiteral("AutoSpellCheck"), QStringLiteral("DictLanguage"),
                         QStringLiteral("UnderlineColor"), QStringLiteral("IgnoreWordsWithNum"),
                         QStringLiteral("IgnoreSingleChar"), QStringLiteral("ShowHourglass")}));
        QCOMPARE(
            s.readString(QStringLiteral("SpellCheck"), QStringLiteral("DictLanguage"), QString()),
            QStringLiteral("German"));
        // The colour is written as $ and eight hex digits with blue in the high byte: red 0x12,
        // green 0x34, blue 0x56 gives $00563412, and the checker receives 0x563412.
        QCOMPARE(
            s.readString(QStringLiteral("SpellCheck"), QStringLiteral("UnderlineColor"), QString()),
            QStringLiteral("$00563412"));
        // AutoSpellCheck is written from the ticked box and replaces the file's 0.
        QCOMPARE(
            s.readString(QStringLiteral("SpellCheck"), QStringLiteral("AutoSpellCheck"), QString()),
            QStringLiteral("1"));
        QVERIFY(checker.optionsSet);
        QVERIFY(checker.opts.ignoreSingleChar);
        QCOMPARE(checker.color, quint32(0x563412));
        // OK loads only the newly chosen dictionary, and only once.
        QCOMPARE(checker.loadedLanguages, QStringList{QStringLiteral("German")});
    }

    void spellPageWithoutChecker()
    {
        Settings s(path());
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        OptionsSpellCheckPage *page = dlg.spellCheckPage();
        // Without a checker, Other.. is listed alone with nothing selected, the panel is red and
        // both ignore boxes are ticked; OK then writes no SpellCheck section.
        QCOMPARE(page->languages()->count(), 1); // "Other.." alone
        QCOMPARE(page->languages()->currentIndex(), -1);
        QCOMPARE(page->panelColor(), QColor(Qt::red));
        QVERIFY(page->ignoreSingleChar()->isChecked());
        QVERIFY(page->ignoreWordsWithNum()->isChecked());
        dlg.okButton()->click();
        QVERIFY(!s.sectionExists(QStringLiteral("SpellCheck")));
    }

    void otherLanguageOffersTheDownloadAndWritesNothing_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void otherLanguageOffersTheDownloadAndWritesNothing()
    {
        QFETCH(bool, yes);
        writeFile("[SpellCheck]\r\nDictLanguage=English\r\nUnderlineColor=clBlue\r\n");
        Settings s(path());
        ScriptedDialogs d;
        FakeSpellChecker checker;
        TOptionsFrm dlg(s, d, context(&checker));
        dlg.show();
        OptionsSpellCheckPage *page = dlg.spellCheckPage();
        QStringList opened;
        // URLs go to this opener rather than to a browser, so the test sees whether the download
        // page was asked for.
        page->setUrlOpener([&](const QString &url) { opened.append(url); });
        const int other = page->languages()->findText(QStringLiteral("Other.."));
        page->languages()->setCurrentIndex(other);
        d.expectMessage(
            QStringLiteral("You can download dictionaries for the following languages from the "
                           "program webpage: czech, danish, dutch, italian, german, spanish, "
                           "japanese, latin, norwegian, polish, russian and turkish. Do you want "
                           "to visit the program homepage to download one of these languages?"),
            QStringLiteral("Information"), Dialogs::Icon::Information, Dialogs::Yes | Dialogs::No,
            yes ? Dialogs::Yes : Dialogs::No);
        // The offer comes on activation, not on setCurrentIndex. Yes opens the download page, No
        // opens nothing, and Other.. stays selected either way.
        page->languages()->activated(other);
        QCOMPARE(opened, yes ? QStringList{OptionsSpellCheckPage::downloadPage()} : QStringList());
        QCOMPARE(page->languages()->currentText(), QStringLiteral("Other.."));
        page->autoSpellCheck()->setChecked(false);
        dlg.okButton()->click();
        // With Other.. selected, OK writes nothing to SpellCheck (not even the unticked auto-check
        // box) and leaves the checker's options unset; only the two keys from the file remain.
        QCOMPARE(s.keys(QStringLiteral("SpellCheck")),
                 (QStringList{QStringLiteral("DictLanguage"), QStringLiteral("UnderlineColor")}));
        QVERIFY(!checker.optionsSet);
    }

    void failedWriteKeepsTheDialogOpen()
    {
        // A settings path that names a folder cannot be written, whoever runs the test.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked.ini"));
        QVERIFY(QDir().mkpath(blocked));
        Settings s(blocked);
        ScriptedDialogs d;
        TOptionsFrm dlg(s, d, context());
        dlg.show();
        d.expectMessage(QStringLiteral("Unable to write to %1").arg(blocked),
                        QStringLiteral("Brightfern mail"), Dialogs::Icon::Error, Dialogs::Ok,
                        Dialogs::Ok);
        // A failed write shows an error naming the file, leaves the dialog open and leaves its
        // result at 0.
        dlg.okButton()->click();
        QVERIFY(d.allUsed());
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
    }
};

QTEST_MAIN(TstOptionsDialog)
#include "tst_optionsdialog.moc"
