// How the list is shown: its view, a one-time sort by a column, the drop highlight.

#include "mainwindow/frm_Main.h"

#include "mainwindow/ListReading.h"

#include "platform/runtime/ListView.h"

using namespace platform;

void frm_Main::Menu_View_lvView(qint16 Index) {
    if (Index < ViewMenu::Icon || Index > ViewMenu::Report)
        return;
    showView(Index - ViewMenu::Icon);
}

void frm_Main::lvView_ColumnClick(int ColumnIndex) {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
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
