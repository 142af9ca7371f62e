/*
 * Tests two settings helpers without a main window. ShortcutKeys turns stored texts into key
 * sequences and applies the Shortcuts section, or the defaults, to a list of 28 actions indexed
 * like the settings rows. AccountMenu fills a caller's QMenu with one entry per stored account
 * ahead of three fixed entries (placeholder, separator, Add), and each rebuild() call replaces the
 * entries from the file. All tests share one temporary folder, and each starts by removing the
 * settings file.
 */
#include "settings/AccountList.h"
#include "settings/Settings.h"
#include "settings/ui/AccountMenu.h"
#include "settings/ui/ShortcutKeys.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstMenusAndKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("MailClient.ini")); }

    struct Actions {
        // Every action is parented to owner, so all 28 are deleted with the struct, even after an
        // entry in list has been replaced.
        QObject owner;
        QList<QAction *> list;
        Actions()
        {
            for (int i = 0; i < 28; ++i)
                list.append(new QAction(QStringLiteral("command %1").arg(i), &owner));
        }
    };

private slots:
    // The folder is shared by all tests, so each test starts by deleting the file the previous one
    // wrote.
    void init() { QFile::remove(path()); }

    void sequence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("keys");
        // Both the Ctrl+ form and the caret form "^M" are read, and modifier order in the text
        // does not matter; a word that is not a key and an empty text both give an empty sequence.
        QTest::newRow("Ctrl+N") << QStringLiteral("Ctrl+N") << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("caret") << QStringLiteral("^M") << QKeySequence(Qt::CTRL | Qt::Key_M);
        QTest::newRow("Shift+Ctrl+R")
            << QStringLiteral("Shift+Ctrl+R") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
        QTest::newRow("Alt+1") << QStringLiteral("Alt+1") << QKeySequence(Qt::ALT | Qt::Key_1);
        QTest::newRow("word") << QStringLiteral("hello") << QKeySequence();
        QTest::newRow("empty") << QString() << QKeySequence();
    }
    void sequence()
    {
        QFETCH(QString, text);
        QFETCH(QKeySequence, keys);
        QCOMPARE(ShortcutKeys::sequence(text), keys);
    }

    void defaultsWithoutSection()
    {
        Settings s(path());
        Actions a;
        // With no Shortcuts section, apply sets every action to its default and overwrites what
        // was there: index 3's preset F3 is cleared because its default is none.
        a.list[3]->setShortcut(QKeySequence(QStringLiteral("F3")));
        ShortcutKeys::apply(s, a.list);
        QCOMPARE(a.list[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(a.list[13]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        QCOMPARE(a.list[25]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_5));
        QCOMPARE(a.list[3]->shortcut(), QKeySequence()); // "Send queued" has none
        QCOMPARE(a.list[27]->shortcut(), QKeySequence());
    }

    void storedTexts()
    {
        Settings s(path());
        // A stored empty text clears index 0 and an unparsable text clears index 2. The text for
        // index 17 is never applied, so its F9 stays and no action gets Ctrl+K; lower-case "f1"
        // still reads as F1.
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("0"), QString());
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("2"), QStringLiteral("a word"));
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("17"), QStringLiteral("Ctrl+K"));
        s.writeString(QStringLiteral("Shortcuts"), QStringLiteral("26"), QStringLiteral("f1"));
        Actions a;
        a.list[17]->setShortcut(QKeySequence(QStringLiteral("F9")));
        ShortcutKeys::apply(s, a.list);
        QCOMPARE(a.list[0]->shortcut(), QKeySequence());
        QCOMPARE(a.list[2]->shortcut(), QKeySequence());
        QCOMPARE(a.list[17]->shortcut(), QKeySequence(QStringLiteral("F9"))); // untouched
        for (QAction *action : a.list)
            QVERIFY(action->shortcut() != QKeySequence(Qt::CTRL | Qt::Key_K));
        QCOMPARE(a.list[26]->shortcut(), QKeySequence(Qt::Key_F1));
        // Missing commands are skipped.
        a.list[5] = nullptr;
        // apply must skip null entries; the test passes if this call returns. The replaced action
        // stays owned by owner.
        ShortcutKeys::apply(s, a.list);
    }

    void accountMenuWithoutAccounts()
    {
        Settings s(path());
        QMenu owner;
        // The menu adds its fixed actions to the QMenu it is given, in this order: a disabled
        // placeholder that stays visible while there are no accounts, a separator, and Add, which
        // emits addAccountRequested.
        AccountMenu menu(&owner);
        menu.rebuild(s);
        QCOMPARE(menu.accountActions().size(), 0);
        QVERIFY(menu.noAccountsAction()->isVisible());
        QVERIFY(!menu.noAccountsAction()->isEnabled());
        const QList<QAction *> all = owner.actions();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0]->text(), QStringLiteral("(no acounts defined)"));
        QVERIFY(all[1]->isSeparator());
        QCOMPARE(all[2]->text(), QStringLiteral("Add acount.."));
        QSignalSpy add(&menu, &AccountMenu::addAccountRequested);
        menu.addAccountAction()->trigger();
        QCOMPARE(add.size(), 1);
    }

    void accountMenuEntries()
    {
        Settings s(path());
        AccountList list(s);
        AccountRecord a;
        a.realName = QStringLiteral("Tom & Jerry");
        a.email = QStringLiteral("tj@x.org");
        list.add(a);
        a.realName = QStringLiteral(" ");
        a.email = QStringLiteral("second@x.org");
        list.add(a);
        QMenu owner;
        AccountMenu menu(&owner);
        menu.rebuild(s);
        QCOMPARE(menu.accountActions().size(), 2);
        // The ampersand is doubled so the menu does not take it as a mnemonic marker, and a real
        // name made only of spaces is dropped, leaving the address alone.
        QCOMPARE(menu.accountActions()[0]->text(), QStringLiteral("Tom && Jerry <tj@x.org>"));
        QCOMPARE(menu.accountActions()[1]->text(), QStringLiteral("second@x.org"));
        // Entry data is the 1-based account number, and accountChosen carries that same number.
        QCOMPARE(menu.accountActions()[1]->data().toInt(), 2);
        // Account entries are inserted above the fixed entries.
        QCOMPARE(owner.actions().first(), menu.accountActions()[0]);
        QVERIFY(!menu.noAccountsAction()->isVisible());
        QSignalSpy chosen(&menu, &AccountMenu::accountChosen);
        menu.accountActions()[1]->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toInt(), 2);

        // Rebuilding replaces the entries and keeps the fixed ones.
        list.remove(1);
        menu.rebuild(s);
        QCOMPARE(menu.accountActions().size(), 1);
        // One entry plus the hidden placeholder, the separator and Add make four actions, so old
        // entries are removed rather than left behind.
        QCOMPARE(owner.actions().size(), 4);
        list.remove(1);
        menu.rebuild(s);
        // With no accounts left, only the three fixed actions remain, and the placeholder shows
        // again.
        QCOMPARE(owner.actions().size(), 3);
        QVERIFY(menu.noAccountsAction()->isVisible());
    }
};

QTEST_MAIN(TstMenusAndKeys)
#include "tst_menusandkeys.moc"
