#pragma once
// Files and folders dropped on the list: each name becomes an entry at the end.

#include "entries/Entry.h"

#include <QString>

// The entry a dropped name becomes: its default title, the kind the path gives and the
// path. Throws platform::RuntimeError when the path cannot be looked up or the entry
// file could not give the name back.
Entry DroppedEntry(const QString& path);
// The same for a path whose kind was found beforehand (KindFromPath, on a worker).
Entry DroppedEntry(const QString& path, qint16 kind);
