#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QListView;
class QPushButton;
class QTreeView;

namespace bf
{

// "Restore backup from file": a drive list, the folders of the chosen drive
// and the "*.bak" files of the chosen folder. OK asks the owner to restore
// the selected file (okClicked); the owner closes the dialog when that
// worked, and it stays open otherwise. Cancel closes it.
class TRestoreBckFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TRestoreBckFrm(QWidget *parent = nullptr);

    // The selected file's full path; empty when no file is selected.
    QString selectedFile() const;
    void setSelectedFile(const QString &path);
    // The folder whose files are listed.
    QString currentFolder() const { return m_folder; }
    void setCurrentFolder(const QString &path);

    QComboBox *driveList() const { return m_drives; }
    QTreeView *folderList() const { return m_folders; }
    QListView *fileList() const { return m_files; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void okClicked();

private:
    void driveChosen(int index);

    QFileSystemModel *m_folderModel = nullptr;
    QFileSystemModel *m_fileModel = nullptr;
    QComboBox *m_drives = nullptr;
    QTreeView *m_folders = nullptr;
    QListView *m_files = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_folder;
    QString m_file;
};

} // namespace bf
