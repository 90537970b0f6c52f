#pragma once

#include <QString>

void PutIniValue(const QString& file, const QString& section, const QString& key,
                 const QString& value);
