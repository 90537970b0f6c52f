// Arranging the list by hand: entries dragged to another place or moved with Ctrl+Up and
// Ctrl+Down. The list's order is the entry file's order, so a save keeps it.

#include "mainwindow/frm_Main.h"

#include "mainwindow/ListReading.h"

#include "entries/EntryUndo.h"
#include "platform/runtime/ListView.h"

#include <QUndoStack>

using namespace platform;

void frm_Main::MoveEntriesTo(const QList<int>& indexes, int before) {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    // A drop where the entries already stand changes nothing and is no step.
    if (QUndoCommand* step = MoveEntries(lvView->ListItems(), indexes, before)) {
        UndoStack->push(step);
        DataChanged = true;
    }
}
