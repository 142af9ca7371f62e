/*
 * Holds the fixed table of menu commands with their default shortcut texts, and moves those texts
 * between the table and the Shortcuts section of the settings. A command's position in the table
 * is its key in the file, so read and write must walk the same order. conflicts compares plain
 * texts. parse turns one text into a key combination: it strips modifier prefixes from the front
 * and hands what remains to keyFromName, which knows key names, single characters and function
 * keys.
 */
#include "ShortcutTable.h"

#include "settings/Settings.h"

namespace bf
{

const QList<ShortcutTable::Command> &ShortcutTable::commands()
{
    // Built on the first call and shared after that. The order is the stored numbering: moving or
    // inserting an entry would give every later command the shortcut stored for another. A null
    // default means the command has no shortcut.
    static const QList<Command> list = {
        {QStringLiteral("File: New message"), QStringLiteral("Ctrl+N")},
        {QStringLiteral("File: Save"), QStringLiteral("Ctrl+S")},
        {QStringLiteral("File: Check mail"), QStringLiteral("Ctrl+M")},
        {QStringLiteral("File: Send queued"), QString()},
        {QStringLiteral("File: Print"), QStringLiteral("Ctrl+P")},
        {QStringLiteral("File: Print setup"), QString()},
        {QStringLiteral("File: Print preview"), QString()},
        {QStringLiteral("File: Find messages"), QStringLiteral("Ctrl+B")},
        {QStringLiteral("File: Quit"), QStringLiteral("Ctrl+Q")},
        {QStringLiteral("Edit: Copy"), QStringLiteral("Ctrl+C")},
        {QStringLiteral("Edit: Select all"), QStringLiteral("Ctrl+A")},
        {QStringLiteral("Edit: Options"), QString()},
        {QStringLiteral("Message: Reply"), QStringLiteral("Ctrl+R")},
        {QStringLiteral("Message: Reply to all"), QStringLiteral("Shift+Ctrl+R")},
        {QStringLiteral("Message: Delete"), QStringLiteral("Ctrl+D")},
        {QStringLiteral("Message: Forward"), QStringLiteral("Ctrl+F")},
        {QStringLiteral("Message: Edit"), QStringLiteral("Shift+Ctrl+E")},
        {QStringLiteral("Mailbox: New mailbox"), QString()},
        {QStringLiteral("Mailbox: Edit custom mailbox"), QString()},
        {QStringLiteral("Mailbox: Empty trash"), QString()},
        {QStringLiteral("Mailbox: Close"), QString()},
        {QStringLiteral("Mailbox: View inbox"), QStringLiteral("Alt+1")},
        {QStringLiteral("Mailbox: View draft mailbox"), QStringLiteral("Alt+2")},
        {QStringLiteral("Mailbox: View trash mailbox"), QStringLiteral("Alt+3")},
        {QStringLiteral("Mailbox: View sent mailbox"), QStringLiteral("Alt+4")},
        {QStringLiteral("Mailbox: View queued mailbox"), QStringLiteral("Alt+5")},
        {QStringLiteral("Help: Index"), QString()},
        {QStringLiteral("Help: Tip of the day"), QString()},
    };
    return list;
}

static QString sectionName()
{
    return QStringLiteral("Shortcuts");
}

QStringList ShortcutTable::read(const Settings &settings)
{
    QStringList rows;
    const QList<Command> &list = commands();
    // The key is the position in decimal: command 13, "Message: Reply to all", reads key "13" and
    // gets "Shift+Ctrl+R" when that key is missing.
    for (int i = 0; i < list.size(); ++i)
        rows.append(settings.readString(sectionName(), QString::number(i), list[i].defaultText));
    return rows;
}

void ShortcutTable::write(Settings &settings, const QStringList &rows)
{
    // Writes as many keys as there are rows, whatever CommandCount is. Because of the trimming, "
    // Ctrl+N " is stored as "Ctrl+N".
    for (int i = 0; i < rows.size(); ++i)
        settings.writeString(sectionName(), QString::number(i), rows[i].trimmed());
}

// Texts are compared, not parsed keys, so "^N" and "Ctrl+N" do not count as the same shortcut
// here.
bool ShortcutTable::conflicts(const QStringList &rows, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (const QString &row : rows)
        if (row.trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

static std::optional<Qt::Key> keyFromName(const QString &name)
{
    struct Named {
        const char *name;
        Qt::Key key;
    };
    static const Named named[] = {
        {"bksp", Qt::Key_Backspace},
        {"backspace", Qt::Key_Backspace},
        {"tab", Qt::Key_Tab},
        {"enter", Qt::Key_Return},
        {"return", Qt::Key_Return},
        {"esc", Qt::Key_Escape},
        {"escape", Qt::Key_Escape},
        {"space", Qt::Key_Space},
        {"pgup", Qt::Key_PageUp},
        {"pageup", Qt::Key_PageUp},
        {"pgdn", Qt::Key_PageDown},
        {"pgdown", Qt::Key_PageDown},
        {"pagedown", Qt::Key_PageDown},
        {"end", Qt::Key_End},
        {"home", Qt::Key_Home},
        {"left", Qt::Key_Left},
        {"up", Qt::Key_Up},
        {"right", Qt::Key_Right},
        {"down", Qt::Key_Down},
        {"ins", Qt::Key_Insert},
        {"insert", Qt::Key_Insert},
        {"del", Qt::Key_Delete},
        {"delete", Qt::Key_Delete},
    };
    // Every name is compared in lower case, so "PgUp" and "PGUP" both match.
    const QString lower = name.toLower();
    for (const Named &n : named)
        if (lower == QLatin1String(n.name))
            return n.key;

    // A single character: a letter maps by its offset from Key_A, so "n" gives Key_A + 13, which
    // is Key_N. A printable ASCII character other than a letter gives its own code, so "5" gives
    // 0x35, which is Key_5. Anything else, such as a non-ASCII character, gives no key.
    if (lower.size() == 1) {
        const char16_t c = lower[0].unicode();
        if (c >= u'a' && c <= u'z')
            return Qt::Key(Qt::Key_A + (c - u'a'));
        // Digits and punctuation: Qt's key codes are the ASCII codes.
        if (c > u' ' && c < 0x7f)
            return Qt::Key(c);
        return std::nullopt;
    }

    // An "f" followed by one or two digits from 1 to 24 is a function key: "f12" gives Key_F1 +
    // 11, which is Key_F12, and "f05" gives F5. "f0", "f25" and "f123" fail, and a lone "f" was
    // already taken as the letter above.
    if (lower.startsWith(QLatin1Char('f'))) {
        const QString digits = lower.mid(1);
        bool allDigits = !digits.isEmpty() && digits.size() <= 2;
        for (const QChar d : digits)
            allDigits = allDigits && d.isDigit();
        const int n = allDigits ? digits.toInt() : 0;
        if (n >= 1 && n <= 24)
            return Qt::Key(Qt::Key_F1 + (n - 1));
    }
    return std::nullopt;
}

std::optional<QKeyCombination> ShortcutTable::parse(const QString &text)
{
    QString rest = text.trimmed();
    Qt::KeyboardModifiers modifiers;
    struct Prefix {
        const char *text;
        Qt::KeyboardModifier modifier;
    };
    static const Prefix prefixes[] = {{"shift+", Qt::ShiftModifier},
                                      {"ctrl+", Qt::ControlModifier},
                                      {"alt+", Qt::AltModifier},
                                      {"^", Qt::ControlModifier}};
    // Peel prefixes off the front until none matches; what stays must be one
    // key name. A lone "^" or "+" is a key of its own, not a prefix.
    for (bool found = true; found;) {
        found = false;
        for (const Prefix &p : prefixes) {
            const QLatin1String prefix(p.text);
            // Strips a prefix only when something would remain. "^" alone stays and becomes the
            // key ^, "Ctrl+" alone stays and then fails as a key name, and "Ctrl++" leaves "+" as
            // the key. Modifiers are ORed in, so a repeated one, as in "^Ctrl+A", gives just
            // Ctrl+A.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= p.modifier;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    // Stripping never empties the text, so this catches only a text that was blank after trimming.
    if (rest.isEmpty())
        return std::nullopt;
    const std::optional<Qt::Key> key = keyFromName(rest);
    if (!key)
        return std::nullopt;
    // For instance, "Shift+Ctrl+R" gives Shift and Control with Key_R.
    return QKeyCombination(modifiers, *key);
}

} // namespace bf
