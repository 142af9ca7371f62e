#pragma once

#include <QKeySequence>
#include <QList>

class QAction;

namespace bf
{

class Settings;

// Puts the stored shortcut texts on the main window's menu commands.
class ShortcutKeys
{
public:
    // The key sequence of a shortcut text; empty for an empty or unreadable
    // text (see ShortcutTable::parse).
    static QKeySequence sequence(const QString &text);

    // actions[n] is the menu command of shortcut n (0 to 27). Every command
    // but number 17 gets its stored text (or the default); an empty or
    // unreadable text removes its shortcut. Null entries are skipped.
    static void apply(const Settings &settings, const QList<QAction *> &actions);
};

} // namespace bf
