#include "common/cls_Dialog.h"

#include "platform/Services.h"

using namespace platform;

namespace {

constexpr int BufferSize = 256;

// The text a dialog left in its buffer: everything before the first NUL.
QString beforeNul(const QString& buffer) {
    const qsizetype nul = buffer.indexOf(QChar(0));
    return nul < 0 ? buffer : buffer.left(nul);
}

OpenFileName fileDialogRecord(QWidget* hwnd, const QString& Filter, const QString& DefaultDir,
                              const QString& DefaultFileName, const QString& DialogTitle,
                              std::uint32_t flags) {
    OpenFileName ofn;
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = Filter;
    ofn.lpstrFile = DefaultFileName.left(BufferSize);
    ofn.nMaxFile = BufferSize;
    ofn.lpstrInitialDir = DefaultDir.left(BufferSize);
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
