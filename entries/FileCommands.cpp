// The entry file commands of the main window: new, open, save and save as.

#include "common/VBM_Message.h"
#include "common/cls_Dialog.h"
#include "entries/EntryFile.h"
#include "mainwindow/frm_Main.h"
#include "platform/AppInfo.h"
#include "platform/FileSystem.h"
#include "platform/Screen.h"
#include "platform/Services.h"
#include "startup/Globals.h"

#include <QFileInfo>

using namespace platform;

namespace {

const QString SaveAsTitle = QStringLiteral("名前を付けて保存");
const QString UnsavedQuestion =
    QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？");

enum class Choice { Cancelled, Declined, Chosen };

struct SaveName {
    Choice choice;
    QString name;
};

// Asks for a name to save under. A name without the ".tbx" extension gets it, and an
// existing file of that name needs the user's consent (the dialog only asked about the
// name as typed).
SaveName chooseSaveName(frm_Main& form, const QString& title) {
    QString name =
        form.Dialog().ShowSaveFile(&form, EntryFileFilter, AppPath(), EntryFilePattern, title);
    if (name.trimmed().isEmpty())
        return {Choice::Cancelled, {}};
    if (name.right(4).toUpper() != QLatin1String(".TBX")) {
        name += QStringLiteral(".tbx");
        if (!DirLookup(name, AnyFileMask).isEmpty() &&
            MsgConfirm(QStringLiteral("ファイルが既に存在しています。\r\n\r\n上書きしますか？")) ==
                IDNO)
            return {Choice::Declined, {}};
    }
    return {Choice::Chosen, name};
}

// Creates `path` empty, or empties it. On failure the user is told and an existing file
// keeps its content.
bool createEmpty(const QString& path) {
    QString error;
    if (SaveEntryFile(path, QByteArray(), &error))
        return true;
    MsgError(QStringLiteral("%1\r\n\r\nファイルを作成できませんでした。\r\n%2").arg(path, error));
    return false;
}

// Whether the list may be written over `path`: a file that another program changed since
// this one last read or wrote it, or that was not read completely, is replaced only
// when the user says so.
bool mayOverwrite(const QString& path) {
    if (!QFileInfo::exists(path))
        return true;
    const EntryFileRecord seen = LastSeenEntryFile(path);
    QString question;
    if (!seen.complete)
        question = QStringLiteral("%1\r\n\r\nこのファイルは最後まで読み込めませんでした。\r\n"
                                  "上書きすると、読み込めなかったエントリは失われます。\r\n\r\n"
                                  "上書きしますか？");
    else if (ChangedSince(path, seen.stamp))
        question = QStringLiteral(
            "%1\r\n\r\nこのファイルは読み込んだ後にほかのプログラムで変更されています。\r\n"
            "上書きすると、その変更は失われます。\r\n\r\n上書きしますか？");
    else
        return true;
    return MsgConfirm(question.arg(path)) == IDYES;
}

// Before the list is replaced: the question closing asks. Yes saves first; false when
// that save did not happen and the list must stay.
bool settleChanges(frm_Main& form) {
    if (!form.DataChanged || MsgAsk(UnsavedQuestion) != IDYES)
        return true;
    form.SaveData();
    return !form.DataChanged;
}

} // namespace

void frm_Main::SaveData() {
    QString status;
    if (!DataChanged) {
        status = QStringLiteral("何も変わってないってば！");
    } else {
        const QString before = DataPath;
        if (DataPath.isEmpty()) {
            const SaveName chosen = chooseSaveName(*this, SaveAsTitle);
            if (chosen.choice != Choice::Chosen)
                return;
            DataPath = chosen.name;
        } else if (!mayOverwrite(DataPath)) {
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

void frm_Main::MakeData() {
    if (!settleChanges(*this))
        return;
    const SaveName chosen = chooseSaveName(*this, QStringLiteral("新しいファイルを作成"));
    if (chosen.choice == Choice::Cancelled)
        return;
    if (chosen.choice == Choice::Declined) {
        StatusMessage(QStringLiteral("新規作成はキャンセルされました。"));
        return;
    }
    if (!createEmpty(chosen.name))
        return;
    DataPath = chosen.name;
    LoadData();
}

void frm_Main::OpenData() {
    if (!settleChanges(*this))
        return;
    const QString name = Dialog().ShowOpenFile(this, EntryFileFilter, AppPath(), EntryFilePattern,
                                               QStringLiteral("登録データを開く"));
    if (name.trimmed().isEmpty())
        return;
    if (!DirLookup(name, AnyFileMask).isEmpty()) {
        DataPath = name;
        LoadData();
    } else {
        MsgWarning(QStringLiteral("ファイルが見つかりませんでした。"));
    }
}

void frm_Main::RenData() {
    const SaveName chosen = chooseSaveName(*this, SaveAsTitle);
    if (chosen.choice != Choice::Chosen)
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
