#pragma once
// Files and folders dropped on the list: each name becomes an entry at the end.

#include "entries/Entry.h"

#include "platform/runtime/RuntimeError.h"

#include <QString>
#include <utility>

// A dropped name the entry file cannot store, with the name and the reason.
class DropRefused : public platform::RuntimeError {
public:
    DropRefused(QString path, QString reason)
        : platform::RuntimeError("The entry file cannot store this name"), Path(std::move(path)),
          Reason(std::move(reason)) {}
    QString Path;
    QString Reason;
};

// Throws DropRefused for a name the entry file cannot store.
void CheckDroppedName(const QString& path);

// The message for a refused name: which file, and why.
QString DropRefusedText(const DropRefused& refused);

// The entry a dropped name becomes: its default title, the kind the path gives and the
// path. Throws platform::RuntimeError when the path cannot be looked up, DropRefused when
// the entry file could not give the name back.
Entry DroppedEntry(const QString& path);
// The same for a path whose kind was found beforehand (KindFromPath, on a worker).
Entry DroppedEntry(const QString& path, qint16 kind);
