#pragma once
// The running executable: its folder, base name and version numbers.

#include <QString>

namespace platform {

QString AppPath();    // the executable's folder, without a trailing separator
QString AppEXEName(); // the executable's whole file name
int AppMajor();
int AppMinor();
int AppRevision();

// "Version " major "." minor revision, minor and revision side by side: 1, 2, 15 give
// "Version 1.215".
QString VersionText(int major, int minor, int revision);

// Makes AppPath and AppEXEName answer `folder` and `exeName` instead of the running
// executable's, so that tests keep their settings files in a temporary folder. Empty
// texts put the executable's own values back.
void OverrideAppLocationForTesting(const QString& folder, const QString& exeName);

} // namespace platform
