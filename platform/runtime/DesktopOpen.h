#pragma once
// Opening a path the way the desktop's shell does: a program is started, a launcher
// starts its application, anything else goes to the desktop's opener (xdg-open), which
// picks the program for the file's type or the file manager for a folder.

#include <QString>

namespace platform {

// Whether `path` is a program to start itself: an executable file that holds an ELF
// image or begins with "#!". Other files with execute bits (pictures on file systems that
// mark every file executable) are documents.
bool IsProgramFile(const QString& path);

// Opens `path` (relative to `directory` when that is given). Returns false when nothing
// could be started; true when it was, though the opener may still fail afterwards.
// Every failure to start, also one the opener reports through its exit status within a
// few seconds, is shown in an error box naming the path and what went wrong; a later exit
// of the opener is the end of the program it ran and says nothing. Never waits for what
// it started.
bool DesktopOpen(const QString& path, const QString& directory);

} // namespace platform
