#pragma once

#include "common/ui/ExecHook.h"
#include "mailboxes/CustomMailboxes.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace bf
{

class Dialogs;
class Settings;
class TDataForm;

// "New / edit custom mailboxes": adds, renames and deletes custom mailboxes.
// Everything it does to the store runs in one transaction that it begins when
// it is created: Ok commits it, Cancel (and closing it any other way) rolls it
// back. The settings fix-ups of Delete stay either way.
//
// The dialog does not touch the main window; after Ok its owner rebuilds the
// mailbox list and menus and lets the mailbox windows follow mailboxes().
class TNewMailBoxFrm : public QDialog
{
    Q_OBJECT
public:
    // Lists the custom mailboxes and begins the transaction; throws the
    // store's error when the store cannot be locked for writing.
    TNewMailBoxFrm(TDataForm &data, Settings &settings, Dialogs &dialogs,
                   QWidget *parent = nullptr);
    ~TNewMailBoxFrm() override;

    // How the rename dialog is shown (tests answer it without an event loop).
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

    // The button handlers.
    void add();
    void renameSelected();
    void deleteSelected();
    void ok();
    void reject() override;

    // The names in the list, in order.
    QStringList names() const;
    // The number of custom mailboxes when the dialog was opened.
    int openingCount() const { return m_openingCount; }
    const CustomMailboxes &mailboxes() const { return m_mailboxes; }

    QLineEdit *nameEdit() const { return m_name; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run(const std::function<void()> &command);

    Dialogs &m_dialogs;
    CustomMailboxes m_mailboxes;
    ExecHook m_exec;
    int m_openingCount = 0;

    QLineEdit *m_name;
    QTreeWidget *m_list;
    QPushButton *m_add;
    QPushButton *m_rename;
    QPushButton *m_delete;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace bf
