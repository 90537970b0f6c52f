// After a load or a save: the undo steps settled, the shelf remembered among the recent
// ones in the File menu, from which it opens again.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/EntryChecks.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/RecentShelves.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "startup/Globals.h"

#include <QMenu>
#include <QUndoStack>

using namespace platform;

void frm_Main::ListLoaded(bool present) {
    // The steps name items that are gone now.
    UndoStack->clear();
    // Once its paths have been looked up, the files of its broken links are looked for.
    relinkDue_ = !DataPath.isEmpty() && lvView->ListItems().Count() > 0;
    if (relinkDue_ && EntryChecks::Of(lvView->ListItems()).Outstanding() == 0)
        LookForMovedFiles();
    if (rememberLoads_ && present) {
        RememberShelf(DataPath);
        UpdateRecentMenu();
    }
}

void frm_Main::ListSaved() {
    UndoStack->setClean();
    RememberShelf(DataPath);
    UpdateRecentMenu();
}

void frm_Main::UpdateRecentMenu() {
    QMenu* file = mnu_100x->Menu();
    for (QAction* old : std::as_const(mnu_Recent))
        delete old;
    mnu_Recent.clear();
    delete recentLine_;
    recentLine_ = nullptr;
    const QStringList files = RecentShelves();
    if (files.isEmpty())
        return;
    recentLine_ = file->addSeparator();
    for (int n = 1; n <= files.size(); ++n) {
        QAction* item = file->addAction(RecentCaption(n, files[n - 1]));
        item->setStatusTip(files[n - 1]);
        item->setToolTip(files[n - 1]);
        connect(item, &QAction::triggered, this, [this, n] { Menu_File_Recent(n); });
        mnu_Recent << item;
    }
}

void frm_Main::Menu_File_Recent(int n) {
    const QStringList files = RecentShelves();
    if (n < 1 || n > files.size())
        return;
    const QString path = files[n - 1];
    // As before opening another file: the changes first.
    if (!maybeSave())
        return;
    // A name the lookup would take as a pattern names no file.
    const bool pattern = IsLookupPattern(path);
    // The shelf may sit on a mount that has stopped answering since.
    const std::optional<bool> found =
        pattern ? std::optional<bool>(false) : ListReading::Of(*this).FileFound(path);
    if (!found)
        return; // the user stopped waiting
    if (!*found) {
        MsgWarning(FileNotFoundText);
        ForgetShelf(path);
        UpdateRecentMenu();
        return;
    }
    DataPath = path;
    LoadData();
}
