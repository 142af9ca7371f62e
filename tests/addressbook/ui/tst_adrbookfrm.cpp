// The address book window, its entry dialog, the picker for recipients
// fields and completion while typing.
#include "ScriptedDialogs.h"
#include "addressbook/AddressBook.h"
#include "addressbook/RecipientField.h"
#include "addressbook/ui/AddressBookPicker.h"
#include "addressbook/ui/RecipientCompleter.h"
#include "addressbook/ui/TAdrBookFrm.h"
#include "addressbook/ui/TNewAdrBookEntryFrm.h"
#include "store/TDataForm.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace bf;

namespace
{

// Sets only name and email; every other field of the entry keeps its default value.
AddressBookEntry entry(const QString &name, const QString &email)
{
    AddressBookEntry e;
    e.name = name;
    e.email = email;
    return e;
}

// Answers entry dialogs from a queue: each answer fills the fields (or
// checks them) and gives OK or Cancel.
struct EntryAnswers {
    // One answer per dialog, used front to back, so a test must queue the answer before the call
    // that opens the dialog.
    QList<std::function<int(TNewAdrBookEntryFrm &)>> queue;
    ExecHook hook()
    {
        // The hook captures this, so the EntryAnswers must stay alive for as long as the window
        // can still open an entry dialog.
        return [this](QDialog &d) {
            auto *frm = qobject_cast<TNewAdrBookEntryFrm *>(&d);
            // A dialog of another type, or one with no answer left, is answered Rejected with a
            // warning, so an unplanned dialog cancels instead of stopping the test.
            if (!frm || queue.isEmpty()) {
                qWarning("unexpected dialog");
                return int(QDialog::Rejected);
            }
            // takeFirst removes the answer so it is used once; the int it returns is taken as the
            // dialog's result.
            return queue.takeFirst()(*frm);
        };
    }
};

} // namespace

class TstAdrBookFrm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Each test builds its AddressBook objects on this store; several AddressBook objects over it
    // see the same entries.
    std::unique_ptr<TDataForm> m_data;
    // Message boxes are scripted: a test registers each expected message with expect... before the
    // call that shows it, and allUsed reports whether every one was consumed.
    std::unique_ptr<ScriptedDialogs> m_dialogs;

    // The window works on the given book, sends its message boxes through m_dialogs and is given
    // the temporary folder.
    std::unique_ptr<TAdrBookFrm> open(AddressBook &book)
    {
        return std::make_unique<TAdrBookFrm>(book, *m_dialogs, m_dir->path());
    }
    // Row -1 means no current item and no selection; clearSelection also drops selected rows, so
    // the buttons that need a selection see none.
    static void select(QTreeWidget *list, int row)
    {
        list->setCurrentItem(row < 0 ? nullptr : list->topLevelItem(row));
        if (row < 0)
            list->clearSelection();
    }

