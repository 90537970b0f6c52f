#include "entries/Drop.h"

#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "entries/EntryTitle.h"
#include "platform/FileSystem.h"

Entry DroppedEntry(const QString& path) {
    return DroppedEntry(path, KindFromPath(path));
}

Entry DroppedEntry(const QString& path, qint16 kind) {
    // A name the entry file could not give back would spoil the next save.
    if (!FieldStoreProblem(path).isEmpty())
        throw platform::RuntimeError("The entry file cannot store this name");
    Entry e;
    e.title = DefaultTitle(path);
    e.kind = kind;
    e.path = path;
    return e;
}
