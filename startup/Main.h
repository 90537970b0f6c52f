#pragma once

#include <QString>

class frm_Main;

// The program's start: fixes the globals, makes sure the settings file exists, takes the
// entry file named at start (a full path) or else the auto-open one, then loads and
// shows the main window.
void Main(const QString& startFile = {});
// Main's steps before the window: AppTitle, AppVersion, IniPath, the settings file,
// HiddenOption and DataPath (the entry file to open, when there is one).
void StartUp(const QString& startFile = {});
// The main window that Main loaded, or nullptr once it has gone.
frm_Main* MainWindow();
