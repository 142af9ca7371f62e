#pragma once

#include <QString>

namespace bf
{

// The pictures of the commands come from the desktop's icon theme. A desktop
// without one (or whose theme lacks the mail pictures) gets the fallback
// theme installed with the program's dependencies (Debian's
// adwaita-icon-theme), so that every button has a fitting picture. Returns
// the theme in use afterwards.
QString useFallbackIconTheme(const QString &fallback = QStringLiteral("Adwaita"));

} // namespace bf
