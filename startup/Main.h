#pragma once

#include <QString>
#include <array>

class frm_Main;

// The program's start: fixes the globals, makes sure the settings file exists, takes the
// entry file named at start (a full path) or else the auto-open one, then loads and
// shows the main window.
void Main(const QString& startFile = {});
// Main's steps before the window: AppTitle, AppVersion, IniPath, the settings file,
// HiddenOption and DataPath (the entry file to open, when there is one).
void StartUp(const QString& startFile = {});
// Creates (or empties) the settings file and writes all fourteen keys at their defaults.
void MakeIniFile();
// The whole value of `key` (no length limit); the empty text when it is missing.
QString GetIniValue(const QString& file, const QString& section, const QString& key);
// The main window that Main loaded, or nullptr once it has gone.
frm_Main* MainWindow();

// The settings file's one section.
inline const QString IniSection = QStringLiteral("Option");

// A key of the settings file with the default MakeIniFile writes.
struct IniKey {
    const char* name;
    const char* defaultValue;
};
// The fourteen keys, in the order MakeIniFile writes them.
const std::array<IniKey, 14>& IniKeys();
// The default text of `key` (names compared without regard to case); empty when unknown.
QString IniDefault(const QString& key);

// Readers of one key of IniPath's "Option" section, read afresh on every call. A value
// that is missing or cannot be converted reads as `defaultValue`; without one, as the
// key's own default from IniKeys().
bool GetIniBool(const QString& key, bool defaultValue);
bool GetIniBool(const QString& key);
qint16 GetIniInt(const QString& key, qint16 defaultValue);
qint16 GetIniInt(const QString& key);
qint32 GetIniLong(const QString& key, qint32 defaultValue);
qint32 GetIniLong(const QString& key);
float GetIniSingle(const QString& key, float defaultValue);
float GetIniSingle(const QString& key);
