// Placeholder: filled in as the feature lands.
#include "mainwindow/frm_Main.h"
#include "common/cls_Dialog.h"
#include <QCloseEvent>
frm_Main::frm_Main(QWidget* parent) : QMainWindow(parent) {}
frm_Main::~frm_Main() = default;
void frm_Main::Form_Load() {}
void frm_Main::Form_Activate() {}
void frm_Main::Form_Resize() {}
void frm_Main::Form_Unload(bool&) {}
void frm_Main::LoadResData() {}
void frm_Main::Menu_View_ToolBar() {}
void frm_Main::Menu_View_StatusBar() {}
cls_Dialog& frm_Main::Dialog() { if (!dialog_) dialog_ = std::make_unique<cls_Dialog>(); return *dialog_; }
void frm_Main::closeEvent(QCloseEvent* e) { QMainWindow::closeEvent(e); }
void frm_Main::resizeEvent(QResizeEvent* e) { QMainWindow::resizeEvent(e); }
void frm_Main::changeEvent(QEvent* e) { QMainWindow::changeEvent(e); }
bool frm_Main::event(QEvent* e) { return QMainWindow::event(e); }
