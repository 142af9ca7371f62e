#pragma once

#include <QString>

namespace bf::ComposerFiles
{

// The open-file dialog of "Attach" and of the attachment list's "..".
inline QString attachFilter()
{
    return QStringLiteral("Jpg (*.jpg);;Gif (*.gif);;Pdf (*.pdf);;Microsoft doc (*.doc *.rtf);;"
                          "Powerpoint (*.ppl);;Excel (*.xls);;Txt (*.txt);;Zip (*.zip);;"
                          "Other (*)");
}

// The open-file dialog of "Text from file".
inline QString textFilter()
{
    return QStringLiteral("Text file (*.txt)");
}

inline QString openCaption()
{
    return QStringLiteral("Open");
}

} // namespace bf::ComposerFiles
