/*
 * Reads each picture in the format its path's suffix names and gathers the readable ones into one
 * icon.
 */
#include "platform/desktop/ResourcePicture.h"

#include <QImageReader>

namespace platform {

QPixmap LoadResourcePixmap(const QString& path) {
    // Only the last dot counts: "a.b.PNG" gives "png".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QImageReader reader(path, dot < 0 ? QByteArray() : path.mid(dot + 1).toLatin1().toLower());
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon LoadResourceIcon(std::initializer_list<QString> paths) {
    QIcon icon;
    for (const QString& path : paths) {
        const QPixmap pm = LoadResourcePixmap(path);
        if (!pm.isNull())
            icon.addPixmap(pm);
    }
    // Still a null icon when no path could be read.
    return icon;
}

} // namespace platform
