#include "platform/desktop/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void EnsureIconTheme() {
    static bool done = false;
    if (done)
        return;
    done = true;

    QStringList paths = QIcon::themeSearchPaths();
    auto addPath = [&paths](const QString& p) {
        if (!p.isEmpty() && !paths.contains(p) && QFileInfo(p).isDir())
            paths.append(p);
    };
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    addPath(dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/icons")
                               : QFile::decodeName(dataHome) + QStringLiteral("/icons"));
    QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = "/usr/local/share:/usr/share";
    for (const QByteArray& dir : dataDirs.split(':'))
        if (!dir.isEmpty())
            addPath(QFile::decodeName(dir) + QStringLiteral("/icons"));
    addPath(QStringLiteral("/usr/share/icons"));
    QIcon::setThemeSearchPaths(paths);

    // Without a desktop, Qt names no theme, or hicolor, which holds almost no file-type
    // icons; a theme whose pictures this Qt cannot draw (SVG without its plugin) would
    // show the generic page for every file.
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == QLatin1String("hicolor") ||
        !IconThemeInstalled(current, paths) || !IconThemeDrawable(current)) {
        const QString adwaita = QStringLiteral("Adwaita");
        QIcon::setThemeName(IconThemeInstalled(adwaita, paths) && IconThemeDrawable(adwaita)
                                ? adwaita
                                : QStringLiteral("hicolor"));
    }
    if (QIcon::fallbackThemeName().isEmpty() ||
        !IconThemeInstalled(QIcon::fallbackThemeName(), paths))
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));

    // Launchers often name a picture in the system's pixmap folder.
    QStringList fallback = QIcon::fallbackSearchPaths();
    if (!fallback.contains(QStringLiteral("/usr/share/pixmaps")))
        fallback.append(QStringLiteral("/usr/share/pixmaps"));
    QIcon::setFallbackSearchPaths(fallback);
}

} // namespace platform
