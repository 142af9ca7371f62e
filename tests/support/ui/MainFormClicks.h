#pragma once

#include "reading/ui/TMainForm.h"

#include <QStringList>
#include <QTest>
#include <QTreeWidget>

// What the main window's tests do with its mailbox list as a user would.

// The names in the mailbox list, from the top.
inline QStringList mailboxNames(bf::TMainForm &main)
{
    QStringList names;
    for (int i = 0; i < main.mailboxList()->topLevelItemCount(); ++i)
        names << main.mailboxList()->topLevelItem(i)->text(0);
    return names;
}

// A click on the mailbox of this name in the list.
inline void clickMailbox(bf::TMainForm &main, const QString &name)
{
    QTreeWidget *list = main.mailboxList();
    const QList<QTreeWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.first()).center());
}
