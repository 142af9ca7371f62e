/*
 * Sets stored shortcut texts on menu actions, text n on action n, turning each text into a key
 * sequence.
 */
#include "ShortcutKeys.h"

#include "settings/ShortcutTable.h"

#include <QAction>

namespace bf
{

QKeySequence ShortcutKeys::sequence(const QString &text)
{
    const std::optional<QKeyCombination> key = ShortcutTable::parse(text);
    return key ? QKeySequence(*key) : QKeySequence();
}

void ShortcutKeys::apply(const Settings &settings, const QList<QAction *> &actions)
{
    const QStringList texts = ShortcutTable::read(settings);
    // Stops at the shorter list, leaving extra actions untouched.
    for (int i = 0; i < texts.size() && i < actions.size(); ++i) {
        if (i == ShortcutTable::UnusedCommand || !actions[i])
            continue;
        actions[i]->setShortcut(sequence(texts[i]));
    }
}

} // namespace bf
