#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace bf
{

class Settings;

// The keyboard shortcuts of the main menu commands. There are 28 commands,
// numbered 0 to 27; command n keeps its shortcut text under key n of the
// section Shortcuts, and a missing key means the command's default.
class ShortcutTable
{
public:
    struct Command {
        QString caption;     // the row text on the Shortcuts page
        QString defaultText; // empty: no shortcut
    };

    static constexpr int CommandCount = 28;
    // "Mailbox: New mailbox" is listed and stored, but no menu command takes it.
    static constexpr int UnusedCommand = 17;

    static const QList<Command> &commands();

    // The 28 stored texts (each the default when its key is missing).
    static QStringList read(const Settings &settings);
    // Writes every row, trimmed, under the key of its position.
    static void write(Settings &settings, const QStringList &rows);

    // True when some row already holds this text: the row's text, trimmed,
    // equals the trimmed text without regard to case. An empty text never
    // conflicts (it clears a shortcut).
    static bool conflicts(const QStringList &rows, const QString &text);

    // The message shown when a new shortcut conflicts.
    static QString conflictMessage()
    {
        return QStringLiteral("Can't insert this shortcut, it already exists somewhere else in "
                              "the program (keeping old)!");
    }

    // Reads a shortcut text:
    //
    //   shortcut = *prefix key
    //   prefix   = "Shift+" / "Ctrl+" / "Alt+" / "^"     (any order; "^" is Ctrl)
    //   key      = letter / digit / "F" number (1 to 24) / key-name / punctuation
    //   key-name = "BkSp" / "Backspace" / "Tab" / "Enter" / "Return" / "Esc" /
    //              "Escape" / "Space" / "PgUp" / "PageUp" / "PgDn" / "PgDown" /
    //              "PageDown" / "End" / "Home" / "Left" / "Up" / "Right" /
    //              "Down" / "Ins" / "Insert" / "Del" / "Delete"
    //
    // Prefixes and key names are compared without regard to case; blanks at
    // either end are ignored. Returns std::nullopt for an empty text and for a
    // text that does not follow the grammar: such a command has no shortcut.
    static std::optional<QKeyCombination> parse(const QString &text);
};

} // namespace bf
