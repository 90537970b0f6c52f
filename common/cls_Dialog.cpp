#include "common/cls_Dialog.h"

#include "platform/desktop/DialogPlaces.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

using namespace platform;

namespace {

constexpr int BufferSize = 256;

// The text a dialog left in its buffer: everything before the first NUL.
QString beforeNul(const QString& buffer) {
    const qsizetype nul = buffer.indexOf(QChar(0));
    return nul < 0 ? buffer : buffer.left(nul);
}

// The program's folder is where the callers start their dialogs. Installed read-only, or
// as the top of a build tree, it is no place for the user's shelves: the dialogs start
// beside the current entry file instead, or in the user's documents.
QString startFolder(const QString& DefaultDir) {
    if (DefaultDir != AppPath() || HoldsUserFiles(DefaultDir))
        return DefaultDir;
    return UserFilesFolder(DataPath);
}

OpenFileName fileDialogRecord(QWidget* hwnd, const QString& Filter, const QString& DefaultDir,
                              const QString& DefaultFileName, const QString& DialogTitle,
                              std::uint32_t flags) {
    OpenFileName ofn;
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = Filter;
    ofn.lpstrFile = DefaultFileName.left(BufferSize);
    ofn.nMaxFile = BufferSize;
    ofn.lpstrInitialDir = startFolder(DefaultDir).left(BufferSize);
    ofn.lpstrTitle = DialogTitle;
    ofn.Flags = flags;
    return ofn;
}

} // namespace

QString cls_Dialog::ShowOpenFile(QWidget* hwnd, const QString& Filter, const QString& DefaultDir,
                                 const QString& DefaultFileName, const QString& DialogTitle) {
    OpenFileName ofn =
        fileDialogRecord(hwnd, Filter, DefaultDir, DefaultFileName, DialogTitle,
                         OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (!services().GetOpenFileName(ofn))
        return {};
    return beforeNul(ofn.lpstrFile);
}

QString cls_Dialog::ShowSaveFile(QWidget* hwnd, const QString& Filter, const QString& DefaultDir,
                                 const QString& DefaultFileName, const QString& DialogTitle) {
    OpenFileName ofn = fileDialogRecord(hwnd, Filter, DefaultDir, DefaultFileName, DialogTitle,
                                        OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                                            OFN_OVERWRITEPROMPT);
    if (!services().GetSaveFileName(ofn))
        return {};
    return beforeNul(ofn.lpstrFile);
}

QString cls_Dialog::ShowOpenFolder(QWidget* hwnd, const QString& DialogTitle) {
    BrowseInfo bi;
    bi.hwndOwner = hwnd;
    bi.lpszTitle = DialogTitle;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    const QString chosen = beforeNul(services().BrowseForFolder(bi));
    if (chosen.trimmed().isEmpty())
        return {};
    return chosen;
}
