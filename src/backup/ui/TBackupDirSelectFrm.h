#pragma once

#include <QDialog>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace bf
{

// "Select backup directory": a tree of the file system's folders from the
// root, with the system's icons. A right click selects too. The result is
// the selected folder.
class TBackupDirSelectFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TBackupDirSelectFrm(QWidget *parent = nullptr);

    // The selected folder's path (empty when nothing is selected).
    QString selectedFolder() const;
    // Selects a folder and shows it in the tree.
    void setSelectedFolder(const QString &path);

    QTreeView *tree() const { return m_tree; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QFileSystemModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_selected;
};

} // namespace bf