private slots:
    // Qt Test runs init before each test function, so each test starts from an empty folder, store
    // and dialog script.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<TDataForm>(m_dir->path());
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    // Teardown runs in reverse order of creation, so the store goes before the folder it was
    // opened in is removed.
    void cleanup()
    {
        m_dialogs.reset();
        m_data.reset();
        m_dir.reset();
    }

    // Shows how rows are built: "name <email>", the email alone when the name is only spaces, and
    // "<>" after the name when the email is empty.
    void controlsAndStartState()
    {
        AddressBook book(*m_data);
        book.add(entry(QStringLiteral("Ann"), QStringLiteral("ann@x.org")));
        // A name of spaces only counts as no name; the row shows just the address.
        book.add(entry(QStringLiteral("  "), QStringLiteral("blank@x.org")));
        book.add(entry(QStringLiteral("No Address"), QString()));
        auto w = open(book);
        QCOMPARE(w->windowTitle(), QStringLiteral("Adress Book"));
        QCOMPARE(w->entryTexts(),
                 QStringList({QStringLiteral("Ann <ann@x.org>"), QStringLiteral("blank@x.org"),
                              QStringLiteral("No Address <>")}));
        // One identifier per shown row, in the same order as entryTexts.
        QCOMPARE(w->identifiers().size(), 3);
        QStringList labels;
        // Only the presence of each label is checked, not where it stands.
        for (const QLabel *l : w->findChildren<QLabel *>())
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral("Current Msg Recipients:")));
        QVERIFY(labels.contains(QStringLiteral("Adress book entries:")));
        QCOMPARE(w->findChild<QGroupBox *>()->title(), QStringLiteral("Options:"));
        QCOMPARE(w->putButton()->text(), QStringLiteral("<--"));
        QCOMPARE(w->deleteEntryButton()->text(), QStringLiteral("Delete.."));
        QCOMPARE(w->deleteRecipientButton()->text(), QStringLiteral("Delete.."));
        // With nothing selected, Add is the only one of these buttons that works.
        QVERIFY(!w->putButton()->isEnabled());
        QVERIFY(!w->editButton()->isEnabled());
        QVERIFY(!w->deleteEntryButton()->isEnabled());
        QVERIFY(!w->deleteRecipientButton()->isEnabled());
        QVERIFY(w->addButton()->isEnabled());

        // Selecting an entry enables its three buttons; clearing disables them.
        select(w->entriesList(), 1);
        QVERIFY(w->putButton()->isEnabled());
        QVERIFY(w->editButton()->isEnabled());
        QVERIFY(w->deleteEntryButton()->isEnabled());
        select(w->entriesList(), -1);
        QVERIFY(!w->editButton()->isEnabled());
        // Recipients are set directly; selecting one enables the delete button for recipients.
        w->setRecipients({QStringLiteral("a@b")});
        select(w->recipientsList(), 0);
        QVERIFY(w->deleteRecipientButton()->isEnabled());
    }

    // With an empty book and no selection, each of the four actions shows an information message
    // instead of acting; allUsed then confirms that all four were shown.
    void refusals()
    {
        AddressBook book(*m_data);
        auto w = open(book);
        m_dialogs->expectInformation(
            QStringLiteral("Please select the adress to put in message recipients list first!"));
        w->putIntoRecipients();
        m_dialogs->expectInformation(
            QStringLiteral("Please select the message recipients you want "
                           "to remove before pressing the delete button!"));
        w->deleteRecipient();
        m_dialogs->expectInformation(QStringLiteral("Please select the message book entry you want "
                                                    "to edit before pressing the edit button!"));
        w->editEntry();
        m_dialogs->expectInformation(
            QStringLiteral("Please select the message book entry you want "
                           "to remove before pressing the delete button!"));
        w->deleteEntry();
        QVERIFY(m_dialogs->allUsed());
    }

    // The entry dialog is checked on its own, without an address book window.
    void entryDialog()
    {
        TNewAdrBookEntryFrm d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Address book entry"));
        // Tab order follows the seven fields.
        const QList<QLineEdit *> order{d.nameEdit,  d.emailEdit, d.urlEdit,  d.adressEdit,
                                       d.phoneEdit, d.faxEdit,   d.otherEdit};
        // For each field, follow the focus chain past widgets without tab focus, such as labels,
        // and expect the next field in the list.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *next = order[i]->nextInFocusChain();
            while (next && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next, static_cast<QWidget *>(order[i + 1]));
        }
        QStringList labels;
        // findChildren lists labels in child order, so this also pins the order in which the
        // labels are created.
        for (const QLabel *l : d.findChildren<QLabel *>())
            labels << l->text();
        QCOMPARE(labels, QStringList({QStringLiteral("Name:"), QStringLiteral("Email:"),
                                      QStringLiteral("URL:"), QStringLiteral("Address:"),
                                      QStringLiteral("Phone:"), QStringLiteral("Fax:"),
                                      QStringLiteral("Other info:")}));
    }

    // Added, edited and deleted while the window is open: the new row itself
    // is changed, and a recipient taken from it stays.
    void addEditDeleteInOneVisit()
    {
        AddressBook book(*m_data);
        // The id of the first entry is kept to show later that editing and deleting the new row
        // never touch it.
        const qint64 old = book.add(entry(QStringLiteral("Old"), QStringLiteral("old@x.org")));
        auto w = open(book);
        EntryAnswers answers;
        // The hook takes the place of exec for entry dialogs opened by this window.
        w->setExecHook(answers.hook());

        answers.queue << [](TNewAdrBookEntryFrm &d) {
            d.nameEdit->setText(QStringLiteral("New One"));
            d.emailEdit->setText(QStringLiteral("new@x.org"));
            d.otherEdit->setText(QStringLiteral("it's me"));
            return int(QDialog::Accepted);
        };
        w->addEntry();
        QCOMPARE(w->entryTexts().last(), QStringLiteral("New One <new@x.org>"));
        // identifiers runs parallel to entryTexts, so its last id is the row just added.
        const qint64 added = w->identifiers().last();
        QVERIFY(added != old);
        QCOMPARE(book.find(added)->other, QStringLiteral("it's me"));

        // A cancelled add stores nothing.
        answers.queue << [](TNewAdrBookEntryFrm &d) {
            d.nameEdit->setText(QStringLiteral("Never"));
            return int(QDialog::Rejected);
        };
        w->addEntry();
        // Still two entries: Old and New One; the rejected "Never" was not stored.
        QCOMPARE(book.entries().size(), 2);

        // Row 1 is New One, because it was appended after Old.
        select(w->entriesList(), 1);
        w->putIntoRecipients();
        w->putIntoRecipients(); // the same entry may be taken twice
        QCOMPARE(w->recipients(), QStringList({QStringLiteral("New One <new@x.org>"),
                                               QStringLiteral("New One <new@x.org>")}));

        // The edit dialog must open filled from the stored entry; if not, the answer rejects and
        // the checks below fail. Clearing the name makes the row show only the email.
        answers.queue << [](TNewAdrBookEntryFrm &d) {
            if (d.nameEdit->text() != QLatin1String("New One") ||
                d.otherEdit->text() != QLatin1String("it's me"))
                return int(QDialog::Rejected);
            d.nameEdit->setText(QString());
            return int(QDialog::Accepted);
        };
        w->editEntry();
        QCOMPARE(w->entryTexts().last(), QStringLiteral("new@x.org"));
        QCOMPARE(book.find(added)->name, QString());
        QCOMPARE(book.find(old)->name, QStringLiteral("Old"));

        // The selection on row 1 is still in place: No keeps the entry, Yes deletes it from the
        // book and from both lists.
        m_dialogs->expectQuestion(
            QStringLiteral("Are you sure you want to delete this adress book item?"), false);
        w->deleteEntry();
        QCOMPARE(book.entries().size(), 2);
        m_dialogs->expectQuestion(
            QStringLiteral("Are you sure you want to delete this adress book item?"), true);
        w->deleteEntry();
        QVERIFY(!book.find(added));
        QCOMPARE(w->entryTexts(), QStringList{QStringLiteral("Old <old@x.org>")});
        QCOMPARE(w->identifiers(), QList<qint64>{old});
        // The recipients taken from it are plain texts and stay.
        QCOMPARE(w->recipients().size(), 2);

        // Deleting a selected recipient removes that one copy and leaves the other.
        select(w->recipientsList(), 0);
        w->deleteRecipient();
        QCOMPARE(w->recipients().size(), 1);
    }

    // The window must be shown and exposed for mouse events to reach the list's viewport; the
    // click selects the row, then the double click puts it into the recipients.
    void doubleClickPutsTheEntry()
    {
        AddressBook book(*m_data);
        book.add(entry(QStringLiteral("Ann"), QStringLiteral("ann@x.org")));
        auto w = open(book);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTreeWidget *list = w->entriesList();
        // Both clicks land on the centre of row 0's rectangle.
        const QRect r = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w->recipients(), QStringList{QStringLiteral("Ann <ann@x.org>")});
    }

    // The help button hands the topic to the help hook instead of opening help.
    void help()
    {
        AddressBook book(*m_data);
        auto w = open(book);
        QString topic;
        w->setHelpHook([&topic](const QString &t) { topic = t; });
        w->helpButton()->click();
        QCOMPARE(topic, QStringLiteral("HID_ADRESSBOOK"));
    }

    // Each row gives the recipients field text and the addresses the window is expected to list.
    // Parts without "@" are dropped, as in "just a name" and "Bob", and spaces after commas are
    // trimmed.
    void picker_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one address")
            << "Ann <ann@x.org>" << QStringList{QStringLiteral("Ann <ann@x.org>")};
        QTest::newRow("no @") << "just a name" << QStringList();
        QTest::newRow("commas") << "a@x.org,Bob, c@y.org"
                                << QStringList(
                                       {QStringLiteral("a@x.org"), QStringLiteral("c@y.org")});
    }
    // The field's addresses come in; OK writes the list back joined by ",".
    void picker()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, shown);
        // A short-lived AddressBook writes Zed to the store; the picker then reads the store on
        // its own.
        AddressBook(*m_data).add(entry(QStringLiteral("Zed"), QStringLiteral("zed@z.org")));
        AddressBookPicker picker(*m_data, *m_dialogs, m_dir->path());
        QStringList seen;
        // The hook records the recipients the window opened with, puts the first entry (Zed) and
        // accepts.
        picker.setExecHook([&seen](TAdrBookFrm &w) {
            seen = w.recipients();
            w.entriesList()->setCurrentItem(w.entriesList()->topLevelItem(0));
            w.putIntoRecipients();
            return int(QDialog::Accepted);
        });
        const QString result = picker.pick(field);
        QCOMPARE(seen, shown);
        QCOMPARE(result,
                 RecipientField::join(shown + QStringList{QStringLiteral("Zed <zed@z.org>")}));
    }

    // On Cancel the field text stays, although the window cleared its recipients; an entry added
    // to the book during the visit stays stored.
    void pickerCancelKeepsTheFieldButNotTheAdditions()
    {
        AddressBookPicker picker(*m_data, *m_dialogs, m_dir->path());
        EntryAnswers answers;
        answers.queue << [](TNewAdrBookEntryFrm &d) {
            d.emailEdit->setText(QStringLiteral("kept@x.org"));
            return int(QDialog::Accepted);
        };
        // The entry dialog opened by the picker's window is answered from the queue.
        picker.setEntryExecHook(answers.hook());
        picker.setExecHook([](TAdrBookFrm &w) {
            w.addEntry();
            w.setRecipients({});
            return int(QDialog::Rejected);
        });
        QLineEdit field(QStringLiteral("a@x.org, b@y.org"));
        picker.pickInto(&field);
        QCOMPARE(field.text(), QStringLiteral("a@x.org, b@y.org"));
        QCOMPARE(AddressBook(*m_data).entries().size(), 1);
        QCOMPARE(AddressBook(*m_data).entries().first().email, QStringLiteral("kept@x.org"));
    }

    // Removing the only recipient and pressing OK writes an empty text into the field.
    void pickerOkWithAnEmptyListEmptiesTheField()
    {
        AddressBookPicker picker(*m_data, *m_dialogs, m_dir->path());
        picker.setExecHook([](TAdrBookFrm &w) {
            w.recipientsList()->setCurrentItem(w.recipientsList()->topLevelItem(0));
            w.deleteRecipient();
            return int(QDialog::Accepted);
        });
        QLineEdit field(QStringLiteral("a@x.org"));
        picker.pickInto(&field);
        QCOMPARE(field.text(), QString());
    }

    // Completion offers names and addresses after the last comma, ignoring
    // case, and changes the field only when one is chosen.
    void completion()
    {
        AddressBook book(*m_data);
        book.add(entry(QStringLiteral("Ann Lee"), QStringLiteral("ann@x.org")));
        book.add(entry(QStringLiteral("Bob"), QStringLiteral("bob@annex.org")));
        book.add(entry(QStringLiteral("Carl"), QStringLiteral("carl@y.org")));
        QLineEdit field;
        field.show();
        // The function given to attach builds a new AddressBook each time it is called, so every
        // reload sees what the store holds at that moment.
        auto *c = RecipientCompleter::attach(&field,
                                             [this] { return AddressBook(*m_data).completions(); });
        // Only the text after the last comma counts: "AN" matches "Ann Lee" by name and Bob
        // through "annex" in his address, ignoring case; Carl matches neither way.
        field.setText(QStringLiteral("carl@y.org, AN"));
        c->update(field.text());
        QCOMPARE(c->completionCount(), 2);
        QStringList offered;
        // setCurrentRow returns false past the last row, which ends the loop.
        for (int i = 0; c->setCurrentRow(i); ++i)
            offered << c->currentCompletion();
        QCOMPARE(offered, QStringList({QStringLiteral("Ann Lee <ann@x.org>"),
                                       QStringLiteral("Bob <bob@annex.org>")}));
        QCOMPARE(field.text(), QStringLiteral("carl@y.org, AN"));
        // Highlighting a row leaves the field alone.
        c->popup()->setCurrentIndex(c->completionModel()->index(1, 0));
        QCOMPARE(field.text(), QStringLiteral("carl@y.org, AN"));
        c->choose(QStringLiteral("Bob <bob@annex.org>"));
        QCOMPARE(field.text(), QStringLiteral("carl@y.org, Bob <bob@annex.org>"));

        // Entries added later are offered once the field gets the focus again.
        book.add(entry(QStringLiteral("Dora"), QStringLiteral("dora@z.org")));
        // reload calls the function given to attach again, so Dora, stored after attach, can now
        // be offered.
        c->reload();
        // "do" matches only Dora, so she is the current completion.
        c->update(QStringLiteral("do"));
        QCOMPARE(c->currentCompletion(), QStringLiteral("Dora <dora@z.org>"));
    }
};

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TstAdrBookFrm)
#include "tst_adrbookfrm.moc"
