// Command routing: the menus' dispatch tables, the toolbar, the keys of the list, its
// popup menu and the help command.

#include "mainwindow/frm_Main.h"

#include "platform/AppInfo.h"
#include "platform/FileSystem.h"
#include "platform/Keyboard.h"
#include "platform/ListView.h"
#include "platform/MenuArray.h"
#include "platform/Screen.h"
#include "platform/Services.h"

#include <QAction>
#include <QAbstractItemView>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>

using namespace platform;

void frm_Main::Menu_Action1000(qint16 Index) {
    switch (Index) {
    case 1:
        MakeData();
        break;
    case 2:
        OpenData();
        break;
    case 4:
        SaveData();
        break;
    case 5:
        RenData();
        break;
    case 7:
        close();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action2000(qint16 Index) {
    switch (Index) {
    case 1:
        Menu_Edit_New();
        break;
    case 2:
        Menu_Edit_Edit();
        break;
    case 3:
        Menu_Edit_Delete();
        break;
    case 5:
        lvView_DblClick();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action3000(qint16 Index) {
    switch (Index) {
    case 1:
        Menu_View_ToolBar();
        break;
    case 2:
        Menu_View_StatusBar();
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        Menu_View_lvView(Index);
        break;
    case 9:
        Menu_View_Option();
        break;
    case 15:
        RefreshData();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action4000(qint16 Index) {
    switch (Index) {
    case 1:
        Menu_Help_Topic();
        break;
    case 3:
        Menu_Help_About();
        break;
    default:
        break;
    }
}

void frm_Main::Menu_Action6000(qint16 Index) {
    switch (Index) {
    case 1:
        lvView_DblClick();
        break;
    case 3:
        Menu_Edit_New();
        break;
    case 4:
        Menu_Edit_Edit();
        break;
    case 5:
        Menu_Edit_Delete();
        break;
    case 7:
        Menu_Edit_CopyPath();
        break;
    case 12:
        Menu_Edit_Location();
        break;
    default:
        break;
    }
}

void frm_Main::mnu_600x_Click(qint16 Index) {
    PopupChoice = Index;
}

void frm_Main::Toolbar1_ButtonClick(const QString& Key) {
    if (Key == QLatin1String("New"))
        MakeData();
    else if (Key == QLatin1String("Open"))
        OpenData();
    else if (Key == QLatin1String("Save"))
        SaveData();
    else if (Key == QLatin1String("Insert"))
        Menu_Edit_New();
    else if (Key == QLatin1String("Delete"))
        Menu_Edit_Delete();
    else if (Key == QLatin1String("ViewIcon"))
        Menu_View_lvView(4);
    else if (Key == QLatin1String("ViewSmallIcon"))
        Menu_View_lvView(5);
    else if (Key == QLatin1String("ViewList"))
        Menu_View_lvView(6);
    else if (Key == QLatin1String("ViewReport"))
        Menu_View_lvView(7);
}

void frm_Main::setUpMenuKeys() {
    // The file commands have the shortcuts every desktop program has.
    mnu_100x->Item(1)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnu_100x->Item(2)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnu_100x->Item(4)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The list's own keys are only shown: the list's key handler runs them, and only
    // while the list has the focus.
    mnu_200x->SetShortcutText(1, QKeySequence(Qt::Key_Insert));
    mnu_200x->SetShortcutText(2, QKeySequence(Qt::Key_F2));
    mnu_200x->SetShortcutText(3, QKeySequence(Qt::Key_Delete));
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
    Q_UNUSED(Shift);
    // In the details view a press anywhere on a row's height counts as a press on its
    // first column.
    const float hitX = lvView->View() == lvwReport ? 30.0f : x;
    lvView->SetSelectedItem(lvView->HitTest(hitX, y));
    lvView->SetDropHighlight(lvView->HitTest(hitX, y));
    if (Button == 1)
        return;
    // The pointer's own position, as the platform opens a popup where the press was.
    showListPopup(
        lvView->mapToGlobal(QPoint(TwipsToPixelsRounded(x), TwipsToPixelsRounded(y))));
}

void frm_Main::showListPopup(const QPoint& globalPos) {
    const bool selected = lvView->SelectedItem() != nullptr;
    if (!selected)
        lvView->SetDropHighlight(nullptr);
    for (int i : {1, 4, 5, 7})
        mnu_600x->Item(i)->setEnabled(selected);
    mnu_PopupLocation->setEnabled(selected);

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
    lvView_MouseDown(2, 0, float(PixelsToTwips(centre.x())), float(PixelsToTwips(centre.y())));
}

void frm_Main::Menu_Help_Topic() {
    services().WinHelp(this, AppPath() + PathSeparator() + QStringLiteral("Tanabx.hlp"),
                       HELP_FINDER, 0);
}
