#pragma once
// The main window: the entry list between the toolbar and the status bar. Its
// operations are spread over several files by subject (lifecycle, routing, entry files,
// opening, presentation, editing, dropping, chatter, dialogs, and beyond those undo, the
// recent shelves, the folder of an entry, the filter, arranging, dragging out, relinking
// and the look on return); this header names them all. Public are the window's controls,
// fields and commands that the rest of the program calls; the rest is its own.

#include "common/cls_Dialog.h"

#include "platform/desktop/SafeFile.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QUndoStack;

namespace platform {
class BlockingCall;
class DataObject;
struct PathFacts;
class ListImages;
class ListItem;
class ListView;
class MenuArray;
class StatusBar;
class Toolbar;
} // namespace platform

struct EntryListState;
class EntryLookAhead;

// The items of the menu arrays by their 1-based index, which the menus' dispatch goes by;
// the separators and hidden items have no name. Number is the menu's own string number
// (item i is captioned by string Number + i), Count the array's size.
namespace FileMenu {
enum : qint16 { New = 1, Open = 2, Save = 4, SaveAs = 5, Exit = 7, Count = 7, Number = 1000 };
}
namespace EditMenu {
enum : qint16 { New = 1, Edit = 2, Delete = 3, Open = 5, Count = 7, Number = 2000 };
}
namespace ViewMenu {
// Icon to Report are the list's four views in their order.
enum : qint16 {
    ToolBar = 1,
    StatusBar = 2,
    Icon = 4,
    SmallIcon = 5,
    List = 6,
    Report = 7,
    Option = 9,
    Refresh = 15,
    Count = 15,
    Number = 3000
};
} // namespace ViewMenu
namespace HelpMenu {
enum : qint16 { Topic = 1, About = 3, Count = 3, Number = 4000 };
}
// The list's popup menu.
namespace ListPopup {
enum : qint16 {
    Open = 1,
    New = 3,
    Edit = 4,
    Delete = 5,
    CopyPath = 7,
    CopyPathLine = 8,
    Cancel = 10,
    Count = 10,
    Number = 6000
};
}

// Toolbar1's buttons by their 1-based position, and the keys its dispatch tells them
// apart by. ViewIcon to ViewReport are the list's four views in their order.
namespace ToolbarButton {
enum : int {
    New = 2,
    Open = 3,
    Save = 4,
    Insert = 6,
    Delete = 7,
    ViewIcon = 9,
    ViewSmallIcon = 10,
    ViewList = 11,
    ViewReport = 12
};
}
namespace ToolbarKey {
inline constexpr QLatin1String New("New");
inline constexpr QLatin1String Open("Open");
inline constexpr QLatin1String Save("Save");
inline constexpr QLatin1String Insert("Insert");
inline constexpr QLatin1String Delete("Delete");
inline constexpr QLatin1String ViewIcon("ViewIcon");
inline constexpr QLatin1String ViewSmallIcon("ViewSmallIcon");
inline constexpr QLatin1String ViewList("ViewList");
inline constexpr QLatin1String ViewReport("ViewReport");
} // namespace ToolbarKey

// The View menu's item and the toolbar's button that stand for view `view` (0 to 3).
constexpr qint16 ViewMenuItem(int view) {
    return qint16(ViewMenu::Icon + view);
}
constexpr int ViewButton(int view) {
    return ToolbarButton::ViewIcon + view;
}

// What the window says when an entry could not be added or changed.
inline const QString EntryFailedText = QStringLiteral("すんばせん。できばせんでした...");

