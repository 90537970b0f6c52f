// Back at the window after a while: the entries' paths are looked at again in the
// background, and an entry file that another program changed meanwhile is noticed. While
// the window stays active nothing is looked at.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "mainwindow/ListReading.h"
#include "platform/desktop/BlockingCall.h"
#include "platform/desktop/SafeFile.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

#include <QApplication>
#include <QFile>

using namespace platform;

namespace {

// The stamp of what `path` holds now; unknown when it cannot be read (gone, a folder, too
// large), which counts as no change: the next save or reload tells about it.
FileStamp stampOnDisk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxEntryFileBytes)
        return {};
    const QByteArray bytes = file.read(MaxEntryFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxEntryFileBytes)
        return {};
    return StampOf(bytes);
}

bool sameStamp(const FileStamp& a, const FileStamp& b) {
    return a.known == b.known && a.size == b.size && a.hash == b.hash;
}

} // namespace

const QString ChangedOnDiskReloaded =
    QStringLiteral("ほかのプログラムで変更されていたので、読み込み直しました。");

void frm_Main::windowActivation(bool active) {
    if (!active) {
        awaySince_.start();
        return;
    }
    if (!awaySince_.isValid())
        return;
    const qint64 away = awaySince_.elapsed();
    awaySince_.invalidate();
    if (away >= RecheckAfterMs)
        // After the event: a command that showed a dialog finishes first.
        QMetaObject::invokeMethod(this, &frm_Main::CheckOnReturn, Qt::QueuedConnection);
}

void frm_Main::CheckOnReturn() {
    // A dialog, or a read or a fill in progress: the next return looks.
    if (QApplication::activeModalWidget() || ListReading::Of(*this).Busy() ||
        ListReading::Of(*this).Loading())
        return;
    EntryChecks::Of(lvView->ListItems()).CheckAgain();
    const QString path = DataPath;
    const FileStamp seen = path.isEmpty() ? FileStamp{} : LastSeenEntryFile(path).stamp;
    if (!seen.known)
        return;
    // A worker of its own, not the window's door, as the search for moved files has (see
    // LookForMovedFiles): a look the user did not ask for neither takes the door from a
    // command nor shows that the window waits.
    if (!returnCall_)
        returnCall_ = new BlockingCall(this);
    returnCall_->Run<FileStamp>(
        path, [path] { return stampOnDisk(path); },
        [this, path, seen](FileStamp disk) { entryFileLooked(path, seen, disk); });
}

void frm_Main::entryFileLooked(const QString& path, const FileStamp& seen, const FileStamp& disk) {
    if (!disk.known || sameStamp(disk, seen))
        return;
    // Another list, a save or a reload since the look began: that one counts.
    if (path != DataPath || !sameStamp(LastSeenEntryFile(path).stamp, seen))
        return;
    if (QApplication::activeModalWidget() || ListReading::Of(*this).Busy())
        return;
    if (!DataChanged) {
        LoadData();
        StatusMessage(ChangedOnDiskReloaded);
        return;
    }
    // Unsaved changes are never thrown away unasked, and the same change is asked about
    // once: a later save still asks before it writes over the file.
    if (sameStamp(disk, declinedStamp_))
        return;
    if (MsgConfirm(path + QStringLiteral(
                              "\r\n\r\nこのファイルはほかのプログラムで変更されています。\r\n"
                              "読み込み直しますか？ この一覧の保存していない変更は失われます。")) !=
        IDYES) {
        declinedStamp_ = disk;
        return;
    }
    if (path != DataPath)
        return;
    LoadData();
    DataChanged = false;
    StatusMessage(ChangedOnDiskReloaded);
}
