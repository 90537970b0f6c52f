// The folder that holds an entry, shown by the desktop's file manager.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/EntryRow.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/frm_Editor.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"

using namespace platform;

void frm_Main::Menu_Edit_Location() {
    const QList<ListItem*> selected = lvView->SelectedItems();
    if (selected.isEmpty())
        return;
    // Every selected entry, shown in its folder: one window for each folder.
    QStringList folders;
    QHash<QString, QStringList> pathsIn;
    for (const ListItem* item : selected) {
        const QString path = RowPath(*item);
        const QString folder = ParentPath(path);
        if (!pathsIn.contains(folder))
            folders << folder;
        if (!pathsIn[folder].contains(path))
            pathsIn[folder] << path;
    }
    // The paths may sit on a mount that stalls: they are looked at on a worker.
    struct Found {
        QStringList items;   // in this folder, still there
        bool folder = false; // the folder itself is there
    };
    QList<Found> found;
    const auto lookAt = [folders, pathsIn] {
        QList<Found> answer;
        for (const QString& folder : folders) {
            Found f;
            for (const QString& path : pathsIn.value(folder))
                if (HasAttributes(path))
                    f.items << path;
            // Broken links: their folder, when that is still there.
            if (f.items.isEmpty() && !folder.isEmpty()) {
                try {
                    f.folder = (GetAttr(folder) & vbDirectory) != 0;
                } catch (const RuntimeError&) {
                    f.folder = false;
                }
            }
            answer << f;
        }
        return answer;
    };
    if (!ListReading::Of(*this).Await<QList<Found>>(RowPath(*selected.constFirst()), lookAt, found))
        return; // the user stopped waiting
    QStringList missing;
    for (qsizetype i = 0; i < folders.size() && i < found.size(); ++i) {
        const QString& folder = folders[i];
        const Found& f = found[i];
        if (f.items.size() == 1)
            services().ShowItem(this, f.items.constFirst());
        else if (!f.items.isEmpty())
            services().ShowItems(this, f.items);
        else if (f.folder)
            services().ShellExecute(this, QStringLiteral("open"), ExplorerProgram,
                                    ExplorerSwitches + folder, QString(), SW_SHOWNORMAL);
        else
            missing << (folder.isEmpty() ? pathsIn.value(folder).constFirst() : folder);
    }
    if (!missing.isEmpty())
        MsgWarning(missing.join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\nこのフォルダは存在していません。"));
}
