/*
 * Reads each setting as text from the file, converts it, and falls back to a default when the
 * conversion fails: the caller's own, or the one in the key table here. The same table supplies
 * the values for a new file, so a missing key and a freshly written one read alike. Nothing is
 * cached, so IniPath must be set before the first read, and a later change of it takes effect at
 * once.
 */
#include "startup/Settings.h"

#include "platform/desktop/SafeFile.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Profile.h"
#include "startup/Globals.h"
#include "startup/VBM_Profile.h"

using namespace platform;

namespace {

constexpr std::array<IniKey, 14> keys{{
    {"SaveWinLocate", "0"},
    {"WindowState", "0"},
    {"Top", "0"},
    {"Left", "0"},
    {"Height", "0"},
    {"Width", "0"},
    {"ToolBar", "1"},
    {"StatusBar", "1"},
    {"ViewMode", "3"},
    {"SubWidth1", "0"},
    {"SubWidth2", "0"},
    {"SubWidth3", "0"},
    {"FilePath", ""},
    {"AutoOpen", "0"},
}};

QString iniText(const QString& key) {
    return GetIniValue(IniPath, IniSection, key);
}

} // namespace

const std::array<IniKey, 14>& IniKeys() {
    return keys;
}

QString IniDefault(const QString& key) {
    for (const IniKey& k : keys)
        if (key.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(k.defaultValue);
    return {};
}

// IniPath is looked up for each write, which lets perUserSettings aim this at another file by
// changing it for the length of the call.
void MakeIniFile() {
    // Empty the file first; when it cannot be created the program runs on the defaults.
    WriteFileAtomically(IniPath, QByteArray());
    for (const IniKey& k : keys)
        PutIniValue(IniPath, IniSection, QString::fromLatin1(k.name),
                    QString::fromLatin1(k.defaultValue));
}

QString GetIniValue(const QString& file, const QString& section, const QString& key) {
    return GetPrivateProfileStringA(section, key, QString(), file);
}

bool GetIniBool(const QString& key, bool defaultValue) {
    return CBool(iniText(key)).value_or(defaultValue);
}
// With "ToolBar" missing from the file, the table's "1" is converted and the result is true; a key
// outside the table ends at false.
bool GetIniBool(const QString& key) {
    return GetIniBool(key, CBool(IniDefault(key)).value_or(false));
}

qint16 GetIniInt(const QString& key, qint16 defaultValue) {
    return CInt(iniText(key)).value_or(defaultValue);
}
qint16 GetIniInt(const QString& key) {
    return GetIniInt(key, CInt(IniDefault(key)).value_or(0));
}

qint32 GetIniLong(const QString& key, qint32 defaultValue) {
    return CLng(iniText(key)).value_or(defaultValue);
}
qint32 GetIniLong(const QString& key) {
    return GetIniLong(key, CLng(IniDefault(key)).value_or(0));
}

float GetIniSingle(const QString& key, float defaultValue) {
    return CSng(iniText(key)).value_or(defaultValue);
}
float GetIniSingle(const QString& key) {
    return GetIniSingle(key, CSng(IniDefault(key)).value_or(0.0f));
}
