#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace bf
{

class Settings;

// The account menu of the "Check mail" button, kept in a menu that the main
// window owns: one entry per account in account order, captioned with the
// account's label, then the disabled entry "(no acounts defined)" (visible
// exactly when there are no accounts), a separator and "Add acount..".
class AccountMenu : public QObject
{
    Q_OBJECT
public:
    // Adds the fixed entries to the menu; the menu owns this object.
    explicit AccountMenu(QMenu *menu);

    QMenu *menu() const { return m_menu; }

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
    // The user chose "Add acount..": the Options dialog is to open.
    void addAccountRequested();

private:
    QMenu *m_menu;
    QList<QAction *> m_accountActions;
    QAction *m_noAccounts;
    QAction *m_addAccount;
};

} // namespace bf
