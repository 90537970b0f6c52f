#pragma once
// The one door to the outside world: message boxes, file and folder dialogs, the shell,
// help, the clipboard and random numbers all go through Services. The program installs
// the desktop implementation at start; tests install a scripted one that records every
// call and answers from a queue.

#include <QString>
#include <QStringList>
#include <cstdint>

class QMenu;
class QPoint;
class QWidget;

namespace platform {

// Message-box results, as the platform numbers its buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message-box style bits.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON2 = 0x100;

// File dialog flags.
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::uint32_t OFN_NOCHANGEDIR = 0x8;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr std::uint32_t OFN_EXPLORER = 0x80000;

inline constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 0x1;
inline constexpr std::uint32_t HELP_FINDER = 11;
inline constexpr int SW_SHOWNORMAL = 1;

// The fields of the file dialogs' record that this program fills.
struct OpenFileName {
    QWidget* hwndOwner = nullptr;
    QString lpstrFilter;     // handed over unchanged
    QString lpstrFile;       // in: initial file name; out: the chosen full path
    int nMaxFile = 256;
    QString lpstrInitialDir;
    QString lpstrTitle;
    std::uint32_t Flags = 0;
};

struct BrowseInfo {
    QWidget* hwndOwner = nullptr;
    QString lpszTitle;
    std::uint32_t ulFlags = 0;
};

class Services {
public:
    virtual ~Services() = default;

    // Modal message box; returns the pressed button's code (IDOK, IDYES, IDNO).
    virtual int MessageBox(const QString& prompt, int style, const QString& title) = 0;
    // Return false when cancelled; on success ofn.lpstrFile holds the chosen path.
    virtual bool GetOpenFileName(OpenFileName& ofn) = 0;
    virtual bool GetSaveFileName(OpenFileName& ofn) = 0;
    // Returns the chosen folder's full path, or the empty text when cancelled.
    virtual QString BrowseForFolder(const BrowseInfo& bi) = 0;
    // Returns a value above 32 when something was opened, as the platform's shell does.
    virtual int ShellExecute(QWidget* owner, const QString& verb, const QString& file,
                             const QString& parameters, const QString& directory,
                             int showCmd) = 0;
    // Shows the folder that holds `path` in the file manager, with `path` selected where
    // the file manager can do that. Returns false, after telling the user, when nothing
    // could be shown.
    virtual bool ShowItem(QWidget* owner, const QString& path) = 0;
    // The same for several items of one folder, shown together in one window.
    virtual bool ShowItems(QWidget* owner, const QStringList& paths) = 0;
    virtual bool WinHelp(QWidget* owner, const QString& helpFile, std::uint32_t command,
                         std::uintptr_t data) = 0;
    // Shows `menu` at the screen point and returns only after it has closed, and after
    // the chosen item's triggered() handlers have run.
    virtual void PopupMenu(QMenu* menu, const QPoint& globalPos) = 0;
    virtual void ClipboardClear() = 0;
    virtual void ClipboardSetText(const QString& text) = 0;
    // Pseudo-random numbers: re-seed from the clock, then draw from [0, 1).
    virtual void Randomize() = 0;
    virtual double Rnd() = 0;
};

// The services in force. Never null: the desktop implementation unless a test
// installed its own.
Services& services();
// Installs `s` (not owned); nullptr puts the desktop implementation back.
void setServices(Services* s);

// The program the shell is asked to run for folders; the desktop implementation opens
// the folder named after its switches in a new file-manager window.
inline const QString ExplorerProgram = QStringLiteral("C:\\WINDOWS\\EXPLORER.EXE");
// The switches before the folder: a new window showing that folder.
inline const QString ExplorerSwitches = QStringLiteral("/n,/e,");

// The owner window handed to the shell for opening files.
inline QWidget* GetDesktopWindow() { return nullptr; }

} // namespace platform
