// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
void frm_Main::lvView_OLEDragDrop(const platform::DataObject&) {}
