// The suite's main(): one QApplication for every test, in surroundings of the suite's own;
// or a child role of a test (support/Child.h), in the surroundings of the test that runs it.

#include "platform/runtime/Door.h"
#include "support/Child.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Whatever desktop the suite is run from stays out of it: its home, its XDG folders and
// its session bus (with the services of every program installed there) are replaced by
// folders of the suite's own and by no bus at all; its desktop name, platform theme and
// input method are dropped. The system's data folders are offered only for what drawing
// files needs (icon themes, the MIME database, pictures, GSettings schemas), never for
// its menu entries, MIME defaults or D-Bus services.
void isolate(const QString& root) {
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE", "DESKTOP_SESSION",
          "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "SESSION_MANAGER", "QT_QPA_PLATFORMTHEME",
          "QT_STYLE_OVERRIDE", "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS", "GTK_MODULES",
          "AT_SPI_BUS_ADDRESS"})
        qunsetenv(name);
    // A run on Wayland keeps the compositor it was given (the end-to-end run starts one of
    // its own), and with it the runtime folder its socket is in.
    const bool wayland = qgetenv("QT_QPA_PLATFORM").startsWith("wayland");
    if (!wayland)
        qunsetenv("WAYLAND_DISPLAY");
    const QDir dir(root);
    for (const char* sub : {"home", "share", "config-dirs", "runtime"})
        dir.mkpath(QString::fromLatin1(sub));
    for (const char* part : {"icons", "mime", "pixmaps", "glib-2.0"}) {
        const QString system = QStringLiteral("/usr/share/") + QLatin1String(part);
        if (QFile::exists(system))
            QFile::link(system, dir.filePath(QStringLiteral("share/") + QLatin1String(part)));
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto set = [&dir](const char* name, const char* sub) {
        qputenv(name, QFile::encodeName(dir.filePath(QString::fromLatin1(sub))));
    };
    set("HOME", "home");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CACHE_HOME", "home/.cache");
    if (!wayland)
        set("XDG_RUNTIME_DIR", "runtime");
    set("XDG_DATA_DIRS", "share");
    set("XDG_CONFIG_DIRS", "config-dirs");
    // An address nobody listens at: no bus of the desktop, and none started on demand.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("runtime/no-bus"))));
    qputenv("GSETTINGS_BACKEND", "memory");
}

} // namespace

int main(int argc, char** argv) {
    const int child = ChildDispatch(argc, argv);
    if (child >= 0)
        return child;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    isolate(root.path());
    int status = 0;
    {
        // Every file-system call of the program made on the interface thread while it
        // handles an event ends the test, whatever the build.
        platform::Application app(argc, argv);
        platform::ArmInterfaceThreadChecks(true);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
