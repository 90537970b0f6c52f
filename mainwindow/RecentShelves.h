#pragma once
// The entry files opened or saved last, newest first, kept in the settings file in a
// section of their own ("Recent", keys "File1" to "File8"). The section is written only
// when there is something to remember, so a settings file holds it only after a list
// was opened or saved.

#include <QString>
#include <QStringList>

inline const QString RecentSection = QStringLiteral("Recent");
inline constexpr int RecentCount = 8;

// The remembered files, newest first, read afresh from IniPath; at most RecentCount,
// no blanks and no name twice.
QStringList RecentShelves();
// Puts `path` first, dropping an older mention of it and the oldest beyond the count.
void RememberShelf(const QString& path);
// Takes `path` off the list.
void ForgetShelf(const QString& path);
// The menu caption of the `n`th file (1-based): its number as the access key, then the
// path, shortened in the middle when long; "&" in the path shows as itself.
QString RecentCaption(int n, const QString& path);
