/*
 * Keeps the desktop's icon theme when it has the new-message picture. Otherwise it switches to the
 * fallback theme if any theme search path holds that theme's index.theme.
 */
#include "common/ui/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace bf
{

QString useFallbackIconTheme(const QString &fallback)
{
    if (!QIcon::fromTheme(QStringLiteral("mail-message-new")).isNull())
        return QIcon::themeName();
    for (const QString &path : QIcon::themeSearchPaths()) {
        if (QFileInfo(QDir(path).filePath(fallback + QStringLiteral("/index.theme"))).isFile()) {
            QIcon::setThemeName(fallback);
            break;
        }
    }
    return QIcon::themeName();
}

} // namespace bf
