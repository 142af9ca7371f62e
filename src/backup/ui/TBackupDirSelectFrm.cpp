/*
 * A modal folder picker that shows a tree of folders and drives and keeps the path of the tree's
 * current item as the selection. OK accepts and Cancel rejects. It starts at the home folder.
 * selectedFolder() returns the last current path, or the path given to setSelectedFolder() even
 * when the tree has no item for it.
 */
#include "TBackupDirSelectFrm.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace bf
{

TBackupDirSelectFrm::TBackupDirSelectFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBackupDirSelectFrm"));
    setWindowTitle(QStringLiteral("Select backup directory"));

    m_model = new QFileSystemModel(this);
    // Only folders and drives are shown, without "." and "..". The empty root path makes the model
    // start at the top level.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QString());

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setModel(m_model);
    // Only the name column stays visible.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->header()->hide();
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click moves the current item to the clicked folder, which also updates the
    // selection.
    connect(m_tree, &QTreeView::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_tree->indexAt(pos);
        if (index.isValid())
            m_tree->setCurrentIndex(index);
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_selected = m_model->filePath(current); });

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
    resize(380, 440);

    setSelectedFolder(QDir::homePath());
}

QString TBackupDirSelectFrm::selectedFolder() const
{
    return m_selected;
}

void TBackupDirSelectFrm::setSelectedFolder(const QString &path)
{
    // The path is kept even when the model has no item for it; only the tree's highlight is
    // skipped then.
    const QModelIndex index = m_model->index(path);
    if (index.isValid()) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    }
    m_selected = path;
}

} // namespace bf
