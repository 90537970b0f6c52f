// Undo and redo of the list's changes.

#include "mainwindow/frm_Main.h"

#include "mainwindow/ListReading.h"

#include "startup/Globals.h"

#include <QUndoStack>

using namespace platform;

void frm_Main::Menu_Edit_Undo() {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    if (!UndoStack->canUndo())
        return;
    UndoStack->undo();
    // Back where the list was loaded or saved, it equals its file again.
    DataChanged = !UndoStack->isClean();
    StatusMessage(QStringLiteral("元に戻しました。"));
}

void frm_Main::Menu_Edit_Redo() {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    if (!UndoStack->canRedo())
        return;
    UndoStack->redo();
    DataChanged = !UndoStack->isClean();
    StatusMessage(QStringLiteral("やり直しました。"));
}
