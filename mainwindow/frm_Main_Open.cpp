// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::lvView_DblClick() {}
void frm_Main::Menu_Edit_CopyPath() {}
