#pragma once

#include <QString>

class frm_Main;

// The program's start: fixes the globals, makes sure the settings file exists, takes the
// entry file named at start (a full path) or else the auto-open one, then loads and
// shows the main window.
void Main(const QString& startFile = {});
// Main's steps before the window: AppTitle, AppVersion, IniPath, the settings file,
// HiddenOption and DataPath (the entry file to open, when there is one; whether it is
// there is left to Main's load of the window, StartFileFound).
void StartUp(const QString& startFile = {});
// Whether DataPath as StartUp left it names a file to open: a folder or a file that has
// gone opens nothing. It may block, so the window asks it on a worker.
bool StartFileFound(const QString& path);
// The main window that Main loaded, or nullptr once it has gone.
frm_Main* MainWindow();
