// Adding, changing and deleting entries. Adding and changing go through the editor;
// saving the list is left to the file commands.

#include "mainwindow/frm_Main.h"

#include "mainwindow/ListReading.h"

#include "common/VBM_Message.h"
#include "entries/Entry.h"
#include "entries/EntryList.h"
#include "entries/EntryRow.h"
#include "entries/EntryUndo.h"
#include "mainwindow/frm_Editor.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/Window.h"
#include "startup/Globals.h"

#include <QUndoStack>
#include <exception>

using namespace platform;

void frm_Main::Menu_Edit_New() {
    // The editor comes at once; the entry waits for the whole list (AppendEntry).
    EditBuffer.Title.clear();
    EditBuffer.Path.clear();
    MainRect = GetWindowRect(this);
    frm_Editor::ShowModal(this);

    QString status;
    if (EditBuffer.Result == IDYES) {
        try {
            // The editor has looked at the path already: the disk is not asked again.
            AppendEntry(EditBuffer.Title, EditBuffer.Kind, EditBuffer.Path, &EditBuffer.Facts);
            UndoStack->push(new AddEntriesCommand(lvView->ListItems(), {LastItemKey()}));
            showAdded(LastItemKey());
            DataChanged = true;
            status = QStringLiteral("追加されました。");
        } catch (const std::exception&) {
            // The list is as it was (a full image list, for instance).
            MsgError(EntryFailedText);
        }
    }
    StatusMessage(status);
}

void frm_Main::Menu_Edit_Edit() {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    ListItem* item = lvView->SelectedItem();
    if (!item)
        return;
    EditBuffer.Title = item->Text();
    EditBuffer.Path = RowPath(*item);
    EditBuffer.OldIcon = item->Icon();
    const qint16 oldKind = RowKind(*item);
    const QString key = item->Key();
    MainRect = GetWindowRect(this);
    frm_Editor::ShowModal(this);

    QString status;
    item = lvView->ListItems().Find(key);
    if (EditBuffer.Result == IDYES && item) {
        const qint16 kind = EditBuffer.Kind;
        int n = 0;
        if (kind == KindFile) {
            const bool samePath = RowPath(*item).toUpper() == EditBuffer.Path.toUpper();
            // A broken link, folder or entry file shows a preset: a file it has become
            // gets its own icon even under the same path.
            try {
                n = samePath && HasFileImage(oldKind)
                        ? EditBuffer.OldIcon
                        : AppendFileImage(*img_Icon32, *img_Icon16, EditBuffer.Path,
                                          EditBuffer.Facts);
            } catch (const std::exception&) {
                MsgError(EntryFailedText);
                StatusMessage(status);
                return;
            }
        }
        UndoStack->push(new EditEntryCommand(lvView->ListItems(), lvView->ListItems().Copy(*item)));
        item->SetText(EditBuffer.Title);
        SetEntryLook(*item, kind, n, *img_Icon32, *img_Icon16);
        SetRowPath(*item, EditBuffer.Path);
        DataChanged = true;
        status = QStringLiteral("変更されました。");
    }
    StatusMessage(status);
}

void frm_Main::Menu_Edit_Delete() {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    // Every selected entry, asked about once.
    const QList<ListItem*> selected = lvView->SelectedItems();
    if (selected.isEmpty())
        return;
    QList<int> indexes;
    for (const ListItem* item : selected)
        indexes << item->Index();
    QString status;
    if (MsgConfirm(QStringLiteral("削除しますか？")) == IDNO) {
        status = QStringLiteral("削除はキャンセルされました。");
    } else {
        // The items' images stay in the image lists, and the items themselves with their
        // undo step: one step for all of them.
        UndoStack->push(
            new DeleteEntriesCommand(lvView->ListItems(), lvView->ListItems().TakeItems(indexes)));
        DataChanged = true;
        status = QStringLiteral("削除しました。");
    }
    StatusMessage(status);
}
