// An entry dragged out of the list: it carries the entry's file, looked at first on a
// worker, as the file may sit on a mount that does not answer.

#include "mainwindow/frm_Main.h"

#include "entries/Entry.h"
#include "entries/EntryRow.h"
#include "mainwindow/ListReading.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListView.h"

using namespace platform;

void frm_Main::createDragOut() {
    // Broken links have no file to hand over, and Esc gives the drag up.
    lvView->SetDragFile([this](const ListItem& item) {
        const QString path = RowPath(item);
        if (RowKind(item) == KindBroken)
            return QString();
        bool present = false;
        if (!ListReading::Of(*this).Await<bool>(
                path, [path] { return HasAttributes(path); }, present,
                ListReading::CheckingText(path))) {
            lvView->AbandonDrag();
            return QString();
        }
        return present ? path : QString();
    });
}
