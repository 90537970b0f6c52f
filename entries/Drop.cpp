#include "entries/Drop.h"

#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "platform/runtime/FileSystem.h"

Entry DroppedEntry(const QString& path) {
    return DroppedEntry(path, KindFromPath(path));
}

void CheckDroppedName(const QString& path) {
    // A name the entry file could not give back would spoil the next save.
    if (const QString problem = FieldStoreProblem(path); !problem.isEmpty())
        throw DropRefused(path, problem);
}

Entry DroppedEntry(const QString& path, qint16 kind) {
    CheckDroppedName(path);
    Entry e;
    // Whatever the file is, even a launcher with a name of its own.
    e.title = path;
    e.kind = kind;
    e.path = path;
    return e;
}

QString DropRefusedText(const DropRefused& refused) {
    // A name that is not UTF-8 arrives with U+FFFD in place of its bytes.
    const QString why = refused.Path.contains(QChar::ReplacementCharacter)
                            ? QStringLiteral("ファイル名が UTF-8 ではありません。")
                            : refused.Reason;
    return refused.Path + QStringLiteral("\r\nこのファイル名は登録できません。") + why;
}
