// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::Menu_Action1000(qint16) {}
void frm_Main::Menu_Action2000(qint16) {}
void frm_Main::Menu_Action3000(qint16) {}
void frm_Main::Menu_Action4000(qint16) {}
void frm_Main::Menu_Action6000(qint16) {}
void frm_Main::mnu_600x_Click(qint16) {}
void frm_Main::Toolbar1_ButtonClick(const QString&) {}
void frm_Main::lvView_KeyDown(int, int) {}
void frm_Main::lvView_MouseDown(int, int, float, float) {}
void frm_Main::Menu_Help_Topic() {}
