// Placeholder: filled in as the feature lands.
#include "platform/AppInfo.h"
#include <QCoreApplication>
namespace platform {
QString AppPath() { return QCoreApplication::applicationDirPath(); }
QString AppEXEName() { return QStringLiteral("Tanabx"); }
int AppMajor() { return 0; }
int AppMinor() { return 0; }
int AppRevision() { return 0; }
}
