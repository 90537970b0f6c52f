/*
 * Passes a settings write on to the platform's profile writer and returns its result.
 */
#include "startup/VBM_Profile.h"

#include "platform/runtime/Profile.h"

bool PutIniValue(const QString& file, const QString& section, const QString& key,
                 const QString& value, QString* error) {
    return platform::WritePrivateProfileStringA(section, key, value, file, error);
}
