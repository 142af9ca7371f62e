/*
 * Builds the "Check mail behavior" page: two identical control groups, for checked and for
 * unchecked items, and a list of attachment extensions to skip. makeGroup creates each group's
 * transfer box, mailbox combo and delete/keep radio pair. fillGroup and writeGroup move one group
 * to and from its own settings section, under a transfer key the caller supplies. The skip list
 * can be edited only while its box is ticked: skipToggled recomputes which controls are enabled
 * and the list's text colour, and the event filter stops clicks on the list while the box is off.
 * writeSkipList erases SkipAttachments, then rewrites it as a count plus entries keyed 0, 1, 2 and
 * so on.
 */
#include "OptionsCheckMailPage.h"

#include "settings/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

namespace
{
// Section and count key shared by fill and writeSkipList.
const QString skipSection()
{
    return QStringLiteral("SkipAttachments");
}
const QString countKey()
{
    return QStringLiteral("FileTypeCount");
}
} // namespace

// Each group gets its own QButtonGroup, so its two radio buttons exclude each other but not the
// other group's pair. Delete from server starts chosen, and the combo stays disabled until the
// transfer box is ticked.
OptionsCheckMailPage::ItemGroup OptionsCheckMailPage::makeGroup(const QStringList &mailboxes)
{
    ItemGroup g;
    g.transfer = new QCheckBox(QStringLiteral("Transfer to mailbox:"), this);
    g.mailbox = new QComboBox(this);
    g.mailbox->addItems(mailboxes);
    g.mailbox->setEnabled(false);
    g.deleteFromServer = new QRadioButton(QStringLiteral("Delete from server"), this);
    g.keepOnServer = new QRadioButton(QStringLiteral("Keep on server"), this);
    auto *choice = new QButtonGroup(this);
    choice->addButton(g.deleteFromServer);
    choice->addButton(g.keepOnServer);
    g.deleteFromServer->setChecked(true);
    // Copied into a local so the lambda captures the combo pointer by value instead of the struct
    // g, which no longer exists once makeGroup returns.
    QComboBox *box = g.mailbox;
    connect(g.transfer, &QCheckBox::toggled, this, [box](bool on) {
        box->setEnabled(on);
        // A ticked box always names a mailbox, so OK never stores an empty
        // target for the messages.
        if (on && box->currentIndex() < 0)
            box->setCurrentIndex(0);
    });
    return g;
}

OptionsCheckMailPage::OptionsCheckMailPage(const QStringList &customMailboxes, QWidget *parent)
    : QWidget(parent)
{
    const QStringList mailboxes =
        QStringList{QStringLiteral("In"), QStringLiteral("Trash")} + customMailboxes;
    // Both groups are built from the same list, which starts with In, so index 0 is In in each.
    m_checked = makeGroup(mailboxes);
    m_unchecked = makeGroup(mailboxes);

    auto groupBox = [this](const QString &title, const ItemGroup &g) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QGridLayout(box);
        grid->addWidget(g.transfer, 0, 0);
        grid->addWidget(g.mailbox, 0, 1);
        grid->addWidget(g.deleteFromServer, 1, 0);
        grid->addWidget(g.keepOnServer, 1, 1);
        return box;
    };

    auto *all = new QGroupBox(QStringLiteral("All items (checked and unchecked):"), this);
    m_skip = new QCheckBox(QStringLiteral("Skip attachments of spesified types:"), all);
    m_extension = new QLineEdit(all);
    m_add = new QPushButton(QStringLiteral("Add.."), all);
    m_list = new QTreeWidget(all);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("File extension types")});
    // 426 is the width while the list holds fewer than 4 rows; updateListWidth narrows it to 409
    // from 4 rows on.
    m_list->setColumnWidth(0, 426);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sits on the viewport because mouse presses on a tree's rows arrive there, not at
    // the tree widget itself.
    m_list->viewport()->installEventFilter(this);
    m_delete = new QPushButton(QStringLiteral("Delete.."), all);
    auto *extensionLabel = new QLabel(QStringLiteral("File extension:"), all);

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(extensionLabel);
    editRow->addWidget(m_extension, 1);
    editRow->addWidget(m_add);
    auto *allLayout = new QVBoxLayout(all);
    allLayout->addWidget(m_skip);
    allLayout->addLayout(editRow);
    allLayout->addWidget(m_list, 1);
    allLayout->addWidget(m_delete, 0, Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groupBox(QStringLiteral("Checked items:"), m_checked));
    layout->addWidget(groupBox(QStringLiteral("Unchecked items:"), m_unchecked));
    layout->addWidget(all, 1);

    connect(m_skip, &QCheckBox::toggled, this, &OptionsCheckMailPage::skipToggled);
    // Selection changes reuse skipToggled, which keeps Delete.. enabled only while a row is
    // selected and the skip box is ticked.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &OptionsCheckMailPage::skipToggled);
    connect(m_add, &QPushButton::clicked, this, &OptionsCheckMailPage::addExtension);
    connect(m_delete, &QPushButton::clicked, this, &OptionsCheckMailPage::deleteExtension);
    // Return adds the text only while Add.. is enabled, that is while the skip box is ticked, so
    // the key does nothing the disabled button couldn't.
    connect(m_extension, &QLineEdit::returnPressed, this, [this] {
        if (m_add->isEnabled())
            addExtension();
    });
    // Sets the starting enabled states before fill runs.
    skipToggled();
}

