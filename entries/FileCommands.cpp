// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::MakeData() {}
void frm_Main::OpenData() {}
void frm_Main::SaveData() {}
void frm_Main::RenData() {}
