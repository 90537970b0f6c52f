// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::LoadData() {}
bool frm_Main::WriteData() { return false; }
void frm_Main::AppendEntry(const QString&, qint16, const QString&) {}