bool OptionsCheckMailPage::eventFilter(QObject *watched, QEvent *event)
{
    // The list cannot be worked on while the skip rule is off: a click on it
    // takes the user to the box that switches it on.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress &&
        !m_skip->isChecked()) {
        m_skip->setFocus();
        // Returning true consumes the press, so the click selects no row.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OptionsCheckMailPage::skipToggled()
{
    const bool on = m_skip->isChecked();
    m_extension->setEnabled(on);
    m_add->setEnabled(on);
    m_delete->setEnabled(on && !m_list->selectedItems().isEmpty());
    QPalette p = m_list->palette();
    // The list itself stays enabled; while the rule is off only its text is greyed.
    p.setColor(QPalette::Text, on ? QColor(Qt::black) : QColor(Qt::gray));
    m_list->setPalette(p);
}

void OptionsCheckMailPage::updateListWidth()
{
    // For example, 3 rows give 426, and adding a fourth gives 409.
    m_list->setColumnWidth(0, m_list->topLevelItemCount() < 4 ? 426 : 409);
}

void OptionsCheckMailPage::addExtension()
{
    // The field's text is added exactly as typed, without trimming.
    m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{m_extension->text()}));
    m_extension->clear();
    updateListWidth();
}

void OptionsCheckMailPage::deleteExtension()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting the item also removes it from the tree. Only the first selected row is removed.
    delete selected.first();
    updateListWidth();
    // Rechecks the selection, so Delete.. follows whether a row is still selected.
    skipToggled();
}

QStringList OptionsCheckMailPage::extensions() const
{
    QStringList list;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        list.append(m_list->topLevelItem(i)->text(0));
    return list;
}

void OptionsCheckMailPage::fillGroup(ItemGroup &g, const Settings &settings, const QString &section,
                                     const QString &transferKey, bool transferDefault)
{
    const bool transfer = settings.readBool(section, transferKey, transferDefault);
    // Cleared first, so a group whose transfer box stays unticked shows no mailbox. Ticking the
    // box later selects index 0 through the handler set up in makeGroup.
    g.mailbox->setCurrentIndex(-1);
    g.transfer->setChecked(transfer);
    if (transfer) {
        const QString name =
            settings.readString(section, QStringLiteral("MailBoxName"), QStringLiteral("In"))
                .trimmed();
        // A saved name that matches none of the offered mailboxes falls back to index 0, which is
        // In.
        int index = 0; // "In"
        for (int i = 0; i < g.mailbox->count(); ++i) {
            if (g.mailbox->itemText(i).trimmed() == name) {
                index = i;
                break;
            }
        }
        g.mailbox->setCurrentIndex(index);
    }
    // Set here as well because setChecked emits toggled only when the state changes.
    g.mailbox->setEnabled(transfer);
    // Read whether or not transfer is on. Checking one radio button unchecks the other through
    // their button group.
    const bool del = settings.readBool(section, QStringLiteral("DeleteFromServer"), true);
    (del ? g.deleteFromServer : g.keepOnServer)->setChecked(true);
}

void OptionsCheckMailPage::fill(const Settings &settings)
{
    // Checked items transfer by default; unchecked items don't.
    fillGroup(m_checked, settings, QStringLiteral("CITransferToMailBox"),
              QStringLiteral("CITransToMbxChk"), true);
    fillGroup(m_unchecked, settings, QStringLiteral("UCITransferToMailBox"),
              QStringLiteral("UCTransToMbxChk"), false);

    m_list->clear();
    const int count = settings.readInteger(skipSection(), countKey(), 0);
    // A missing key or a count of 0 or less leaves the skip rule off.
    m_skip->setChecked(count > 0);
    if (count > 0) {
        // The entries that exist, in key order; a count beyond them adds no
        // empty rows (a count of a million would fill the list for minutes).
        for (const auto &[number, entry] : settings.numberedValues(skipSection(), count))
            m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{entry}));
    } else {
        // Suggestions only: not in force until the box is ticked.
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("pif")}));
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("bat")}));
    }
    // The column width and the enabled states depend on the rows just loaded and on the skip box.
    updateListWidth();
    skipToggled();
}

void OptionsCheckMailPage::writeGroup(const ItemGroup &g, Settings &settings,
                                      const QString &section, const QString &transferKey) const
{
    settings.writeBool(section, transferKey, g.transfer->isChecked());
    // MailBoxName is written only while transfer is on; fillGroup reads it only in that case too.
    if (g.transfer->isChecked())
        settings.writeString(section, QStringLiteral("MailBoxName"), g.mailbox->currentText());
    settings.writeBool(section, QStringLiteral("DeleteFromServer"),
                       g.deleteFromServer->isChecked());
}

void OptionsCheckMailPage::writeTransferRules(Settings &settings) const
{
    writeGroup(m_checked, settings, QStringLiteral("CITransferToMailBox"),
               QStringLiteral("CITransToMbxChk"));
    writeGroup(m_unchecked, settings, QStringLiteral("UCITransferToMailBox"),
               QStringLiteral("UCTransToMbxChk"));
}

void OptionsCheckMailPage::writeSkipList(Settings &settings) const
{
    // Erasing first removes entries beyond the new count: going from 5 rows to 2 leaves no keys 2
    // to 4 behind. With the box unticked the section stays empty, and fill reads that as a count
    // of 0.
    settings.eraseSection(skipSection());
    if (!m_skip->isChecked())
        return;
    const QStringList rows = extensions();
    // Entry keys run from 0 to count minus 1, in row order.
    settings.writeInteger(skipSection(), countKey(), int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        settings.writeString(skipSection(), QString::number(i), rows[i]);
}

} // namespace bf
