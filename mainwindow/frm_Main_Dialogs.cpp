// The options dialog and the About box, both modal over the main window.

#include "mainwindow/frm_Main.h"

#include "about/frm_About.h"
#include "options/frm_Options.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/Window.h"
#include "startup/Globals.h"

#include <QAction>
#include <QTimer>

void frm_Main::Menu_View_Option() {
    MainRect = platform::GetWindowRect(this);
    {
        frm_Options options(this);
        options.Form_Load();
        options.exec();
    }
    StatusMessage(QString());
}

void frm_Main::Menu_Help_About() {
    StatusMessage(QStringLiteral("ムフフ。。。情報ウィンドウ表示中"));
    MainRect = platform::GetWindowRect(this);
    {
        frm_About about(this);
        about.Form_Load();
        about.exec();
    }
    if (HiddenOption) {
        mnu_600x->Item(ListPopup::CopyPath)->setVisible(true);
        mnu_600x->Item(ListPopup::CopyPathLine)->setVisible(true);
        // Enabling the running timer again leaves its count alone.
        if (!Timer1->isActive())
            Timer1->start();
        StatusBar1->SetPanelText(1, QString());
    }
}