class frm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit frm_Main(QWidget* parent = nullptr);
    ~frm_Main() override;

    // Controls.
    platform::ListView* lvView = nullptr;
    platform::Toolbar* Toolbar1 = nullptr;
    platform::StatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    platform::ListImages* img_Icon32 = nullptr;
    platform::ListImages* img_Icon16 = nullptr;
    platform::ListImages* img_ToolIcon = nullptr;
    // Menus: the top-level menus and their item arrays, indexed from 1.
    platform::MenuArray* mnu_100x = nullptr;
    platform::MenuArray* mnu_200x = nullptr;
    platform::MenuArray* mnu_300x = nullptr;
    platform::MenuArray* mnu_400x = nullptr;
    platform::MenuArray* mnu_600x = nullptr;

    // State of the window.
    bool DataChanged = false;
    qint16 LastSortKey = -1;
    bool Activated = false;
    qint16 PopupChoice = -1;
    // The highest number used in item keys since the list was last loaded.
    qint32 LastItemNo = 0;

    // What the program's start knows of the window's first load: the entry file it names
    // (DataPath) is opened only when `FileFound` says it is there, asked on a worker (one
    // that is not opens nothing, without a word), and the window, not shown yet, comes as
    // soon as that read waits.
    struct StartLoad {
        std::function<bool(const QString& path)> FileFound;
    };

    // Lifecycle. `start` is given by the program's start alone.
    void Form_Load(const StartLoad* start = nullptr);
    void Form_Activate();
    void Form_Resize();
    void Form_Unload(bool& Cancel);
    void LoadResData();
    void Menu_View_ToolBar();
    void Menu_View_StatusBar();

    // The entry list and entry files.
    void LoadData();
    void MakeData();
    void OpenData();
    void SaveData();
    void RenData();

    // Command routing.
    void Menu_Action1000(qint16 Index);
    void Menu_Action2000(qint16 Index);
    void Menu_Action3000(qint16 Index);
    void Menu_Action4000(qint16 Index);
    void Menu_Action6000(qint16 Index);
    void mnu_600x_Click(qint16 Index);
    void Toolbar1_ButtonClick(const QString& Key);
    void lvView_KeyDown(int KeyCode, int Shift);
    void lvView_MouseDown(int Button, int Shift, float x, float y);
    void Menu_Help_Topic();

    // Opening entries.
    void lvView_DblClick();
    void Menu_Edit_CopyPath();

    // Presentation.
    void Menu_View_lvView(qint16 Index);
    void lvView_ColumnClick(int ColumnIndex);
    void lvView_ItemClick(platform::ListItem* Item);

    // Editing.
    void Menu_Edit_New();
    void Menu_Edit_Edit();
    void Menu_Edit_Delete();

    // Dropping files.
    void lvView_OLEDragDrop(const platform::DataObject& Data);

    // Status-bar chatter.
    void Timer1_Timer();
    void StatusBar1_PanelClick(int PanelIndex);

    // Dialogs.
    void Menu_View_Option();
    void Menu_Help_About();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The tests reach what they need of the rest through one door of their own
    // (tests/support/WindowAccess.h), which names each thing it opens.
    friend class WindowAccess;

    // The controls and their wiring (frm_Main.cpp).
    void createImageLists();
    void createMenus();
    void createToolbar();
    void createList();
    void createStatusBar();
    void connectEvents();
    // The list's view, the View menu's check mark and the toolbar's pressed button change
    // together. showView shows `view` in the list and marks it; markView marks the view the
    // list shows: its menu item alone checked, its button pressed.
    void showView(int view);
    void markView();
    // A bar and its check mark in the View menu, shown or hidden together.
    void showBar(qint16 item, QWidget* bar, bool shown);
    // The size a minimum-size correction asked for, until the window reports it.
    QSize resizeCorrection_;

    // The entry list (frm_Main_Entries.cpp).
    // LoadData, at start when `start` is given.
    void loadData(const StartLoad* start);
    // The list of the entry file read (emptied for none), filled a slice at a time;
    // `remember`: ListLoaded remembers the file among the recent shelves.
    struct ListFile;
    // Fills the list with `file`; the look-ups `ahead` began while it was read are
    // taken over.
    void showList(ListFile file, bool remember, std::shared_ptr<EntryLookAhead> ahead = nullptr);
    // The entry list as the entries' functions take it: the list view's items, the two
    // image lists and the last item number.
    EntryListState entryList();
    // The writer: stores every item to DataPath. Returns false (after telling the user)
    // when the file was not written; the old file is then left as it was.
    bool WriteData();
    // Appends one entry of kind 1, 2 or 9 by the list's rules. Throws on failure and
    // then leaves the list and both image lists as they were.
    // `facts`, when given, are the path's, found beforehand on a worker.
    void AppendEntry(const QString& title, qint16 kind, const QString& path,
                     const platform::PathFacts* facts = nullptr);
    // The key of the list's last item: the one AppendEntry has just added.
    QString LastItemKey() const;
    // The entry just added becomes the selected and current one, in sight.
    void showAdded(const QString& key);

    // Entry files (frm_Main_Files.cpp, frm_Main_Open.cpp).
    // Before the list is replaced or the window closes: asks whether to save a changed
    // list, and saves on Yes. False when that save did not happen, so the list must stay.
    bool maybeSave();
    // The refresh command: saves, then rereads the entry file. The list is kept when the
    // save did not happen or the file is gone.
    void RefreshData();
    // The window's one file dialog object; it lives as long as the window.
    cls_Dialog& Dialog() { return dialog_; }
    cls_Dialog dialog_;

    // Routing (frm_Main_Routing.cpp).
    // The keys shown beside the menu items, and the shortcuts among them.
    void setUpMenuKeys();
    // Steps of the list's popup menu once the selection is settled: enables its item
    // commands by the selection, shows it at `globalPos` and runs the chosen command.
    void showListPopup(const QPoint& globalPos);
    // The popup opened from the keyboard: at the selected item, or at the list's corner.
    void showListPopupAtSelection();

    // Status-bar chatter (frm_Main_Chatter.cpp).
    // The remark drawn from a (1 to 100) and b (1 to 15): the remainder of a by b.
    static qint16 ChatterIndex(qint16 a, qint16 b);
    // The remark for k (0 to 14).
    static QString ChatterText(qint16 k);

    // Commands beyond the menus' arrays (frm_Main_Extras.cpp): they come after the arrays'
    // items of their menu; their captions come with LoadResData.
    QAction* mnu_EditUndo = nullptr;
    QAction* mnu_EditRedo = nullptr;
    QAction* mnu_EditLocation = nullptr;
    QAction* mnu_EditFilter = nullptr;
    // Keyboard sorting by column 1 to 3, as a click on its header.
    QList<QAction*> SortKeys;
    void createExtraCommands();
    void createSortKeys();
    void loadExtraCaptions();
    void updateUndoCaptions();

    // Undo and redo (frm_Main_Undo.cpp).
    // The list's changes; clean where the list equals its file.
    QUndoStack* UndoStack = nullptr;
    void Menu_Edit_Undo();
    void Menu_Edit_Redo();

    // The recent shelves (frm_Main_Recent.cpp).
    // Their items at the end of the File menu, numbered from 1; rebuilt whenever the menu
    // opens.
    QList<QAction*> mnu_Recent;
    QAction* recentLine_ = nullptr;
    // Set once the window has loaded: only files the user opens are remembered, not the
    // one opened at start.
    bool rememberLoads_ = false;
    // The look-ups of the entry file read at start, begun as its entries are
    // (EntryLookAhead), until the list they belong to is filled.
    std::shared_ptr<EntryLookAhead> startAhead_;
    // Opens recent shelf `n` (1-based) in place of the list, after the question about
    // unsaved changes; a file that is gone is reported and taken off the list.
    void Menu_File_Recent(int n);
    void UpdateRecentMenu();
    // After the list was loaded from DataPath, and after it was written there: undo can
    // come back to this state, and the file goes to the top of the recent shelves when it
    // is `present` (the reader's worker looked).
    void ListLoaded(bool present);
    void ListSaved();

    // The folder of an entry (frm_Main_Location.cpp): opens the folder that holds the
    // selected entry's file or folder.
    void Menu_Edit_Location();

    // The filter (frm_Main_Filter.cpp).
    // The field in the toolbar and, beside it while filtering, the count of shown entries.
    QLineEdit* txt_Filter = nullptr;
    QLabel* lbl_FilterCount = nullptr;
    void createFilterField();
    // Moves the keyboard to the filter field.
    void Menu_Edit_Filter();
    // Shows only the entries whose title or path holds `text`; the empty text shows all.
    void FilterList(const QString& text);
    void updateFilterCount();

    // Arranging by hand (frm_Main_Arrange.cpp): moves the entries at the 1-based
    // `indexes` to stand before the entry at `before` (the count + 1: at the end), as one
    // undo step.
    void MoveEntriesTo(const QList<int>& indexes, int before);

    // Dragging out (frm_Main_DragOut.cpp): an entry carries its file, once looked at on a
    // worker.
    void createDragOut();

    // Relinking (frm_Main_Relink.cpp).
    // Once a loaded list's paths have all been looked up, its moved files are looked for.
    void watchForMovedFiles();
    // After a list was loaded and its paths looked up: the files of its broken links are
    // looked for under the entry file's folder on a worker, and when some are found the
    // user is offered to relink them.
    void LookForMovedFiles();
    void offerRelink(const QString& shelf, const QList<QPair<QString, QString>>& found);
    // Gives the entries named by key their found paths, as one undo step.
    void RelinkEntries(const QList<QPair<QString, QString>>& keyAndPath);
    bool relinkDue_ = false;
    platform::BlockingCall* relinkCall_ = nullptr;

    // Back at the window (frm_Main_Return.cpp).
    // Activation of the window (true) and its loss; see CheckOnReturn.
    void windowActivation(bool active);
    // Back at the window after RecheckAfterMs or more elsewhere: the entries' paths are
    // looked at again in the background, and an entry file changed on disk is read again
    // (asked first when the list has unsaved changes).
    void CheckOnReturn();
    int RecheckAfterMs = 60000;
    void entryFileLooked(const QString& path, const platform::FileStamp& seen,
                         const platform::FileStamp& disk);
    QElapsedTimer awaySince_;
    platform::BlockingCall* returnCall_ = nullptr;
    // The content on disk whose reload the user declined.
    platform::FileStamp declinedStamp_;
};
