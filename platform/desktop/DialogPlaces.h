#pragma once
// Where the file dialogs start and what their side bar offers.

#include <QList>
#include <QString>
#include <QUrl>

namespace platform {

// Whether `folder` is a fit place for the user's files: the user may write there and it
// is not the top of a build tree (a clean rebuild deletes everything in one).
bool HoldsUserFiles(const QString& folder);

// The folder a dialog starts in when the program's own folder is no place for the user's
// files: the folder of `currentFile` while there is one, else the user's documents folder.
QString UserFilesFolder(const QString& currentFile);

// The desktop's places for a file dialog's side bar: the computer, home, desktop,
// documents and downloads, then the folders bookmarked in the GTK bookmarks file. Only
// folders that exist, each once.
QList<QUrl> DesktopPlaces();

} // namespace platform
