/*
 * Runs the address book dialog. One list mirrors the stored entries and the other holds the
 * recipients of the message being written. The constructor builds both lists and their buttons,
 * wires each click to a command method and fills the entries list through load(). Entry commands
 * change the store first and then the entries list and m_ids together, keeping row i of the list
 * paired with id m_ids[i]. Store calls go through run(), which shows a thrown error instead of
 * passing it on. Recipient commands touch only their own list, whose texts the caller reads back
 * with recipients().
 */
#include "TAdrBookFrm.h"

#include "addressbook/AddressBook.h"
#include "addressbook/ui/TNewAdrBookEntryFrm.h"
#include "assistance/HelpFile.h"
#include "assistance/ui/HelpViewer.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetDialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

namespace
{

// A row of either list; the full text is also its tip, for texts wider
// than the list.
QTreeWidgetItem *addRow(QTreeWidget *list, const QString &text)
{
    // The item's parent is the list, so it is appended as the last top-level row and the list owns
    // it.
    auto *item = new QTreeWidgetItem(list, {text});
    item->setToolTip(0, text);
    return item;
}

QTreeWidget *makeList(const char *name)
{
    auto *list = new QTreeWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setMinimumSize(230, 220);
    list->header()->setStretchLastSection(true);
    // The selection stays visible while the focus is elsewhere.
    QPalette p = list->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(p);
    return list;
}

QPushButton *makeButton(const char *text, const char *name)
{
    auto *b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default, a button that has the focus does not take over as the dialog's
    // default, so Enter keeps going to OK rather than, say, a delete button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TAdrBookFrm::TAdrBookFrm(AddressBook &book, Dialogs &dialogs, const QString &programFolder,
                         QWidget *parent)
    : QDialog(parent), m_book(book), m_dialogs(dialogs), m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("TAdrBookFrm"));
    setWindowTitle(QStringLiteral("Adress Book"));
    // The fixed-size hint, together with the SetFixedSize layout constraint below, keeps the
    // window at the size its layout asks for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_recipients = makeList("recipientsList");
    m_entries = makeList("entriesList");
    m_put = makeButton("<--", "putButton");
    m_add = makeButton("Add..", "addButton");
    m_edit = makeButton("Edit..", "editButton");
    m_deleteEntry = makeButton("Delete..", "deleteEntryButton");
    m_deleteRecipient = makeButton("Delete..", "deleteRecipientButton");
    m_ok = makeButton("OK", "okButton");
    m_ok->setDefault(true);
    m_cancel = makeButton("Cancel", "cancelButton");
    m_helpButton = makeButton("Help", "helpButton");
    // Buttons that act on a selected row start disabled; updateEntryButtons and
    // updateRecipientButton enable them once a row is selected.
    m_put->setEnabled(false);
    m_edit->setEnabled(false);
    m_deleteEntry->setEnabled(false);
    m_deleteRecipient->setEnabled(false);

    auto *group = new QGroupBox(QStringLiteral("Options:"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Current Msg Recipients:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Adress book entries:")), 0, 2);
    grid->addWidget(m_recipients, 1, 0);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_put);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_entries, 1, 2);
    auto *leftButtons = new QHBoxLayout;
    leftButtons->addWidget(m_deleteRecipient);
    leftButtons->addStretch();
    grid->addLayout(leftButtons, 2, 0);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addWidget(m_add);
    rightButtons->addWidget(m_edit);
    rightButtons->addWidget(m_deleteEntry);
    rightButtons->addStretch();
    grid->addLayout(rightButtons, 2, 2);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_helpButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_put, &QPushButton::clicked, this, [this] { putIntoRecipients(); });
    connect(m_entries, &QTreeWidget::itemDoubleClicked, this, [this] { putIntoRecipients(); });
    connect(m_deleteRecipient, &QPushButton::clicked, this, [this] { deleteRecipient(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addEntry(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editEntry(); });
    connect(m_deleteEntry, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_helpButton, &QPushButton::clicked, this, [this] { showHelp(); });
    connect(m_entries, &QTreeWidget::itemSelectionChanged, this, [this] { updateEntryButtons(); });
    connect(m_recipients, &QTreeWidget::itemSelectionChanged, this,
            [this] { updateRecipientButton(); });
    // Focus-in on either list also refreshes the buttons, through eventFilter, besides the
    // selection-change signals above.
    m_entries->installEventFilter(this);
    m_recipients->installEventFilter(this);

    // Store errors from load() are not caught here, so they leave the constructor.
    load();
}

void TAdrBookFrm::load()
{
    // Both are cleared before refilling, so the rows and m_ids end with the same length and order.
    m_entries->clear();
    m_ids.clear();
    for (const AddressBookEntry &e : m_book.entries()) {
        addRow(m_entries, e.displayText());
        m_ids.append(e.id);
    }
}

bool TAdrBookFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_entries)
            updateEntryButtons();
        else if (watched == m_recipients)
            updateRecipientButton();
    }
    // Only focus-in is looked at, and the event is always passed on, so nothing is filtered out.
    return QDialog::eventFilter(watched, event);
}

void TAdrBookFrm::updateEntryButtons()
{
    // Edit, delete and "<--" all need the selected entry, so one flag drives all three.
    const bool selected = selectedEntry() >= 0;
    m_edit->setEnabled(selected);
    m_deleteEntry->setEnabled(selected);
    m_put->setEnabled(selected);
}

