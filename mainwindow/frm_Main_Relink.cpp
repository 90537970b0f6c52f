// A shelf that travelled with its files (a stick mounted elsewhere, a home folder
// renamed): the files of its broken links are looked for under the shelf's own folder,
// and the user decides whether the links follow. Paths never change unasked.

#include "mainwindow/frm_Main.h"

#include "mainwindow/ListReading.h"

#include "common/VBM_Message.h"
#include "entries/Entry.h"
#include "entries/EntryChecks.h"
#include "entries/EntryRow.h"
#include "entries/EntryUndo.h"
#include "entries/Relink.h"
#include "mainwindow/frm_Editor.h"
#include "platform/desktop/BlockingCall.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

#include <QUndoStack>

using namespace platform;

void frm_Main::watchForMovedFiles() {
    // A list's paths are looked up after its load; once all have answered, its broken
    // links are known.
    connect(&EntryChecks::Of(lvView->ListItems()), &EntryChecks::AllAnswered, this, [this] {
        if (relinkDue_)
            LookForMovedFiles();
    });
}

void frm_Main::LookForMovedFiles() {
    relinkDue_ = false;
    const QString shelf = DataPath;
    const QString folder = ParentPath(shelf);
    if (folder.isEmpty())
        return;
    ListItems& items = lvView->ListItems();
    std::vector<Relink> broken;
    for (int i = 1; i <= items.Count(); ++i)
        if (const ListItem* item = items.Item(i); RowKind(*item) == KindBroken && !item->Pending())
            broken.push_back({item->Key(), RowPath(*item), QString()});
    if (broken.empty())
        return;
    // A worker of its own, not the window's door: the door runs one wait at a time (a
    // command's wait would be refused while this search runs, or would give it up), and
    // it shows the wait pointer and a busy text, while this is a search the user did not
    // ask for and the window stays fully usable meanwhile.
    if (!relinkCall_)
        relinkCall_ = new BlockingCall(this);
    relinkCall_->Run<std::vector<Relink>>(
        folder, [broken, folder] { return FindMovedFiles(broken, folder); },
        [this, shelf](std::vector<Relink> found) {
            // Only links still broken, with the paths they were looked for by.
            QList<QPair<QString, QString>> still;
            const ListItems& items = lvView->ListItems();
            for (const Relink& r : found)
                if (const ListItem* item = items.Find(r.key);
                    item && RowKind(*item) == KindBroken && RowPath(*item) == r.path)
                    still.append({r.key, r.found});
            if (!still.isEmpty() && shelf == DataPath)
                offerRelink(shelf, still);
        });
}

void frm_Main::offerRelink(const QString& shelf, const QList<QPair<QString, QString>>& found) {
    const QString question =
        QStringLiteral("リンク切れの登録データのうち %1 件のファイルが、\r\n"
                       "この登録ファイルのあるフォルダ\r\n%2\r\nの中に見つかりました。\r\n\r\n"
                       "見つかったファイルにつなぎ直しますか？")
            .arg(found.size())
            .arg(ParentPath(shelf));
    if (MsgAsk(question) != IDYES) {
        StatusMessage(QStringLiteral("つなぎ直しはキャンセルされました。"));
        return;
    }
    if (shelf == DataPath)
        RelinkEntries(found);
}

void frm_Main::RelinkEntries(const QList<QPair<QString, QString>>& keyAndPath) {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    ListItems& items = lvView->ListItems();
    auto* step = new QUndoCommand(UndoRelinkText);
    int n = 0;
    for (const auto& [key, path] : keyAndPath) {
        ListItem* item = items.Find(key);
        if (!item)
            continue;
        new EditEntryCommand(items, items.Copy(*item), step);
        SetRowPath(*item, path);
        // Its look comes from the new path, looked up as a loaded entry's is.
        item->SetPending(true);
        EntryChecks::Of(items).Recheck(*item);
        ++n;
    }
    if (n == 0) {
        delete step;
        return;
    }
    UndoStack->push(step);
    DataChanged = true;
    StatusMessage(QStringLiteral("%1 件をつなぎ直しました。").arg(n));
}
