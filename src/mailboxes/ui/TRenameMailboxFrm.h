#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace bf
{

// "Rename mailbox": the old name in bold above the edit box for the new one.
// OK and Cancel close it with the matching result; it checks nothing itself.
class TRenameMailboxFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TRenameMailboxFrm(QWidget *parent = nullptr);

    void setOldName(const QString &name);
    QString oldName() const;
    // The edit box's text as typed.
    QString newName() const;

    QLabel *oldNameLabel() const { return m_old; }
    QLineEdit *newNameEdit() const { return m_new; }

private:
    QLabel *m_old;
    QLineEdit *m_new;
};

} // namespace bf
