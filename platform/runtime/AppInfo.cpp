#include "platform/runtime/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {
QString overrideFolder;
QString overrideName;
} // namespace

QString AppPath() {
    if (!overrideFolder.isEmpty())
        return overrideFolder;
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString AppEXEName() {
    if (!overrideName.isEmpty())
        return overrideName;
    // An executable has no extension to drop here: "Tanabx-0.17" is the whole name, so
    // that versioned copies in one folder keep settings files of their own.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

int AppMajor() {
    return TANABX_VERSION_MAJOR;
}
int AppMinor() {
    return TANABX_VERSION_MINOR;
}
int AppRevision() {
    return TANABX_VERSION_REVISION;
}

QString VersionText(int major, int minor, int revision) {
    return QStringLiteral("Version %1.%2%3").arg(major).arg(minor).arg(revision);
}

void OverrideAppLocationForTesting(const QString& folder, const QString& exeName) {
    overrideFolder = folder;
    overrideName = exeName;
}

} // namespace platform
