#pragma once

#include <QString>

class frm_Main;

// The program's start: fixes the globals, makes sure the settings file exists, takes the
// auto-open entry file, then loads and shows the main window.
void Main();
// Creates (or empties) the settings file and writes all fourteen keys at their defaults.
void MakeIniFile();
// The whole value of `key` (no length limit); the empty text when it is missing.
QString GetIniValue(const QString& file, const QString& section, const QString& key);
// The main window that Main loaded, or nullptr.
frm_Main* MainWindow();
