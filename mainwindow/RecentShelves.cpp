#include "mainwindow/RecentShelves.h"

#include "startup/Globals.h"
#include "startup/Settings.h"
#include "startup/VBM_Profile.h"

namespace {

QString key(int n) {
    return QStringLiteral("File%1").arg(n);
}

// Writes the list over the slots; slots beyond it are emptied, and a slot that already
// holds its value (or is missing and stays empty) is not written at all.
void store(const QStringList& files) {
    for (int n = 1; n <= RecentCount; ++n) {
        const QString value = files.value(n - 1);
        if (GetIniValue(IniPath, RecentSection, key(n)) != value)
            PutIniValue(IniPath, RecentSection, key(n), value);
    }
}

} // namespace

QStringList RecentShelves() {
    QStringList files;
    for (int n = 1; n <= RecentCount; ++n) {
        const QString path = GetIniValue(IniPath, RecentSection, key(n));
        if (!path.trimmed().isEmpty() && !files.contains(path))
            files << path;
    }
    return files;
}

void RememberShelf(const QString& path) {
    if (path.trimmed().isEmpty())
        return;
    const QStringList before = RecentShelves();
    QStringList files = before;
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > RecentCount)
        files.removeLast();
    if (files != before)
        store(files);
}

void ForgetShelf(const QString& path) {
    const QStringList before = RecentShelves();
    QStringList files = before;
    if (files.removeAll(path) > 0)
        store(files);
}

QString RecentCaption(int n, const QString& path) {
    constexpr int Longest = 60;
    QString shown = path;
    if (shown.size() > Longest)
        shown = shown.left(Longest / 2 - 1) + QStringLiteral("…") + shown.right(Longest / 2 - 1);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(n).arg(shown);
}
