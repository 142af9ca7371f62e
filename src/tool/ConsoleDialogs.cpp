/*
 * Answers the console dialog calls with no user input: message prints its text and picks a button,
 * and prompt prints a note and returns no value.
 */
#include "ConsoleDialogs.h"

#include "tool/ToolCommand.h"

namespace bf::tool
{

Dialogs::Button ConsoleDialogs::message(const QString &text, const QString &caption, Icon icon,
                                        Buttons buttons)
{
    // Errors and warnings go to standard error with the caption as prefix; any other icon prints
    // only the text to standard output.
    if (icon == Icon::Error || icon == Icon::Warning)
        writeErr(caption + QStringLiteral(": ") + text);
    else
        writeOut(text + QLatin1Char('\n'));
    // Ok is preferred, then No. With neither, as in Yes|Cancel, the answer is Cancel, so Yes is
    // never returned.
    if (buttons & Ok)
        return Ok;
    if (buttons & No)
        return No;
    return Cancel;
}

std::optional<QString> ConsoleDialogs::prompt(const QString &text, const QString &caption,
                                              const QString &, bool)
{
    writeErr(caption + QStringLiteral(": ") + text + QStringLiteral(" (no prompts here)"));
    return std::nullopt;
}

} // namespace bf::tool
