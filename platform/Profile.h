#pragma once
// Profile (INI) files: re-read on every read, rewritten whole and atomically on every
// write, in code page 932. Values are never cut to a buffer length.

#include <QString>

namespace platform {

// The value of `key` in `section` of `file`, or `defaultValue` when the file, the
// section or the key is missing.
QString GetPrivateProfileStringA(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& file);
// Writes one value, creating the file, section and key as needed. Returns false when
// the file could not be written (it is then left as it was).
bool WritePrivateProfileStringA(const QString& section, const QString& key,
                                const QString& value, const QString& file);

} // namespace platform
