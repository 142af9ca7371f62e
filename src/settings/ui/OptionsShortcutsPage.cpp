/*
 * Shows one row per command from ShortcutTable with its shortcut text. The user changes one row at
 * a time through TEditShortCutFrm, and the column of texts goes back to ShortcutTable to be saved.
 * Rows follow the order of ShortcutTable::commands(), and rows() returns the texts in that same
 * order, so write depends on row order matching command order.
 */
#include "OptionsShortcutsPage.h"

#include "common/Dialogs.h"
#include "settings/ShortcutTable.h"
#include "settings/ui/TEditShortCutFrm.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

OptionsShortcutsPage::OptionsShortcutsPage(Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs)
{
    auto *group = new QGroupBox(QStringLiteral("Shortcuts:"), this);
    m_list = new QTreeWidget(group);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Menu item"), QStringLiteral("Shortcut")});
    m_list->setColumnWidth(0, 303);
    m_list->setColumnWidth(1, 133);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_change = new QPushButton(QStringLiteral("Change.."), group);
    m_change->setEnabled(false);

    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list, 1);
    groupLayout->addWidget(m_change, 0, Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_change->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &OptionsShortcutsPage::changeShortcut);
    connect(m_change, &QPushButton::clicked, this, &OptionsShortcutsPage::changeShortcut);
}

void OptionsShortcutsPage::fill(const Settings &settings)
{
    m_list->clear();
    // texts is indexed by command position, so row i pairs command i's caption with the saved text
    // at i.
    const QStringList texts = ShortcutTable::read(settings);
    const QList<ShortcutTable::Command> &commands = ShortcutTable::commands();
    for (int i = 0; i < commands.size(); ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{commands[i].caption, texts[i]}));
}

QStringList OptionsShortcutsPage::rows() const
{
    QStringList list;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        list.append(m_list->topLevelItem(i)->text(1));
    return list;
}

void OptionsShortcutsPage::write(Settings &settings) const
{
    ShortcutTable::write(settings, rows());
}

void OptionsShortcutsPage::changeShortcut()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    TEditShortCutFrm editor(this);
    editor.setOldShortcut(item->text(1));
    // The editor runs through the exec hook; anything other than Accepted leaves the row
    // unchanged.
    if (execDialog(m_exec, editor) != QDialog::Accepted)
        return;
    const QString text = editor.newShortcut().trimmed();
    // rows() includes the selected row's current text, so the conflict check sees that text as
    // well.
    if (ShortcutTable::conflicts(rows(), text)) {
        m_dialogs.information(ShortcutTable::conflictMessage());
        return;
    }
    // Stored trimmed; write passes these texts to ShortcutTable as they stand.
    item->setText(1, text);
}

} // namespace bf
