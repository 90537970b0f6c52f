#pragma once
// The running executable: its folder, base name and version numbers.

#include <QString>

namespace platform {

QString AppPath();    // the executable's folder, without a trailing separator
QString AppEXEName(); // the executable's file name without its extension
int AppMajor();
int AppMinor();
int AppRevision();

} // namespace platform