void TAdrBookFrm::updateRecipientButton()
{
    m_deleteRecipient->setEnabled(!m_recipients->selectedItems().isEmpty());
}

int TAdrBookFrm::selectedEntry() const
{
    const QList<QTreeWidgetItem *> items = m_entries->selectedItems();
    // Single selection leaves at most one item; its top-level index is both the row and the index
    // into m_ids. -1 means nothing is selected.
    return items.isEmpty() ? -1 : m_entries->indexOfTopLevelItem(items.first());
}

void TAdrBookFrm::setRecipients(const QStringList &recipients)
{
    // Replaces any rows already there; the texts are shown as given, with no check against the
    // address book.
    m_recipients->clear();
    for (const QString &r : recipients)
        addRow(m_recipients, r);
}

QStringList TAdrBookFrm::recipients() const
{
    QStringList list;
    for (int i = 0; i < m_recipients->topLevelItemCount(); ++i)
        list.append(m_recipients->topLevelItem(i)->text(0));
    return list;
}

QStringList TAdrBookFrm::entryTexts() const
{
    QStringList list;
    for (int i = 0; i < m_entries->topLevelItemCount(); ++i)
        list.append(m_entries->topLevelItem(i)->text(0));
    return list;
}

void TAdrBookFrm::run(const std::function<void()> &command)
{
    runCommand(m_dialogs, command);
}

void TAdrBookFrm::putIntoRecipients()
{
    const int row = selectedEntry();
    if (row < 0) {
        m_dialogs.information(
            QStringLiteral("Please select the adress to put in message recipients list first!"));
        return;
    }
    // The display text is copied as it is, with no check for a recipient already listed, so
    // putting the same entry twice lists it twice.
    addRow(m_recipients, m_entries->topLevelItem(row)->text(0));
}

void TAdrBookFrm::deleteRecipient()
{
    const QList<QTreeWidgetItem *> items = m_recipients->selectedItems();
    if (items.isEmpty()) {
        m_dialogs.information(QStringLiteral("Please select the message recipients you want to "
                                             "remove before pressing the delete button!"));
        return;
    }
    // Deleting a QTreeWidgetItem takes it out of its tree; the button is then refreshed because
    // the selection may now be empty.
    delete items.first();
    updateRecipientButton();
}

void TAdrBookFrm::addEntry()
{
    TNewAdrBookEntryFrm dialog(this);
    // A cancelled dialog returns here with the store untouched.
    if (execDialog(m_exec, dialog) != QDialog::Accepted)
        return;
    const AddressBookEntry entry = dialog.entry();
    // The lambda runs before run() returns, so its reference captures are still live. If add()
    // throws, no row or id is appended, and the list and m_ids stay in step.
    run([&] {
        const qint64 id = m_book.add(entry);
        addRow(m_entries, entry.displayText());
        m_ids.append(id);
    });
}

void TAdrBookFrm::editEntry()
{
    const int row = selectedEntry();
    if (row < 0) {
        m_dialogs.information(QStringLiteral("Please select the message book entry you want to "
                                             "edit before pressing the edit button!"));
        return;
    }
    run([&] {
        // The dialog is filled from the stored entry, not from the row's text; when find() returns
        // nothing the dialog opens empty.
        const qint64 id = m_ids.at(row);
        const std::optional<AddressBookEntry> stored = m_book.find(id);
        TNewAdrBookEntryFrm dialog(this);
        if (stored)
            dialog.setEntry(*stored);
        // This returns from the lambda only, which ends the command with nothing changed.
        if (execDialog(m_exec, dialog) != QDialog::Accepted)
            return;
        const AddressBookEntry entry = dialog.entry();
        // The store is updated before the row, so a thrown error leaves the old text showing. Text
        // and tip are both refreshed because addRow set them to the same text.
        m_book.update(id, entry);
        m_entries->topLevelItem(row)->setText(0, entry.displayText());
        m_entries->topLevelItem(row)->setToolTip(0, entry.displayText());
    });
}

void TAdrBookFrm::deleteEntry()
{
    const int row = selectedEntry();
    if (row < 0) {
        m_dialogs.information(QStringLiteral("Please select the message book entry you want to "
                                             "remove before pressing the delete button!"));
        return;
    }
    // Answering no returns before the store is touched.
    if (!m_dialogs.question(
            QStringLiteral("Are you sure you want to delete this adress book item?")))
        return;
    run([&] {
        // The store goes first. Only when remove() returns are the id and the row dropped, at the
        // same index. For example, deleting row 1 of three moves the old row 2 to index 1 in both,
        // so later rows keep matching their ids.
        m_book.remove(m_ids.at(row));
        m_ids.removeAt(row);
        // takeTopLevelItem detaches the item and leaves its ownership to the caller, hence the
        // delete.
        delete m_entries->takeTopLevelItem(row);
        // Refreshes the buttons for whatever selection remains once the row is gone.
        updateEntryButtons();
    });
}

void TAdrBookFrm::showHelp()
{
    // A hook set by setHelpHook replaces the viewer; either way the topic is the one helpTopic()
    // names.
    if (m_help)
        m_help(helpTopic());
    else
        HelpViewer::showTopic(HelpFile::path(m_programFolder), helpTopic(), this);
}

} // namespace bf
