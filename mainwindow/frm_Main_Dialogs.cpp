// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::Menu_View_Option() {}
void frm_Main::Menu_Help_About() {}
