/*
 * Builds the restore dialog from two file-system models: one lists only folders for the tree, the
 * other only *.bak files for the list, with a combo box of mounted, ready volumes below. Choosing
 * a drive or moving the tree's current item calls setCurrentFolder, which re-roots the file list
 * and forgets the chosen file. The list's current item sets m_file. OK and a double click on a
 * file only emit okClicked, and Cancel rejects.
 */
#include "TRestoreBckFrm.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace bf
{

TRestoreBckFrm::TRestoreBckFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRestoreBckFrm"));
    setWindowTitle(QStringLiteral("Restore backup from file"));

    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // An empty root path lets the folder model index from the top of the file system, so any
    // drive's folders can be shown.
    m_folderModel->setRootPath(QString());
    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::Files | QDir::Hidden);
    m_fileModel->setNameFilters({QStringLiteral("*.bak")});
    // Files that do not match are hidden rather than shown greyed out.
    m_fileModel->setNameFilterDisables(false);

    auto *group = new QGroupBox(QStringLiteral("Options:"), this);
    m_folders = new QTreeView(group);
    m_folders->setObjectName(QStringLiteral("folderList"));
    m_folders->setModel(m_folderModel);
    // Only column 0, the name, stays visible.
    for (int c = 1; c < m_folderModel->columnCount(); ++c)
        m_folders->hideColumn(c);
    m_folders->header()->hide();
    m_files = new QListView(group);
    m_files->setObjectName(QStringLiteral("fileList"));
    m_files->setModel(m_fileModel);
    m_drives = new QComboBox(group);
    m_drives->setObjectName(QStringLiteral("driveList"));
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        // The volume name is added in brackets only when it differs from the root path. The root
        // path itself is the item's data, which driveChosen and findData read back.
        const QString label =
            volume.displayName() == root
                ? root
                : root + QStringLiteral("  [") + volume.displayName() + QLatin1Char(']');
        m_drives->addItem(label, root);
    }

    auto *folderLabel = new QLabel(QStringLiteral("Select directory:"), group);
    folderLabel->setBuddy(m_folders);
    auto *fileLabel = new QLabel(QStringLiteral("Select file:"), group);
    fileLabel->setBuddy(m_files);
    auto *driveLabel = new QLabel(QStringLiteral("Select disc drive:"), group);
    driveLabel->setBuddy(m_drives);

    auto *grid = new QGridLayout(group);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(fileLabel, 0, 1);
    grid->addWidget(m_folders, 1, 0);
    grid->addWidget(m_files, 1, 1);
    grid->addWidget(driveLabel, 2, 0, 1, 2);
    grid->addWidget(m_drives, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_ok, &QPushButton::clicked, this, &TRestoreBckFrm::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(560, 420);

    // The drive list drives the folder list, the folder list the file list.
    connect(m_drives, &QComboBox::currentIndexChanged, this, &TRestoreBckFrm::driveChosen);
    // An invalid current index leaves the folder and the file list as they are.
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    setCurrentFolder(m_folderModel->filePath(current));
            });
    connect(m_files->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                m_file = current.isValid() ? m_fileModel->filePath(current) : QString();
            });
    connect(m_files, &QListView::doubleClicked, this, &TRestoreBckFrm::okClicked);

    // Selecting the home folder's drive may fire driveChosen, which shows that whole drive.
    // setCurrentFolder then narrows the file list to the home folder itself.
    const int home = m_drives->findData(QStorageInfo(QDir::homePath()).rootPath());
    if (home >= 0)
        m_drives->setCurrentIndex(home);
    setCurrentFolder(QDir::homePath());
    const QModelIndex homeIndex = m_folderModel->index(QDir::homePath());
    m_folders->setCurrentIndex(homeIndex);
    m_folders->scrollTo(homeIndex);
}

void TRestoreBckFrm::driveChosen(int index)
{
    // An index without data, such as -1 when the combo is empty, gives an empty root and changes
    // nothing.
    const QString root = m_drives->itemData(index).toString();
    if (root.isEmpty())
        return;
    m_folders->setRootIndex(m_folderModel->index(root));
    setCurrentFolder(root);
}

// The same path returns at once, so the chosen file survives when the tree reports a folder that
// is already set. A new path drops the chosen file, because that file lay in the old folder.
void TRestoreBckFrm::setCurrentFolder(const QString &path)
{
    if (path == m_folder)
        return;
    m_folder = path;
    m_file.clear();
    // setRootPath loads and watches the folder in the file model and returns its index, which
    // becomes the list's root.
    m_files->setRootIndex(m_fileModel->setRootPath(path));
    m_files->clearSelection();
}

QString TRestoreBckFrm::selectedFile() const
{
    return m_file;
}

void TRestoreBckFrm::setSelectedFile(const QString &path)
{
    m_file = path;
}

} // namespace bf
