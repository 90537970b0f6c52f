#include "platform/runtime/DesktopOpen.h"

#include "platform/desktop/DesktopLaunch.h"
#include "platform/runtime/Door.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#undef signals
#undef slots
#include <glib.h>

#include <memory>
#include <sys/wait.h>

namespace platform {
namespace {

void showFailure(const QString& path, const QString& why) {
    services().MessageBox(QStringLiteral("%1\r\nを開けませんでした。\r\n\r\n%2").arg(path, why),
                          MB_OK | MB_ICONERROR, LoadResString(AppTitleId));
}

// What the opener's exit status says (its documented codes 1 to 4).
QString openerFailure(int waitStatus) {
    if (WIFSIGNALED(waitStatus))
        return QStringLiteral("開くプログラムが異常終了しました（シグナル %1）。")
            .arg(WTERMSIG(waitStatus));
    switch (WEXITSTATUS(waitStatus)) {
    case 1:
        return QStringLiteral("開くプログラムへの指定が正しくありません。");
    case 2:
        return QStringLiteral("ファイルが見つかりません。");
    case 3:
        return QStringLiteral("このファイルを開くプログラムが見つかりません。");
    case 4:
        return QStringLiteral("開くプログラムが失敗しました。");
    default:
        return QStringLiteral("開くプログラムがエラーで終了しました（終了コード %1）。")
            .arg(WEXITSTATUS(waitStatus));
    }
}

// How long the opener's exit status still tells whether the file could be opened. Without
// a desktop session xdg-open runs the program it picked in the foreground and passes on
// that program's exit status, minutes later when the user closes (or kills) it; by then
// the file was opened, and a failure box would be wrong. What fails to start (no program
// for the type, a program that cannot run, a file it refuses at once) ends within this
// moment.
constexpr gint64 OpenerVerdictMicroseconds = 3 * G_USEC_PER_SEC;

struct Watched {
    QString path;
    gint64 started = 0; // monotonic, in microseconds
};

void openerExited(GPid pid, gint waitStatus, gpointer data) {
    const std::unique_ptr<Watched> watched(static_cast<Watched*>(data));
    g_spawn_close_pid(pid);
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0)
        return;
    if (g_get_monotonic_time() - watched->started > OpenerVerdictMicroseconds)
        return; // the program it started has ended, whichever way
    showFailure(watched->path, openerFailure(waitStatus));
}

// Hands `path` to xdg-open as one argument, without a shell, and watches its exit status
// from the event loop for a moment (OpenerVerdictMicroseconds). The opener is not a child
// Qt owns, so it (and what it starts) outlives this program when that quits first.
bool startOpener(const QString& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        showFailure(path, QStringLiteral("ファイルを開くプログラム（xdg-open）がインストールされていません。"));
        return false;
    }
    const QByteArray program = QFile::encodeName(opener);
    const QByteArray argument = QFile::encodeName(path);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument.constData()),
                    nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    const gint64 started = g_get_monotonic_time();
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                       &error)) {
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        showFailure(path, QStringLiteral("ファイルを開くプログラムを起動できませんでした（%1）。").arg(message));
        return false;
    }
    g_child_watch_add(pid, openerExited, new Watched{path, started});
    return true;
}

} // namespace

bool IsProgramFile(const QString& path) {
    OffInterfaceThread("IsProgramFile");
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("\x7f" "ELF") || head.startsWith("#!");
}

namespace {

// What opening a path must know about it, looked at on a worker.
struct OpenFacts {
    bool exists = false;
    bool launcher = false;
    bool program = false;
    QString absolute;
    QString folder;
};

OpenFacts openFactsOf(const QString& path, const QString& directory) {
    OffInterfaceThread("DesktopOpen");
    OpenFacts f;
    const QFileInfo info(directory.isEmpty() ? path : QDir(directory).filePath(path));
    f.exists = info.exists();
    if (!f.exists)
        return f;
    f.absolute = info.absoluteFilePath();
    f.folder = info.absolutePath();
    f.launcher = info.isFile() && IsLauncherName(f.absolute);
    f.program = !f.launcher && IsProgramFile(f.absolute);
    return f;
}

// The window the user opens from: the active one, else the first one shown.
QWidget* openingWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            return w;
    return nullptr;
}

} // namespace

bool DesktopOpen(const QString& path, const QString& directory) {
    // The path may sit on a mount that does not answer: looked at on a worker, through
    // the door of the window it is opened from.
    OpenFacts f;
    if (QWidget* window = openingWindow()) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (!Door::Of(*window).Await<OpenFacts>(
                path, QStringLiteral("%1 を確認中… Esc で中止").arg(name),
                [path, directory] { return openFactsOf(path, directory); }, f))
            return true; // given up: nothing is opened, nothing said
    } else {
        f = openFactsOf(path, directory);
    }
    if (!f.exists) {
        showFailure(path, QStringLiteral("ファイルまたはフォルダが見つかりません。"));
        return false;
    }
    if (f.launcher) {
        QString why;
        if (StartLauncher(f.absolute, &why))
            return true;
        showFailure(path, why);
        return false;
    }
    if (f.program) {
        if (QProcess::startDetached(f.absolute, {}, f.folder))
            return true;
        showFailure(path, QStringLiteral("プログラムを起動できませんでした。"));
        return false;
    }
    return startOpener(f.absolute);
}

} // namespace platform
