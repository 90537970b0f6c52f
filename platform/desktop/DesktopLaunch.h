#pragma once
// Desktop launchers (.desktop files), read and started through GIO, as the desktop's own
// menus and file managers do.

#include <QString>

namespace platform {

// Whether the name says launcher (it ends in ".desktop").
bool IsLauncherName(const QString& path);

// The launcher's Icon value: a theme icon name or a picture's full path; the empty text
// when it names none.
QString LauncherIcon(const QString& path);

// Starts the application of the launcher at `path`. Returns false, with the reason in
// `why`, when the launcher is hidden, broken, names a program that is not installed, or
// the application could not be started.
bool StartLauncher(const QString& path, QString* why);

} // namespace platform
