#include "startup/Main.h"

#include "mainwindow/RecentShelves.h"
#include "mainwindow/frm_Main.h"
#include "platform/desktop/SafeFile.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Profile.h"
#include "platform/runtime/StringTable.h"
#include "startup/Globals.h"
#include "startup/Settings.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

using namespace platform;

namespace {

QPointer<frm_Main> mainWindow;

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

void StartUp(const QString& startFile) {
    AppTitle = LoadResString(AppTitleId);
    AppVersion = VersionText(AppMajor(), AppMinor(), AppRevision());
    IniPath = AppPath() + PathSeparator() + settingsName();
    // A save of the settings in place that was cut leaves them complete again: the old
    // values back, or the new ones kept whole.
    RecoverCutSave(IniPath);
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
    // The settings file keeps its one section: the recent shelves have a file of their
    // own, and what an earlier version kept in the settings file moves there.
    RecentPath = RecentShelvesFile(IniPath);
    MoveRecentShelvesOutOf(IniPath);
    HiddenOption = false;
    // A file named at start stands in for the auto-open file; an unreadable or
    // unconvertible "AutoOpen" reads as its default, off.
    DataPath = startFile;
    if (DataPath.isEmpty() && GetIniBool(QStringLiteral("AutoOpen")))
        DataPath = GetIniValue(IniPath, IniSection, QStringLiteral("FilePath"));
    if (!DataPath.isEmpty()) {
        // Whether the file is there the window's first load asks (StartFileFound).
        // A name the lookup takes as a pattern finds some file in that folder; it names
        // no entry file.
        if (IsLookupPattern(DataPath))
            DataPath.clear();
    }
}

bool StartFileFound(const QString& path) {
    return !DirLookup(path, AnyFileMask).isEmpty();
}

void Main(const QString& startFile) {
    StartUp(startFile);
    auto* window = new frm_Main;
    window->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow = window;
    // Whether the start file is there is asked on a worker: one on a mount that does not
    // answer keeps no window from coming.
    const frm_Main::StartLoad start{&StartFileFound};
    window->Form_Load(&start);
    window->show();
}

frm_Main* MainWindow() {
    return mainWindow.data();
}
