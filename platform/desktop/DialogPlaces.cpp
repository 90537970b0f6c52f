/*
 * Chooses the folder a file dialog opens in and gathers the entries of its side bar. Qt's standard
 * locations, the home folder and two GTK bookmark files supply the candidates, and one helper
 * drops those that are no existing folder or are listed already. The disk is asked again at each
 * call, so no state is kept between calls.
 */
#include "platform/desktop/DialogPlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

bool HoldsUserFiles(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return false;
    // CMake writes this file at the top of a build tree, so a folder further down in one still
    // passes.
    return !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("CMakeCache.txt")));
}

namespace {

QString documentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can be empty or name a folder not made yet; the home folder stands in
    // for both.
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

void addFolder(QList<QUrl>& places, const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    // Equality is by URL text, hence the cleaned absolute form: "/home/u/docs/" and
    // "/home/u/./docs" become one entry. Links are not resolved, so a link and its target are two.
    const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!places.contains(url))
        places << url;
}

// Each line of the bookmarks file is a URL, optionally followed by a blank and a label.
void addGtkBookmarks(QList<QUrl>& places, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const QUrl url(line.section(QLatin1Char(' '), 0, 0), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            addFolder(places, url.toLocalFile());
    }
}

} // namespace

QString UserFilesFolder(const QString& currentFile) {
    if (!currentFile.trimmed().isEmpty()) {
        // The file itself need not exist, its folder must.
        const QString folder = QFileInfo(currentFile).absolutePath();
        if (QFileInfo(folder).isDir())
            return QDir::toNativeSeparators(folder);
    }
    return QDir::toNativeSeparators(documentsFolder());
}

QList<QUrl> DesktopPlaces() {
    // "file:" is the dialog's own entry for the whole computer.
    QList<QUrl> places{QUrl(QStringLiteral("file:"))};
    // The first addition wins: a location that resolves to the home folder adds no second entry.
    addFolder(places, QDir::homePath());
    for (auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                          QStandardPaths::DownloadLocation})
        addFolder(places, QStandardPaths::writableLocation(location));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    addGtkBookmarks(places, config + QStringLiteral("/gtk-3.0/bookmarks"));
    addGtkBookmarks(places, QDir::homePath() + QStringLiteral("/.gtk-bookmarks"));
    return places;
}

} // namespace platform
