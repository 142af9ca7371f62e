#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace bf
{

class Dialogs;

// "Add / edit attachments list": the composer's attachment list as rows of
// a one-column list, with a path field to add files and "Delete.." to remove
// the selected rows. "Ok" hands the rows back in order; "Cancel" changes
// nothing.
class TAttachmentFrm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int WideColumn = 365;   // fewer than 5 rows
    static constexpr int NarrowColumn = 349; // from 5 rows on: room for the scroll bar

    TAttachmentFrm(const QStringList &attachments, Dialogs &dialogs, QWidget *parent = nullptr);

    QStringList rows() const;

    QLineEdit *pathField() const { return m_path; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // "..": the open-file dialog, its answer into the path field.
    void browse();
    // "Add..": appends the path as a row when the file exists.
    void add();
    // "Delete..": removes the selected rows at once.
    void deleteSelected();

private:
    void appendRow(const QString &text);
    void setColumnWidth();

    Dialogs &m_dialogs;
    QLineEdit *m_path;
    QTreeWidget *m_list;
    QPushButton *m_browse;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace bf
