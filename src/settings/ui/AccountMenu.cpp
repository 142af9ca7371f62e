/*
 * Keeps the account entries of a menu above its fixed entries. The constructor adds the fixed
 * entries once, rebuild replaces the account entries from the settings, and each entry reports its
 * account number through accountChosen.
 */
#include "AccountMenu.h"

#include "settings/AccountList.h"
#include "settings/Settings.h"

#include <QAction>
#include <QMenu>

namespace bf
{

AccountMenu::AccountMenu(QMenu *menu) : QObject(menu), m_menu(menu)
{
    setObjectName(QStringLiteral("accountMenu"));
    m_noAccounts = m_menu->addAction(QStringLiteral("(no acounts defined)"));
    m_noAccounts->setEnabled(false);
    m_menu->addSeparator();
    m_addAccount = m_menu->addAction(QStringLiteral("Add acount.."));
    connect(m_addAccount, &QAction::triggered, this, &AccountMenu::addAccountRequested);
}

void AccountMenu::rebuild(Settings &settings)
{
    // The old entries are removed and deleted first, so a rebuild never doubles them.
    for (QAction *a : std::as_const(m_accountActions)) {
        m_menu->removeAction(a);
        delete a;
    }
    m_accountActions.clear();
    const QStringList labels = AccountList(settings).labels();
    for (int i = 0; i < labels.size(); ++i) {
        // "&" in a menu text marks the access key; a label shows it as it is.
        QString text = labels[i];
        // A label "Mail & News" becomes "Mail && News", which the menu shows as "Mail & News".
        auto *a = new QAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")), m_menu);
        // Accounts count from 1, so the first label is account 1.
        const int n = i + 1;
        a->setData(n);
        connect(a, &QAction::triggered, this, [this, n] { emit accountChosen(n); });
        // Inserting each entry before the fixed entry keeps the accounts above it, in label order.
        m_menu->insertAction(m_noAccounts, a);
        m_accountActions.append(a);
    }
    m_noAccounts->setVisible(labels.isEmpty());
}

void AccountMenu::popupAt(QWidget *button)
{
    m_menu->popup(button->mapToGlobal(QPoint(5, 30)));
}

} // namespace bf
