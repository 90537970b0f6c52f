#pragma once
// Links of a shelf that travelled: a stick mounted elsewhere, a home folder renamed. A
// broken link's file is looked for under the shelf's own folder by the trailing parts of
// its old path, longest first, so that /media/a/STICK/docs/memo.txt is found again as
// /media/b/STICK/docs/memo.txt for a shelf in /media/b/STICK.

#include <QString>
#include <QStringList>
#include <vector>

// The places under `folder` where the file of `path` may be now: `folder` joined with the
// trailing parts of `path` (its components split at "/" and "\"), longest first, the
// whole path itself left out. Parts that hold a wildcard ("*", "?") or "." and ".."
// components give nothing, so that no lookup matches a pattern or leaves the folder.
QStringList RelinkCandidates(const QString& path, const QString& folder);

// One broken link and where its file was found.
struct Relink {
    QString key;  // the list item's
    QString path; // as it is now
    QString found;
};

// Looks for the files of `links` (key, path) under `folder`: the first of the candidates
// that exists. Only those found are returned, in the order given. Blocks while the file
// system does: run it on a worker.
std::vector<Relink> FindMovedFiles(const std::vector<Relink>& links, const QString& folder);
