// Placeholder: filled in as the feature lands.
#include "startup/Main.h"
void Main() {}
void MakeIniFile() {}
QString GetIniValue(const QString&, const QString&, const QString&) { return {}; }
frm_Main* MainWindow() { return nullptr; }
