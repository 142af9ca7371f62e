/*
 * Picks the message font: the system general font with the requested family, and with the point
 * size only when it is positive.
 */
#include "reading/ui/ViewerFont.h"

#include <QFontDatabase>

namespace bf
{

QFont viewerFont(const QString &family, int pointSize)
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (family.trimmed().isEmpty() || !QFontDatabase::hasFamily(family))
        return general;
    QFont font(general);
    font.setFamily(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace bf
