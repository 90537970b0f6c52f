#pragma once
// The title an entry gets when the user gives none.

#include <QString>

// A launcher's name when the entry file can store it, otherwise the path itself.
QString DefaultTitle(const QString& path);
