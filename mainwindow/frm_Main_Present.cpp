// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::Menu_View_lvView(qint16) {}
void frm_Main::lvView_ColumnClick(int) {}
void frm_Main::lvView_ItemClick(platform::ListItem*) {}
