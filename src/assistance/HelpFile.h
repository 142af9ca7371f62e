#pragma once

#include <QString>

namespace bf
{

// The program's help: one HTML file beside the executable with one anchor per
// topic identifier (<a name="HID_ACCOUNTOPT">). A topic is opened by showing
// the file at its anchor.
class HelpFile
{
public:
    static QString fileName() { return QStringLiteral("bfmail-help.html"); }
    static QString path(const QString &programFolder)
    {
        return programFolder + QLatin1Char('/') + fileName();
    }
};

} // namespace bf
