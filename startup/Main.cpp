#include "startup/Main.h"

#include "mainwindow/frm_Main.h"
#include "platform/AppInfo.h"
#include "platform/Convert.h"
#include "platform/FileSystem.h"
#include "platform/Profile.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"
#include "startup/Globals.h"
#include "startup/VBM_Profile.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

using namespace platform;

namespace {

QPointer<frm_Main> mainWindow;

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

QString settingsName() {
    return AppEXEName() + QStringLiteral(".ini");
}

// A settings file this user can read and write. One in a folder closed to the user is
// written in place by the file writer, so the file itself decides.
bool usableSettings(const QString& path) {
    QByteArray content;
    return ReadProfileFile(path, content) == ProfileRead::Read &&
           ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The per-user settings file that stands in for `beside` when that one cannot be
// created or written (a read-only install). On its first use it starts from the values
// of `beside` when that can be read, otherwise from the defaults. Empty when there is
// no per-user folder either.
QString perUserSettings(const QString& beside) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        return {};
    const QString user = QDir(folder).filePath(settingsName());
    QByteArray content;
    if (ReadProfileFile(user, content) != ProfileRead::Missing)
        return user;
    QDir().mkpath(folder);
    if (ReadProfileFile(beside, content) == ProfileRead::Read && !content.isEmpty()) {
        WriteFileAtomically(user, content);
    } else {
        const QString saved = IniPath;
        IniPath = user;
        MakeIniFile();
        IniPath = saved;
    }
    return user;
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

bool GetIniBool(const QString& key, bool defaultValue) {
    return CBool(iniText(key)).value_or(defaultValue);
}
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

void StartUp(const QString& startFile) {
    AppTitle = LoadResString(8000);
    AppVersion = VersionText(AppMajor(), AppMinor(), AppRevision());
    IniPath = AppPath() + PathSeparator() + settingsName();
    // The lookup passes over hidden files, so a copy of the program whose name starts
    // with "." would find its own settings file missing and empty it at every start.
    if (DirLookup(IniPath, vbNormal).isEmpty() && !QFileInfo::exists(IniPath))
        MakeIniFile();
    if (!usableSettings(IniPath)) {
        // Where none of this works either, the program runs on the defaults.
        const QString user = perUserSettings(IniPath);
        if (!user.isEmpty())
            IniPath = user;
    }
    HiddenOption = false;
    // A file named at start stands in for the auto-open file; an unreadable or
    // unconvertible "AutoOpen" reads as its default, off.
    DataPath = startFile;
    if (DataPath.isEmpty() && GetIniBool(QStringLiteral("AutoOpen")))
        DataPath = iniText(QStringLiteral("FilePath"));
    if (!DataPath.isEmpty()) {
        // A folder or a file that has gone opens nothing.
        if (DirLookup(DataPath, AnyFileMask).isEmpty())
            DataPath.clear();
        // The lookup takes a name ending in a separator, or holding "*" or "?", as a
        // pattern and finds some file in that folder; such a name names no entry file.
        const QString name = DataPath.mid(DataPath.lastIndexOf(PathSeparator()) + 1);
        if (name.isEmpty() || name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')))
            DataPath.clear();
    }
}

void Main(const QString& startFile) {
    StartUp(startFile);
    auto* window = new frm_Main;
    window->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow = window;
    window->Form_Load();
    window->show();
}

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

frm_Main* MainWindow() {
    return mainWindow.data();
}
