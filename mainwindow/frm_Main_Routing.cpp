// Command routing: the menus' dispatch tables, the toolbar, the keys of the list, its
// popup menu and the help command.

#include "mainwindow/frm_Main.h"

#include "platform/runtime/AppInfo.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Keyboard.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/Services.h"

#include <QAction>
#include <QAbstractItemView>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>

using namespace platform;

void frm_Main::Menu_Action1000(qint16 Index) {
    switch (Index) {
    case FileMenu::New:
        MakeData();
        break;
    case FileMenu::Open:
        OpenData();
        break;
    case FileMenu::Save:
        SaveData();
        break;
    case FileMenu::SaveAs:
        RenData();
        break;
    case FileMenu::Exit:
        close();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action2000(qint16 Index) {
    switch (Index) {
    case EditMenu::New:
        Menu_Edit_New();
        break;
    case EditMenu::Edit:
        Menu_Edit_Edit();
        break;
    case EditMenu::Delete:
        Menu_Edit_Delete();
        break;
    case EditMenu::Open:
        lvView_DblClick();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action3000(qint16 Index) {
    switch (Index) {
    case ViewMenu::ToolBar:
        Menu_View_ToolBar();
        break;
    case ViewMenu::StatusBar:
        Menu_View_StatusBar();
        break;
    case ViewMenu::Icon:
    case ViewMenu::SmallIcon:
    case ViewMenu::List:
    case ViewMenu::Report:
        Menu_View_lvView(Index);
        break;
    case ViewMenu::Option:
        Menu_View_Option();
        break;
    case ViewMenu::Refresh:
        RefreshData();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action4000(qint16 Index) {
    switch (Index) {
    case HelpMenu::Topic:
        Menu_Help_Topic();
        break;
    case HelpMenu::About:
        Menu_Help_About();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action6000(qint16 Index) {
    switch (Index) {
    case ListPopup::Open:
        lvView_DblClick();
        break;
    case ListPopup::New:
        Menu_Edit_New();
        break;
    case ListPopup::Edit:
        Menu_Edit_Edit();
        break;
    case ListPopup::Delete:
        Menu_Edit_Delete();
        break;
    case ListPopup::CopyPath:
        Menu_Edit_CopyPath();
        break;
    default:
        break;
    }
}

void frm_Main::mnu_600x_Click(qint16 Index) {
    PopupChoice = Index;
}

void frm_Main::Toolbar1_ButtonClick(const QString& Key) {
    if (Key == ToolbarKey::New)
        MakeData();
    else if (Key == ToolbarKey::Open)
        OpenData();
    else if (Key == ToolbarKey::Save)
        SaveData();
    else if (Key == ToolbarKey::Insert)
        Menu_Edit_New();
    else if (Key == ToolbarKey::Delete)
        Menu_Edit_Delete();
    else if (Key == ToolbarKey::ViewIcon)
        Menu_View_lvView(ViewMenu::Icon);
    else if (Key == ToolbarKey::ViewSmallIcon)
        Menu_View_lvView(ViewMenu::SmallIcon);
    else if (Key == ToolbarKey::ViewList)
        Menu_View_lvView(ViewMenu::List);
    else if (Key == ToolbarKey::ViewReport)
        Menu_View_lvView(ViewMenu::Report);
}

void frm_Main::setUpMenuKeys() {
    // The file commands have the shortcuts every desktop program has.
    mnu_100x->Item(FileMenu::New)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnu_100x->Item(FileMenu::Open)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnu_100x->Item(FileMenu::Save)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The list's own keys are only shown: the list's key handler runs them, and only
    // while the list has the focus.
    mnu_200x->SetShortcutText(EditMenu::New, QKeySequence(Qt::Key_Insert));
    mnu_200x->SetShortcutText(EditMenu::Edit, QKeySequence(Qt::Key_F2));
    mnu_200x->SetShortcutText(EditMenu::Delete, QKeySequence(Qt::Key_Delete));
}

void frm_Main::lvView_KeyDown(int KeyCode, int Shift) {
    // The keyboard's ways to the popup menu.
    if ((KeyCode == vbKeyApps && Shift == 0) || (KeyCode == vbKeyF10 && Shift == vbShiftMask)) {
        showListPopupAtSelection();
        return;
    }
    if (Shift != 0)
        return;
    switch (KeyCode) {
    case vbKeyDelete:
        Menu_Edit_Delete();
        break;
    case vbKeyInsert:
        Menu_Edit_New();
        break;
    case vbKeyF2:
        Menu_Edit_Edit();
        break;
    case vbKeyReturn:
        // Enter opens the selected entry, as a double-click does.
        lvView_DblClick();
        break;
    default:
        break;
    }
}

void frm_Main::lvView_MouseDown(int Button, int Shift, float x, float y) {
    // In the details view a press anywhere on a row's height counts as a press on its
    // first column.
    const float hitX = lvView->View() == lvwReport ? 30.0f : x;
    ListItem* hit = lvView->HitTest(hitX, y);
    // Several entries can be selected: a press on one of them keeps them all (a drag
    // carries them, the popup's commands act on them), and a left press with Shift or
    // Ctrl has extended or toggled the selection already.
    if (hit && lvView->IsSelected(*hit))
        lvView->SetCurrentItem(hit);
    else if (!(Button == vbLeftButton && (Shift & (vbShiftMask | vbCtrlMask))))
        lvView->SetSelectedItem(hit);
    lvView->SetDropHighlight(hit && lvView->IsSelected(*hit) ? hit : nullptr);
    if (Button == vbLeftButton)
        return;
    // The pointer's own position, as the platform opens a popup where the press was.
    showListPopup(
        lvView->mapToGlobal(QPoint(TwipsToPixelsRounded(x), TwipsToPixelsRounded(y))));
}

void frm_Main::showListPopup(const QPoint& globalPos) {
    const bool selected = lvView->SelectedItem() != nullptr;
    if (!selected)
        lvView->SetDropHighlight(nullptr);
    for (int i : {ListPopup::Open, ListPopup::Edit, ListPopup::Delete, ListPopup::CopyPath})
        mnu_600x->Item(i)->setEnabled(selected);

    PopupChoice = -1;
    services().PopupMenu(mnu_600x->Menu(), globalPos);
    Menu_Action6000(PopupChoice);
}

void frm_Main::showListPopupAtSelection() {
    ListItem* item = lvView->SelectedItem();
    QAbstractItemView* view = lvView->CurrentView();
    const QModelIndex index = item ? lvView->ListItems().IndexOf(item, 0) : QModelIndex();
    if (index.isValid())
        view->scrollTo(index);
    const QRect rect = index.isValid() ? view->visualRect(index) : QRect();
    if (rect.isEmpty()) {
        // Nothing selected (or nothing of it on show): at the list's top-left corner, with
        // the item commands off, as a press on empty space would.
        lvView->SetSelectedItem(nullptr);
        showListPopup(view->viewport()->mapToGlobal(QPoint(4, 4)));
        return;
    }
    // The same as a right-button press on the item's middle.
    const QPoint centre = view->viewport()->mapTo(lvView, rect.center());
    lvView_MouseDown(vbRightButton, 0, float(PixelsToTwips(centre.x())), float(PixelsToTwips(centre.y())));
}

void frm_Main::Menu_Help_Topic() {
    services().WinHelp(this, AppPath() + PathSeparator() + QStringLiteral("Tanabx.hlp"),
                       HELP_FINDER, 0);
}
