/*
 * Builds and runs the custom-mailbox dialog. The constructor lays out the widgets, fills the list
 * from the store's names and begins the store's transaction. Add, Rename and Delete go through
 * run(), which hands them to runCommand with the dialog's Dialogs. Each asks the CustomMailboxes
 * object first and changes the list widget only when the Result it returns says so. Ok commits and
 * Cancel rolls back.
 */
#include "TNewMailBoxFrm.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/ui/WidgetDialogs.h"
#include "mailboxes/ui/TRenameMailboxFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

// m_mailboxes is built from data and settings before any widget exists; its transaction is begun
// only at the end of the body.
TNewMailBoxFrm::TNewMailBoxFrm(TDataForm &data, Settings &settings, Dialogs &dialogs,
                               QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs), m_mailboxes(data, settings)
{
    setObjectName(QStringLiteral("newMailBoxFrm"));
    setWindowTitle(QStringLiteral("New / edit custom mailboxes"));
    // A fixed border and no title-bar buttons: the dialog ends by Ok or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *group = new QGroupBox(QStringLiteral("Mailbox:"), this);
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("mailboxName"));
    m_add = new QPushButton(QStringLiteral("Add"), group);
    m_list = new QTreeWidget(group);
    m_list->setObjectName(QStringLiteral("customMailboxList"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Custom mailboxes")});
    m_list->header()->setSectionsClickable(false);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMinimumSize(260, 200);
    m_rename = new QPushButton(QStringLiteral("Rename.."), group);
    m_delete = new QPushButton(QStringLiteral("Delete.."), group);

    auto *groupLayout = new QGridLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("Enter mailbox name:"), group), 0, 0, 1, 2);
    groupLayout->addWidget(m_name, 1, 0);
    groupLayout->addWidget(m_add, 1, 1);
    groupLayout->addWidget(m_list, 2, 0, 3, 1);
    groupLayout->addWidget(m_rename, 2, 1);
    groupLayout->addWidget(m_delete, 3, 1);
    groupLayout->setRowStretch(4, 1);

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Return in the name box adds the name; it never closes the dialog.
    for (QPushButton *b : {m_rename, m_delete, m_ok, m_cancel})
        b->setAutoDefault(false);
    m_add->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Add, Rename and Delete run through run(), so runCommand handles them with m_dialogs; Ok and
    // Cancel are called directly.
    connect(m_add, &QPushButton::clicked, this, [this] { run([this] { add(); }); });
    connect(m_rename, &QPushButton::clicked, this, [this] { run([this] { renameSelected(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { run([this] { deleteSelected(); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    // The names are read before begin(), and m_openingCount keeps their count for openingCount();
    // later edits in the dialog do not change it.
    const QStringList names = m_mailboxes.names();
    m_openingCount = int(names.size());
    for (const QString &name : names)
        new QTreeWidgetItem(m_list, QStringList{name});
    m_mailboxes.begin();
    m_name->setFocus();
}

TNewMailBoxFrm::~TNewMailBoxFrm() = default; // an open transaction is rolled back

void TNewMailBoxFrm::run(const std::function<void()> &command)
{
    runCommand(m_dialogs, command);
}

// After the base class has shown it, the frame (title bar included) is centred on its screen's
// available area; with no screen the position is left as it is.
void TNewMailBoxFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Reads the list widget, not the store, taking top-level rows from top to bottom.
QStringList TNewMailBoxFrm::names() const
{
    QStringList list;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        list.append(m_list->topLevelItem(i)->text(0));
    return list;
}

void TNewMailBoxFrm::add()
{
    const QString typed = m_name->text();
    // The store judges the typed text, and the new row shows r.name, the name the store returns,
    // not the text as typed.
    const CustomMailboxes::Result r = m_mailboxes.add(typed);
    switch (r.outcome) {
    case CustomMailboxes::Outcome::Refused:
        // The text stays, so that it can be mended.
        m_dialogs.information(r.message);
        return;
    case CustomMailboxes::Outcome::Done:
        new QTreeWidgetItem(m_list, QStringList{r.name});
        break;
    // A duplicate adds no row but still clears the name box, as Done does.
    case CustomMailboxes::Outcome::Duplicate:
        break;
    }
    m_name->clear();
}

void TNewMailBoxFrm::renameSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // A current item can exist without being selected, so both are checked.
    if (!item || !item->isSelected()) {
        m_dialogs.information(QStringLiteral("Please select the mailbox to edit first!"));
        return;
    }
    TRenameMailboxFrm rename(this);
    rename.setOldName(item->text(0));
    // The rename dialog is run through m_exec; any result but Accepted leaves both the store and
    // the list as they were.
    if (execDialog(m_exec, rename) != QDialog::Accepted)
        return;
    // The old name is taken from the row, and the row shows r.name only after the store has done
    // the rename.
    const CustomMailboxes::Result r = m_mailboxes.rename(item->text(0), rename.newName());
    if (!r.done()) {
        m_dialogs.information(r.message);
        return;
    }
    item->setText(0, r.name);
}

void TNewMailBoxFrm::deleteSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        m_dialogs.information(QStringLiteral("Please select the mailbox to delete first!"));
        return;
    }
    if (!m_dialogs.question(QStringLiteral(
            "Are you sure you want to delete this mailbox? This operation is not reversible!")))
        return;
    const CustomMailboxes::Result r = m_mailboxes.remove(item->text(0));
    // The note about fixed settings comes before the outcome is checked, so it is shown even when
    // the removal then fails.
    if (r.settingsFixed)
        m_dialogs.information(CustomMailboxes::settingsFixedMessage());
    if (!r.done()) {
        m_dialogs.information(r.message);
        return;
    }
    // Deleting the item also takes its row out of the tree.
    delete item;
}

void TNewMailBoxFrm::ok()
{
    // committed() decides how the dialog ends, and on failure it calls QDialog::reject() rather
    // than this class's reject(), so rollback() is not run after the failed commit.
    run([this] { m_mailboxes.commit(); });
    // A commit that failed undid everything: the dialog ends as if cancelled.
    if (m_mailboxes.committed())
        QDialog::accept();
    else
        QDialog::reject();
}

void TNewMailBoxFrm::reject()
{
    // Cancel, Escape and any other rejection end here, so the transaction is rolled back before
    // the dialog closes.
    m_mailboxes.rollback();
    QDialog::reject();
}

} // namespace bf
