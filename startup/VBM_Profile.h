#pragma once

#include <QString>

// Writes one value of the settings file. Returns false, with the reason in `error`, when
// it could not be stored; the file is then left as it was. Most callers leave a failed
// write silent; the options dialog tells the user.
bool PutIniValue(const QString& file, const QString& section, const QString& key,
                 const QString& value, QString* error = nullptr);
