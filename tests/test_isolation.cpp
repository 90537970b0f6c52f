// The suite runs in surroundings of its own: whatever is installed on the machine or
// running on the desktop it is started from cannot answer it.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The folder the suite's home and XDG folders were made in.
QString suiteRoot() {
    return QFileInfo(QDir::homePath()).absolutePath();
}

} // namespace

TEST(Isolation, FoldersAreTheSuitesOwn) {
    const QString root = suiteRoot() + QLatin1Char('/');
    ASSERT_TRUE(root.startsWith(QDir::tempPath()));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        const QString value = qEnvironmentVariable(name);
        EXPECT_TRUE(value.startsWith(root)) << name << "=" << value.toStdString();
        EXPECT_FALSE(value.contains(QLatin1Char(':'))) << name;
    }
    // No menu entry, MIME default or D-Bus service of the machine is found...
    for (auto location : {QStandardPaths::ApplicationsLocation, QStandardPaths::GenericDataLocation,
                          QStandardPaths::GenericConfigLocation}) {
        for (const QString& folder : QStandardPaths::standardLocations(location)) {
            EXPECT_TRUE(folder.startsWith(root)) << folder.toStdString();
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/dbus-1")))
                << folder.toStdString();
            EXPECT_TRUE(
                QDir(folder + QStringLiteral("/applications")).entryList(QDir::Files).isEmpty())
                << folder.toStdString();
        }
    }
    EXPECT_TRUE(QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                       QStringLiteral("mimeapps.list"))
                    .isEmpty());
    // ...while the icon themes and the MIME database the program draws files with are.
    EXPECT_TRUE(QFileInfo(qEnvironmentVariable("XDG_DATA_DIRS") + QStringLiteral("/icons/hicolor"))
                    .isDir());
    EXPECT_EQ(QMimeDatabase()
                  .mimeTypeForFile(QStringLiteral("a.txt"), QMimeDatabase::MatchExtension)
                  .name(),
              QStringLiteral("text/plain"));
}

// No session bus of the desktop, nor one started on demand: a file manager installed on
// the machine cannot be started by a test.
TEST(Isolation, NoSessionBus) {
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
}
