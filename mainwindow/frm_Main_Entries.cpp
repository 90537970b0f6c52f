// The main window's entry list: loading, writing and appending hand the window's own
// controls to the entry-list functions; a drop appends the names it carries.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/Drop.h"
#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "entries/EntryUndo.h"
#include "mainwindow/ListReading.h"
#include "platform/FileSystem.h"
#include "platform/ListImages.h"
#include "platform/ListItems.h"
#include "platform/ListView.h"
#include "platform/StatusBar.h"
#include "startup/Globals.h"

#include <QUndoStack>
#include <exception>

using namespace platform;

namespace {

// What a worker found of the entry file to show.
struct ListFile {
    bool found = true; // false: at start, a file that is not there
    EntryFileRead read;
    bool present = false; // the path names a file or folder once read
};

} // namespace

void frm_Main::LoadData() {
    loadData(nullptr);
}

void frm_Main::loadData(const StartLoad* start) {
    EntryChecks& checks = EntryChecks::Of(lvView->ListItems());
    if (StatusBar1 && !checks.property("toStatusBar").toBool()) {
        // The status bar names the folder whose look-up hangs, whatever the hidden option.
        checks.setProperty("toStatusBar", true);
        connect(&checks, &EntryChecks::Stalled, StatusBar1, [bar = StatusBar1](const QString& folder) {
            static QString shown;
            if (!folder.isEmpty()) {
                shown = QStringLiteral("フォルダ %1 が応答しません。").arg(folder);
                bar->SetPanelText(1, shown);
            } else if (!shown.isEmpty() && bar->PanelText(1) == shown) {
                bar->SetPanelText(1, QString());
            }
        });
    }
    // The file may sit on a mount that stalls: it is read on a worker, and the user may
    // stop waiting for it.
    ListReading& reading = ListReading::Of(*this);
    ListFile file;
    if (!DataPath.isEmpty()) {
        const QString path = DataPath;
        // At start a file that is not there opens nothing, without a word.
        std::function<bool(const QString&)> found = start ? start->FileFound : nullptr;
        reading.Starting = start != nullptr;
        const bool answered = reading.Await<ListFile>(
            path,
            [path, found] {
                ListFile answer;
                answer.found = !found || found(path);
                if (answer.found) {
                    answer.read = TakeEntryFile(path);
                    answer.present = HasAttributes(path);
                }
                return answer;
            },
            file);
        reading.Starting = false;
        if (!answered) {
            // The list shown stays, and with it the file it belongs to.
            DataPath = reading.ShownPath;
            return;
        }
        if (!file.found)
            DataPath.clear();
    }
    EntryListState state{lvView->ListItems(), *img_Icon32, *img_Icon16, LastItemNo, lvView};
    LoadEntryList(state, DataPath, std::move(file.read));
    reading.ShownPath = DataPath;
    ListLoaded(file.present);
}

bool frm_Main::WriteData() {
    if (!WriteEntryList(lvView->ListItems(), DataPath))
        return false;
    ListReading::Of(*this).ShownPath = DataPath;
    return true;
}

void frm_Main::AppendEntry(const QString& title, qint16 kind, const QString& path) {
    EntryListState state{lvView->ListItems(), *img_Icon32, *img_Icon16, LastItemNo, lvView};
    AppendEntryTo(state, title, kind, path);
}

void frm_Main::lvView_OLEDragDrop(const DataObject& Data) {
    // Every name of one drop is one step to undo.
    QStringList added;
    try {
        // Dragged text or pictures carry no names: nothing to add, nothing to say.
        if (Data.HasFiles()) {
            const int n = Data.FilesCount();
            for (int j = 1; j <= n; ++j) {
                const Entry e = DroppedEntry(Data.Files(j));
                AppendEntry(e.title, e.kind, e.path);
                added << LastItemKey();
            }
        }
    } catch (const std::exception&) {
        // One message for the whole drop; the entries added before the failure stay.
        MsgError(EntryFailedText);
    }
    if (!added.isEmpty())
        UndoStack->push(new AddEntriesCommand(lvView->ListItems(), added));
    DataChanged = true;
}
