#include "mainwindow/RecentShelves.h"

#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Profile.h"
#include "startup/Globals.h"
#include "startup/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

using namespace platform;

namespace {

QString key(int n) {
    return QStringLiteral("File%1").arg(n);
}

QStringList keys() {
    QStringList all;
    for (int n = 1; n <= RecentCount; ++n)
        all << key(n);
    return all;
}

// The slots of `file` as stored, File1 to File8, from one reading of it.
QStringList storedSlots(const QString& file) {
    return GetProfileValues(RecentSection, keys(), file);
}

// The files named in the slots, without blanks or repeats.
QStringList shelvesIn(const QStringList& stored) {
    QStringList files;
    for (const QString& path : stored)
        if (!path.trimmed().isEmpty() && !files.contains(path))
            files << path;
    return files;
}

QStringList shelvesInFile(const QString& file) {
    return shelvesIn(storedSlots(file));
}

// Writes the list over the slots, in one rewrite of the file; slots beyond it are emptied,
// and a slot that already holds its value (or is missing and stays empty) is not written.
void store(const QStringList& stored, const QStringList& files) {
    QList<std::pair<QString, QString>> changed;
    for (int n = 1; n <= RecentCount; ++n) {
        const QString value = files.value(n - 1);
        if (stored.value(n - 1) != value)
            changed.append({key(n), value});
    }
    if (!changed.isEmpty())
        WriteProfileValues(RecentSection, changed, RecentPath);
}

// Whether the program may keep a file at `path`: one there that it can read and write,
// or none yet in a folder where it may create one.
bool keepable(const QString& path) {
    QByteArray content;
    switch (ReadProfileFile(path, content)) {
    case ProfileRead::Read:
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    case ProfileRead::Missing: {
        const QString folder = QFileInfo(path).absolutePath();
        return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
    }
    case ProfileRead::Refused:
        break;
    }
    return false;
}

} // namespace

QString RecentShelvesFile(const QString& settings) {
    const QString name = AppEXEName() + QStringLiteral(".recent");
    if (!settings.isEmpty()) {
        const QString beside = QFileInfo(settings).absoluteDir().filePath(name);
        if (keepable(beside))
            return beside;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString user = QDir(folder).filePath(name);
    return keepable(user) ? user : QString();
}

void MoveRecentShelvesOutOf(const QString& settings) {
    QByteArray content;
    if (RecentPath.isEmpty() || ReadProfileFile(settings, content) != ProfileRead::Read ||
        content == ProfileWithoutSection(content, RecentSection))
        return;
    const QStringList stored = storedSlots(RecentPath);
    QStringList files = shelvesIn(stored);
    for (const QString& path : shelvesInFile(settings))
        if (!files.contains(path))
            files << path;
    while (files.size() > RecentCount)
        files.removeLast();
    store(stored, files);
    // Taken out only once every name has arrived: nothing is lost when the write fails.
    if (shelvesInFile(RecentPath) == files)
        DeletePrivateProfileSection(RecentSection, settings);
}

QStringList RecentShelves() {
    return shelvesInFile(RecentPath);
}

void RememberShelf(const QString& path) {
    if (path.trimmed().isEmpty())
        return;
    const QStringList stored = storedSlots(RecentPath);
    const QStringList before = shelvesIn(stored);
    QStringList files = before;
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > RecentCount)
        files.removeLast();
    if (files != before)
        store(stored, files);
}

void ForgetShelf(const QString& path) {
    const QStringList stored = storedSlots(RecentPath);
    QStringList files = shelvesIn(stored);
    if (files.removeAll(path) > 0)
        store(stored, files);
}

QString RecentCaption(int n, const QString& path) {
    constexpr int Longest = 60;
    QString shown = path;
    if (shown.size() > Longest)
        shown = shown.left(Longest / 2 - 1) + QStringLiteral("…") + shown.right(Longest / 2 - 1);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(n).arg(shown);
}
