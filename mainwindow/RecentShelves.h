#pragma once
// The entry files opened or saved last, newest first, kept in a file of their own,
// RecentPath (section "Recent", keys "File1" to "File8"), so that the settings file
// holds its one section only. The file is written only when there is something to
// remember.

#include <QString>
#include <QStringList>

inline const QString RecentSection = QStringLiteral("Recent");
inline constexpr int RecentCount = 8;

// Where the recent shelves are kept, named after the executable ("Tanabx.recent"): beside
// the settings file `settings` when it can be created or written there, otherwise in the
// per-user configuration folder; empty when neither works (nothing is remembered then).
QString RecentShelvesFile(const QString& settings);
// Moves a "Recent" section that an earlier version left in the settings file `settings`
// into RecentPath (after what that already holds) and takes it out of `settings`. The
// section stays where it is when RecentPath cannot take it.
void MoveRecentShelvesOutOf(const QString& settings);

// The remembered files, newest first, read afresh from RecentPath; at most RecentCount,
// no blanks and no name twice.
QStringList RecentShelves();
// Puts `path` first, dropping an older mention of it and the oldest beyond the count.
void RememberShelf(const QString& path);
// Takes `path` off the list.
void ForgetShelf(const QString& path);
// The menu caption of the `n`th file (1-based): its number as the access key, then the
// path, shortened in the middle when long; "&" in the path shows as itself.
QString RecentCaption(int n, const QString& path);
