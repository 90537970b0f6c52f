#pragma once
// The settings file: its one section, its fourteen keys with their defaults, and the
// readers that convert a value.

#include <QString>
#include <array>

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

// Creates (or empties) the settings file and writes all fourteen keys at their defaults.
void MakeIniFile();
// The whole value of `key` (no length limit); the empty text when it is missing.
QString GetIniValue(const QString& file, const QString& section, const QString& key);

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
