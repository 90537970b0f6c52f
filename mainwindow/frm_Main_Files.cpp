// The entry file commands of the main window: new, open, save and save as.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "common/cls_Dialog.h"
#include "entries/EntryFile.h"
#include "entries/FileCommands.h"
#include "mainwindow/ListReading.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

using namespace platform;

namespace {

const QString SaveAsTitle = QStringLiteral("名前を付けて保存");
// What every command that would replace or end a changed list asks first.
const QString UnsavedQuestion =
    QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？");

SaveName chooseSaveName(frm_Main& form, cls_Dialog& dialog, const QString& title) {
    // The name with ".tbx" added is looked up on a worker: it may sit on a mount that does
    // not answer.
    return CheckedSaveName(
        dialog.ShowSaveFile(&form, EntryFileFilter, AppPath(), EntryFilePattern, title),
        [&form](const QString& name) { return ListReading::Of(form).FileFound(name); });
}

} // namespace

void frm_Main::SaveData() {
    QString status;
    if (!DataChanged) {
        status = QStringLiteral("何も変わってないってば！");
    } else {
        const QString before = DataPath;
        if (DataPath.isEmpty()) {
            const SaveName chosen = chooseSaveName(*this, Dialog(), SaveAsTitle);
            if (chosen.choice != SaveName::Chosen)
                return;
            DataPath = chosen.name;
        } else {
            // The file may sit on a mount that does not answer: looked at on a worker.
            QString question;
            const QString path = DataPath;
            if (!ListReading::Of(*this).Await<QString>(
                    path, [path] { return OverwriteQuestion(path); }, question,
                    ListReading::SavingText(path)) ||
                !MayOverwrite(question))
                return;
        }
        SetMousePointer(vbHourglass);
        const bool written = WriteData();
        SetMousePointer(vbDefault);
        if (!written) {
            // The list still has no file of its own: the next save asks for a name again.
            DataPath = before;
            return;
        }
        DataChanged = false;
        ListSaved();
        status = QStringLiteral("保存されました。");
    }
    StatusMessage(status);
}

bool frm_Main::maybeSave() {
    if (!DataChanged || MsgAsk(UnsavedQuestion) != IDYES)
        return true;
    SaveData();
    return !DataChanged;
}

void frm_Main::MakeData() {
    if (!maybeSave())
        return;
    const SaveName chosen = chooseSaveName(*this, Dialog(), QStringLiteral("新しいファイルを作成"));
    if (chosen.choice == SaveName::Cancelled)
        return;
    if (chosen.choice == SaveName::Declined) {
        StatusMessage(QStringLiteral("新規作成はキャンセルされました。"));
        return;
    }
    // Created on a worker: the folder may sit on a mount that does not answer.
    struct Made {
        bool ok = false;
        QString error;
    };
    const QString path = chosen.name;
    Made made;
    if (!ListReading::Of(*this).Await<Made>(
            path,
            [path] {
                Made m;
                m.ok = SaveEntryFile(path, QByteArray(), &m.error);
                return m;
            },
            made, ListReading::CreatingText(path)))
        return; // given up: the list shown stays
    if (!made.ok) {
        ReportEntryFileNotCreated(path, made.error);
        return;
    }
    DataPath = chosen.name;
    LoadData();
}

void frm_Main::OpenData() {
    if (!maybeSave())
        return;
    const QString name = Dialog().ShowOpenFile(this, EntryFileFilter, AppPath(), EntryFilePattern,
                                               QStringLiteral("登録データを開く"));
    if (name.trimmed().isEmpty())
        return;
    // The file may sit on a mount that stalls.
    const std::optional<bool> found = ListReading::Of(*this).FileFound(name);
    if (!found)
        return; // the user stopped waiting
    if (*found) {
        DataPath = name;
        LoadData();
    } else {
        MsgWarning(FileNotFoundText);
    }
}

void frm_Main::RenData() {
    const SaveName chosen = chooseSaveName(*this, Dialog(), SaveAsTitle);
    if (chosen.choice != SaveName::Chosen)
        return;
    const QString before = DataPath;
    const bool changedBefore = DataChanged;
    DataPath = chosen.name;
    // Save as always writes, so the new file exists and holds the list even when
    // nothing has changed since the last save.
    DataChanged = true;
    SaveData();
    if (DataChanged) {
        // Not written: the list stays with its old file, in the state it was.
        DataPath = before;
        DataChanged = changedBefore;
        return;
    }
    StatusMessage(QStringLiteral("変更されました。"));
}
