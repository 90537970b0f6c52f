#include "platform/desktop/DesktopLaunch.h"

#include <QFile>
#include <QFileInfo>

// GLib's headers use the words Qt takes as keywords.
#undef signals
#undef slots
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace platform {
namespace {

// A launcher is a few lines of text, with translations a few dozen kilobytes.
constexpr qint64 MaxLauncherBytes = 1024 * 1024;
constexpr const char* Group = G_KEY_FILE_DESKTOP_GROUP;
// Tried as ja_JP.UTF-8, ja_JP, ja.UTF-8, ja and then the untranslated value.
constexpr const char* Japanese = "ja_JP.UTF-8";

struct KeyFileFree {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

struct GFree {
    void operator()(void* p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<char, GFree>;

struct Unref {
    void operator()(void* p) const { g_object_unref(p); }
};

QString take(char* s) {
    OwnedText owned(s);
    return s ? QString::fromUtf8(s) : QString();
}

// The launcher's key file; null when it is not a readable launcher. A pipe or a device
// named *.desktop is never opened: reading it could block.
KeyFile load(const QString& path, QString* why = nullptr) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (why)
            *why = QStringLiteral("ファイルが見つかりません。");
        return {};
    }
    if (info.size() > MaxLauncherBytes) {
        if (why)
            *why = QStringLiteral("ランチャーとしては大きすぎます。");
        return {};
    }
    KeyFile file(g_key_file_new());
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(),
                                   G_KEY_FILE_KEEP_TRANSLATIONS, &error)) {
        if (why)
            *why = QStringLiteral("ランチャーとして読めません（%1）。")
                       .arg(QString::fromUtf8(error->message));
        g_error_free(error);
        return {};
    }
    if (!g_key_file_has_group(file.get(), Group)) {
        if (why)
            *why = QStringLiteral("ランチャーではありません（[Desktop Entry] がありません）。");
        return {};
    }
    return file;
}

bool boolean(GKeyFile* file, const char* key) {
    return g_key_file_get_boolean(file, Group, key, nullptr) != FALSE;
}

} // namespace

bool IsLauncherName(const QString& path) {
    return path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

QString LauncherIcon(const QString& path) {
    const KeyFile file = load(path);
    if (!file)
        return {};
    return take(g_key_file_get_locale_string(file.get(), Group, G_KEY_FILE_DESKTOP_KEY_ICON,
                                             Japanese, nullptr))
        .trimmed();
}

bool StartLauncher(const QString& path, QString* why) {
    QString reason;
    const KeyFile file = load(path, &reason);
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!file)
        return fail(reason);
    const QString type = take(g_key_file_get_string(file.get(), Group,
                                                    G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr));
    if (type != QLatin1String(G_KEY_FILE_DESKTOP_TYPE_APPLICATION))
        return fail(QStringLiteral("アプリケーションを起動するランチャーではありません（Type=%1）。")
                        .arg(type));
    if (boolean(file.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN))
        return fail(QStringLiteral("このランチャーは削除済み（Hidden=true）です。"));

    // GIO refuses a launcher whose TryExec or Exec program is not installed.
    std::unique_ptr<GDesktopAppInfo, Unref> app(
        g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
    if (!app) {
        const QString tryExec = take(g_key_file_get_string(
            file.get(), Group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr));
        const QString exec = take(g_key_file_get_string(file.get(), Group,
                                                        G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
        if (!tryExec.isEmpty() &&
            take(g_find_program_in_path(QFile::encodeName(tryExec).constData())).isEmpty())
            return fail(QStringLiteral("このランチャーのプログラム %1 がインストールされていません。")
                            .arg(tryExec));
        if (exec.trimmed().isEmpty())
            return fail(QStringLiteral("このランチャーには起動するコマンド（Exec）がありません。"));
        return fail(QStringLiteral("このランチャーのコマンド %1 を実行できません。").arg(exec));
    }

    // Terminal= and Path= are GIO's to honour; the child is not waited for.
    std::unique_ptr<GAppLaunchContext, Unref> context(g_app_launch_context_new());
    GError* error = nullptr;
    if (!g_app_info_launch(G_APP_INFO(app.get()), nullptr, context.get(), &error)) {
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        return fail(QStringLiteral("アプリケーションを起動できませんでした（%1）。").arg(message));
    }
    return true;
}

} // namespace platform
