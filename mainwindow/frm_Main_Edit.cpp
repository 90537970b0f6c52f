// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::Menu_Edit_New() {}
void frm_Main::Menu_Edit_Edit() {}
void frm_Main::Menu_Edit_Delete() {}
