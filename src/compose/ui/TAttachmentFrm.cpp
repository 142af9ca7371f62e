/*
 * Builds the attachment-list dialog: a path field with browse and add buttons above a
 * single-column list, a delete button, and Ok and Cancel. The rows are filled from the given list,
 * and each add or delete sets the column width again: WideColumn below 5 rows, NarrowColumn from 5
 * on. The dialog hides itself while the open-file dialog or the missing-file message is up, then
 * shows again.
 */
#include "TAttachmentFrm.h"

#include "common/Dialogs.h"
#include "compose/ui/ComposerFiles.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

TAttachmentFrm::TAttachmentFrm(const QStringList &attachments, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("attachmentFrm"));
    setWindowTitle(QStringLiteral("Add / edit attachments list"));

    auto *group = new QGroupBox(QStringLiteral("Attachments:"), this);
    m_path = new QLineEdit(group);
    m_path->setMinimumWidth(240);
    m_browse = new QPushButton(QStringLiteral(".."), group);
    // The ".." button is as wide as the text "...." plus 16 pixels.
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    m_add = new QPushButton(QStringLiteral("Add.."), group);
    m_list = new QTreeWidget(group);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Attachment list")});
    m_list->setRootIsDecorated(false);
    // Rows cannot be edited in place; only add() and deleteSelected() change them.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Extended selection lets several rows be removed with one "Delete..".
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionsClickable(false);
    // The list is 4 pixels wider than the wide column.
    m_list->setMinimumWidth(WideColumn + 4);
    m_delete = new QPushButton(QStringLiteral("Delete.."), group);

    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Attachment:"), group), 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(m_browse, 0, 2);
    grid->addWidget(m_add, 0, 3);
    grid->addWidget(m_list, 1, 0, 1, 4);
    grid->addWidget(m_delete, 2, 3);
    grid->setColumnStretch(1, 1);

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Ok is the default button, so Enter accepts the dialog.
    m_ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, &TAttachmentFrm::browse);
    connect(m_add, &QPushButton::clicked, this, &TAttachmentFrm::add);
    connect(m_delete, &QPushButton::clicked, this, &TAttachmentFrm::deleteSelected);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The given entries are not checked for existence; only add() checks.
    for (const QString &entry : attachments)
        appendRow(entry);
    setColumnWidth();
}

QStringList TAttachmentFrm::rows() const
{
    QStringList rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        rows.append(m_list->topLevelItem(i)->text(0));
    return rows;
}

void TAttachmentFrm::appendRow(const QString &text)
{
    auto *item = new QTreeWidgetItem(m_list, QStringList{text});
    item->setToolTip(0, text); // the full text, however narrow the column
}

void TAttachmentFrm::setColumnWidth()
{
    // For example, 4 rows give 365 and 5 rows give 349.
    m_list->setColumnWidth(0, m_list->topLevelItemCount() < 5 ? WideColumn : NarrowColumn);
}

void TAttachmentFrm::browse()
{
    // The dialog is shown again only if it was visible before, so a call on a hidden dialog leaves
    // it hidden.
    const bool visible = isVisible();
    hide();
    const QString path =
        m_dialogs.openFile(ComposerFiles::openCaption(), QString(), ComposerFiles::attachFilter());
    // A cancelled file dialog returns an empty path and leaves the field as it was.
    if (!path.isEmpty())
        m_path->setText(path);
    if (visible)
        show();
}

void TAttachmentFrm::add()
{
    const QString path = m_path->text();
    // isFile() is false for folders and missing paths, which both lead to the message.
    if (QFileInfo(path).isFile()) {
        appendRow(path);
    } else {
        const bool visible = isVisible();
        hide();
        m_dialogs.information(
            QStringLiteral("The filename that you want to insert does not exist!"));
        if (visible)
            show();
    }
    // The field is cleared whether or not the row was added.
    m_path->clear();
    setColumnWidth();
}

void TAttachmentFrm::deleteSelected()
{
    // Deleting a QTreeWidgetItem takes it out of its tree, so the selected rows disappear at once.
    qDeleteAll(m_list->selectedItems());
    setColumnWidth();
}

} // namespace bf
