// Files and folders dropped on the list: each name becomes an entry at the end.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/Entry.h"
#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "entries/EntryTitle.h"
#include "entries/EntryUndo.h"
#include "platform/FileSystem.h"
#include "platform/ListView.h"

#include <QUndoStack>
#include <exception>

using namespace platform;

void frm_Main::lvView_OLEDragDrop(const DataObject& Data) {
    // Every name of one drop is one step to undo.
    QStringList added;
    try {
        // Dragged text or pictures carry no names: nothing to add, nothing to say.
        if (Data.HasFiles()) {
            const int n = Data.FilesCount();
            for (int j = 1; j <= n; ++j) {
                const QString p = Data.Files(j);
                const qint16 kind = KindFromPath(p);
                // A name the entry file could not give back would spoil the next save.
                if (!FieldStoreProblem(p).isEmpty())
                    throw RuntimeError("The entry file cannot store this name");
                AppendEntry(DefaultTitle(p), kind, p);
                added << LastItemKey();
            }
        }
    } catch (const std::exception&) {
        // One message for the whole drop; the entries added before the failure stay.
        MsgError(QStringLiteral("すんばせん。できばせんでした..."));
    }
    if (!added.isEmpty())
        UndoStack->push(new AddEntriesCommand(lvView->ListItems(), added));
    DataChanged = true;
}
