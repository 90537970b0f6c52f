// Command routing: the menus' dispatch tables, the toolbar, the keys of the list, its
// popup menu and the help command.

#include "mainwindow/frm_Main.h"

#include "platform/AppInfo.h"
#include "platform/FileSystem.h"
#include "platform/ListView.h"
#include "platform/MenuArray.h"
#include "platform/Screen.h"
#include "platform/Services.h"

#include <QAction>
#include <QCursor>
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

void frm_Main::lvView_KeyDown(int KeyCode, int Shift) {
    if (Shift != 0)
        return;
    switch (KeyCode) {
    case 46:
        Menu_Edit_Delete();
        break;
    case 45:
        Menu_Edit_New();
        break;
    case 113:
        Menu_Edit_Edit();
        break;
    default:
        break;
    }
}

void frm_Main::lvView_MouseDown(int Button, int Shift, float x, float y) {
    Q_UNUSED(Shift);
    // In the details view a press anywhere on a row's height counts as a press on its
    // first column.
    const float hitX = lvView->View() == 3 ? 30.0f : x;
    lvView->SetSelectedItem(lvView->HitTest(hitX, y));
    lvView->SetDropHighlight(lvView->HitTest(hitX, y));
    if (Button == 1)
        return;

    const bool selected = lvView->SelectedItem() != nullptr;
    if (!selected)
        lvView->SetDropHighlight(nullptr);
    for (int i : {1, 4, 5, 7})
        mnu_600x->Item(i)->setEnabled(selected);

    PopupChoice = -1;
    // The pointer's own position, as the platform opens a popup where the press was.
    const QPoint at = lvView->mapToGlobal(QPoint(TwipsToPixelsRounded(x), TwipsToPixelsRounded(y)));
    services().PopupMenu(mnu_600x->Menu(), at);
    Menu_Action6000(PopupChoice);
}

void frm_Main::Menu_Help_Topic() {
    services().WinHelp(this, AppPath() + PathSeparator() + QStringLiteral("Tanabx.hlp"),
                       HELP_FINDER, 0);
}
