#pragma once

#include <QMenu>

class QAction;

namespace bf
{

class Settings;

// The account menu of the "Check mail" button: one entry per account in
// account order, captioned with the account's label, then the disabled entry
// "(no acounts defined)" (visible exactly when there are no accounts), a
// separator and "Add acount..".
class AccountMenu : public QMenu
{
    Q_OBJECT
public:
    explicit AccountMenu(QWidget *parent = nullptr);

    // Removes the account entries and builds them anew from the settings file.
    void rebuild(Settings &settings);

    // Pops the menu up 5 pixels right of the button's left edge and 30 pixels
    // below its top.
    void popupAt(QWidget *button);

    // The account entries in order; each carries its account number as data.
    QList<QAction *> accountActions() const { return m_accountActions; }
    QAction *noAccountsAction() const { return m_noAccounts; }
    QAction *addAccountAction() const { return m_addAccount; }

signals:
    // The user chose account n (1 to AccCount).
    void accountChosen(int n);
    // The user chose "Add acount..": the caller opens the Options dialog.
    void addAccountRequested();

private:
    QList<QAction *> m_accountActions;
    QAction *m_noAccounts;
    QAction *m_addAccount;
};

} // namespace bf
