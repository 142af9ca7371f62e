#pragma once

#include "common/ui/ExecHook.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace bf
{

class AccountFieldsForm;
class Dialogs;
class Settings;

// The "Accounts" page of the Options dialog: the fields of a new account with
// their fill-in and port checks, "Add account", and the list of accounts with
// "Edit.." and "Delete..". Every change to the accounts is written to the
// settings file at once.
class OptionsAccountsPage : public QWidget
{
    Q_OBJECT
public:
    OptionsAccountsPage(Settings &settings, Dialogs &dialogs, QWidget *parent = nullptr);

    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

    // One row per account 1 to AccCount: address, "Pop" or "Imap", user name.
    void fillList();
    // 220 while the list holds fewer than 6 rows, 203 from 6 rows on.
    void updateColumnWidth();

    // The page's commands; each shows its own messages, and an error of the
    // settings file reaches the general error box.
    void addAccount();
    void editAccount();
    void deleteAccount();
    // Fill-in from the e-mail address, run when the focus leaves that field.
    void fillInFromAddress();

    AccountFieldsForm *fields() const { return m_fields; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void serverTypeChosen();
    void checkPort(bool incoming);
    void selectionChanged();
    void resetFields();
    int selectedRow() const;

    Settings &m_settings;
    Dialogs &m_dialogs;
    ExecHook m_exec;
    AccountFieldsForm *m_fields;
    QTreeWidget *m_list;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
};

} // namespace bf
