#include "startup/VBM_Profile.h"

#include "platform/Profile.h"

void PutIniValue(const QString& file, const QString& section, const QString& key,
                 const QString& value) {
    // A failed write is silent: the old value, or none, stays in the file.
    platform::WritePrivateProfileStringA(section, key, value, file);
}
