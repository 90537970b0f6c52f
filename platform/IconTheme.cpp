#include "platform/IconTheme.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>

namespace platform {

bool IconThemeInstalled(const QString& theme, const QStringList& searchPaths) {
    for (const QString& dir : searchPaths)
        if (QFile::exists(dir + QLatin1Char('/') + theme + QStringLiteral("/index.theme")))
            return true;
    return false;
}

bool IconThemeDrawable(const QString& theme) {
    const QString before = QIcon::themeName();
    QIcon::setThemeName(theme);
    bool drawn = false;
    // Names every file-type theme has. A hit from a theme it inherits counts as well:
    // what matters is that files get a picture.
    for (const char* name : {"folder", "inode-directory", "text-x-generic", "text-plain"}) {
        const QIcon icon = QIcon::fromTheme(QLatin1String(name));
        if (!icon.isNull() && !icon.pixmap(16).isNull() && !icon.pixmap(32).isNull()) {
            drawn = true;
            break;
        }
    }
    QIcon::setThemeName(before);
    return drawn;
}

} // namespace platform
