// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::Timer1_Timer() {}
void frm_Main::StatusBar1_PanelClick(int) {}
