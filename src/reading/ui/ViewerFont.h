#pragma once

#include <QFont>
#include <QString>

namespace bf
{

// The font of the message text: `family` at `pointSize` when the system has
// that family; otherwise the system's general font at its normal size, so
// that a font named in the settings (or the default "Arial") that this
// system lacks does not turn into a tiny fallback.
QFont viewerFont(const QString &family, int pointSize);

} // namespace bf
