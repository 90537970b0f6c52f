#pragma once
// The entry file: one line per entry, "title,kind,path" CR LF, in code page 932.

#include <QString>

// Why the entry file could not store `field` (a title or a path) so that it reads back,
// or the empty text when it can.
QString FieldStoreProblem(const QString& field);
