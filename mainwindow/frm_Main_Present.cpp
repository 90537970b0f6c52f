// How the list is shown: its view, a one-time sort by a column, the drop highlight.

#include "mainwindow/frm_Main.h"

#include "platform/ListView.h"
#include "platform/MenuArray.h"
#include "platform/Toolbar.h"

#include <QAction>

using namespace platform;

namespace {
// Menu items 4 to 7 of the View menu are the four views, toolbar buttons 9 to 12 likewise.
constexpr qint16 FirstViewItem = 4;
constexpr qint16 LastViewItem = 7;
constexpr int FirstViewButton = 9;
} // namespace

void frm_Main::Menu_View_lvView(qint16 Index) {
    if (Index < FirstViewItem || Index > LastViewItem)
        return;
    if (QAction* shown = mnu_300x->Item(lvView->View() + FirstViewItem))
        shown->setChecked(false);
    if (QAction* chosen = mnu_300x->Item(Index)) {
        chosen->setCheckable(true);
        chosen->setChecked(true);
    }
    Toolbar1->Buttons(Index - FirstViewItem + FirstViewButton).SetValue(1);
    lvView->SetView(Index - FirstViewItem);
}

void frm_Main::lvView_ColumnClick(int ColumnIndex) {
    lvView->SetSortKey(ColumnIndex - 1);
    // The same column again turns an ascending sort round; anything else sorts ascending.
    if (lvView->SortKey() == LastSortKey && lvView->SortOrder() == 0)
        lvView->SetSortOrder(1);
    else
        lvView->SetSortOrder(0);
    LastSortKey = qint16(lvView->SortKey());
    // Sorted once: entries added later go to the end.
    lvView->SetSorted(true);
    lvView->SetSorted(false);
}

void frm_Main::lvView_ItemClick(ListItem*) {
    lvView->SetDropHighlight(nullptr);
}
