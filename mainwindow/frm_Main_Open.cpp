// Opening entries: a file with its program, a folder in a new file-manager window, an
// entry file in place of the current list.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/Entry.h"
#include "entries/EntryRow.h"
#include "mainwindow/ListReading.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

#include <QFileInfo>

using namespace platform;

void frm_Main::lvView_DblClick() {
    const ListItem* item = lvView->SelectedItem();
    if (!item)
        return;
    // Copied: loading another entry file destroys the item.
    const qint16 kind = RowKind(*item);
    const QString path = RowPath(*item);
    switch (kind) {
    case KindBroken:
        MsgWarning(path + QStringLiteral("\r\nこのファイルは存在していません。"));
        break;
    case KindFolder:
        services().ShellExecute(GetDesktopWindow(), QStringLiteral("open"), ExplorerProgram,
                                ExplorerSwitches + path, QString(), SW_SHOWNORMAL);
        break;
    case KindFile:
        services().ShellExecute(GetDesktopWindow(), QStringLiteral("open"), path, QString(),
                                QString(), SW_SHOWNORMAL);
        break;
    case KindDataFile:
        // Cancelled or failed: keep the list that is shown.
        if (!maybeSave())
            return;
        DataPath = path;
        LoadData();
        break;
    default:
        MsgError(QStringLiteral("リンク切れが発生しています！"));
        break;
    }
}

void frm_Main::RefreshData() {
    // The list is written first, so the reread shows what was just saved.
    SaveData();
    // Not saved (cancelled, declined or failed): rereading would throw the changes away;
    // without a file there is nothing to reread.
    if (DataChanged || DataPath.isEmpty())
        return;
    // The list may be the only copy left: when the file is gone or cannot be read, keep
    // the list and count it as unsaved, so that closing asks and a save writes it again.
    // The file may sit on a mount that stalls, so it is looked at on a worker.
    const QString path = DataPath;
    QString problem;
    const auto lookAt = [path] {
        if (DirLookup(path, AnyFileMask).isEmpty())
            return FileNotFoundText;
        if (const QFileInfo info(path); !info.isFile() || !info.isReadable())
            return QStringLiteral("ファイルを読み込めません。");
        return QString();
    };
    if (!ListReading::Of(*this).Await<QString>(path, lookAt, problem))
        return; // the user stopped waiting: the list stays as it is
    if (!problem.isEmpty()) {
        DataChanged = true;
        MsgWarning(
            DataPath + QStringLiteral("\r\n\r\n") + problem +
            QStringLiteral("\r\n一覧はそのまま残します。保存するとファイルを作り直します。"));
        return;
    }
    LoadData();
}

void frm_Main::Menu_Edit_CopyPath() {
    // The paths of every selected entry, one a line.
    const QList<ListItem*> selected = lvView->SelectedItems();
    if (selected.isEmpty())
        return;
    QStringList paths;
    for (const ListItem* item : selected)
        paths << RowPath(*item);
    services().ClipboardClear();
    services().ClipboardSetText(paths.join(QLatin1Char('\n')));
}
