// Placeholder: filled in as the feature lands.
#include "common/cls_Dialog.h"
QString cls_Dialog::ShowOpenFile(QWidget*, const QString&, const QString&, const QString&, const QString&) { return {}; }
QString cls_Dialog::ShowSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) { return {}; }
QString cls_Dialog::ShowOpenFolder(QWidget*, const QString&) { return {}; }
