#pragma once

#include <QDir>
#include <QPrinter>
#include <QString>

namespace bf
{

// How errors name a printer: its output file when it prints to one,
// otherwise its name ("the printer" when it has none).
inline QString printerTargetName(const QPrinter &printer)
{
    if (!printer.outputFileName().isEmpty())
        return QDir::toNativeSeparators(printer.outputFileName());
    if (!printer.printerName().isEmpty())
        return QStringLiteral("the printer ") + printer.printerName();
    return QStringLiteral("the printer");
}

} // namespace bf
