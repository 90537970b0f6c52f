#include "mainwindow/RecentShelves.h"

#include "platform/Profile.h"
#include "startup/Globals.h"
#include "startup/Settings.h"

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

// The slots as stored, File1 to File8, from one reading of the settings file.
QStringList storedSlots() {
    return platform::GetProfileValues(RecentSection, keys(), IniPath);
}

QStringList shelvesIn(const QStringList& stored) {
    QStringList files;
    for (const QString& path : stored)
        if (!path.trimmed().isEmpty() && !files.contains(path))
            files << path;
    return files;
}

// Writes the list over the slots, in one rewrite of the settings file; slots beyond it
// are emptied, and a slot that already holds its value (or is missing and stays empty)
// is not written at all.
void store(const QStringList& stored, const QStringList& files) {
    QList<std::pair<QString, QString>> changed;
    for (int n = 1; n <= RecentCount; ++n) {
        const QString value = files.value(n - 1);
        if (stored.value(n - 1) != value)
            changed.append({key(n), value});
    }
    if (!changed.isEmpty())
        platform::WriteProfileValues(RecentSection, changed, IniPath);
}

} // namespace

QStringList RecentShelves() {
    return shelvesIn(storedSlots());
}

void RememberShelf(const QString& path) {
    if (path.trimmed().isEmpty())
        return;
    const QStringList stored = storedSlots();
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
    const QStringList stored = storedSlots();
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
