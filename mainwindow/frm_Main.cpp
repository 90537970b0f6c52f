// The main window's controls, its wiring and its lifecycle: load, activation, resizing,
// the two bars and unloading.

#include "mainwindow/frm_Main.h"

#include "common/cls_Dialog.h"
#include "entries/Presets.h"
#include "platform/desktop/DialogFocus.h"
#include "platform/desktop/Fonts.h"
#include "platform/desktop/ResourcePicture.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/StringTable.h"
#include "platform/runtime/Toolbar.h"
#include "platform/runtime/Window.h"
#include "startup/Globals.h"
#include "startup/Settings.h"
#include "startup/VBM_Profile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <cmath>

using namespace platform;

namespace {

constexpr double DesignWidth = 5355;
constexpr double DesignHeight = 3210;
constexpr double MinWidth = 6400;
constexpr double MinHeight = 4800;
// Column widths of the details view until the settings give others: room for the texts
// of a typical entry.
constexpr double DefaultColumnWidths[3] = {1800, 1500, 3600};

// The window that StatusMessage writes to; the last one constructed.
frm_Main* statusOwner = nullptr;

// A menu array as designed: the menu captioned `number`, its `count` items
// `number` + 1 .. `number` + count.
MenuArray* newMenuArray(int number, int count, QWidget* parent) {
    QStringList captions;
    for (int i = 1; i <= count; ++i)
        captions << QString::number(number + i);
    return new MenuArray(QString::number(number), captions, parent);
}

// The smallest whole-pixel size that is at least `twips`, so a corrected window never
// reads back below its minimum.
double atLeast(double twips) {
    return std::ceil(twips / TwipsPerPixel()) * TwipsPerPixel();
}

void putIni(const QString& key, const QString& value) {
    PutIniValue(IniPath, IniSection, key, value);
}

} // namespace

frm_Main::frm_Main(QWidget* parent) : QMainWindow(parent) {
    InstallFontSubstitutions();
    KeepFocusAfterDialogs();
    setWindowIcon(LoadResourceIcon({QStringLiteral(":/icons/app.png"),
                                    QStringLiteral(":/icons/app-16.png"),
                                    QStringLiteral(":/icons/app-64.png"),
                                    QStringLiteral(":/icons/app-128.png")}));
    resize(TwipsToPixelsRounded(DesignWidth), TwipsToPixelsRounded(DesignHeight));
    // The smallest size is Form_Resize's to keep, not a size hint of the layout's: every
    // change of that hint (the toolbar and the panels change it) republishes the window's
    // current rectangle as the size the user asked for, and a window manager that takes
    // it (icewm) then un-maximizes to the maximized size.
    setMinimumSize(1, 1);
    createImageLists();
    createMenus();
    createToolbar();
    createList();
    createStatusBar();
    createExtraCommands();
    createDragOut();
    watchForMovedFiles();
    // How long the window must have been left before a return looks at the entries
    // again; the end-to-end tests shorten the minute.
    bool ok = false;
    if (const int ms = qEnvironmentVariableIntValue("TANABX_RECHECK_AFTER_MS", &ok); ok && ms >= 0)
        RecheckAfterMs = ms;
    Timer1 = new QTimer(this);
    Timer1->setInterval(60000);
    Timer1->stop();
    connectEvents();
}

void frm_Main::createImageLists() {
    img_Icon32 = new ListImages(QSize(32, 32), this);
    img_Icon16 = new ListImages(QSize(16, 16), this);
    LoadPresetImages(*img_Icon32);
    LoadPresetImages(*img_Icon16);
    img_ToolIcon = new ListImages(QSize(16, 16), this);
    for (const char* name : {"new", "open", "save", "insert", "delete", "viewicon", "viewsmall",
                             "viewlist", "viewreport"}) {
        const QIcon picture =
            LoadResourceIcon({QStringLiteral(":/toolbar/%1.xpm").arg(QLatin1String(name))});
        img_ToolIcon->Add(QString(), picture);
    }
}

void frm_Main::createMenus() {
    // Design captions are resource numbers, replaced by LoadResData.
    mnu_100x = newMenuArray(FileMenu::Number, FileMenu::Count, this);
    mnu_200x = newMenuArray(EditMenu::Number, EditMenu::Count, this);
    mnu_300x = newMenuArray(ViewMenu::Number, ViewMenu::Count, this);
    mnu_400x = newMenuArray(HelpMenu::Number, HelpMenu::Count, this);
    mnu_600x = newMenuArray(ListPopup::Number, ListPopup::Count, this);
    for (int i : {ViewMenu::ToolBar, ViewMenu::StatusBar, ViewMenu::Icon, ViewMenu::SmallIcon,
                  ViewMenu::List, ViewMenu::Report})
        mnu_300x->SetCheckable(i, true);
    mnu_300x->Item(ViewMenu::ToolBar)->setChecked(true);
    mnu_300x->Item(ViewMenu::StatusBar)->setChecked(true);
    for (MenuArray* m : {mnu_100x, mnu_200x, mnu_300x, mnu_400x, mnu_600x})
        menuBar()->addMenu(m->Menu());
    setUpMenuKeys();
}

void frm_Main::createToolbar() {
    Toolbar1 = new Toolbar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->SetImageList(img_ToolIcon);
    Toolbar1->AddButton(QString(), tbrSeparator);
    Toolbar1->AddButton(ToolbarKey::New, tbrDefault, QStringLiteral("新規作成します"), 1);
    Toolbar1->AddButton(ToolbarKey::Open, tbrDefault, QStringLiteral("開きます"), 2);
    Toolbar1->AddButton(ToolbarKey::Save, tbrDefault, QStringLiteral("現在の状態を保存します"), 3);
    Toolbar1->AddButton(QString(), tbrSeparator);
    Toolbar1->AddButton(ToolbarKey::Insert, tbrDefault,
                        QStringLiteral("フォルダ・ファイルを登録します"), 4);
    Toolbar1->AddButton(ToolbarKey::Delete, tbrDefault,
                        QStringLiteral("選択されている登録データを削除します"), 5);
    Toolbar1->AddButton(QString(), tbrSeparator);
    Toolbar1->AddButton(ToolbarKey::ViewIcon, tbrButtonGroup, QStringLiteral("大きいアイコン"), 6);
    Toolbar1->AddButton(ToolbarKey::ViewSmallIcon, tbrButtonGroup,
                        QStringLiteral("小さいアイコン"), 7);
    Toolbar1->AddButton(ToolbarKey::ViewList, tbrButtonGroup, QStringLiteral("一覧"), 8);
    Toolbar1->AddButton(ToolbarKey::ViewReport, tbrButtonGroup, QStringLiteral("詳細"), 9);
    Toolbar1->AddButton(QString(), tbrSeparator);
    Toolbar1->Buttons(ToolbarButton::ViewReport).SetValue(1);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
}

void frm_Main::createList() {
    lvView = new ListView(this);
    lvView->setObjectName(QStringLiteral("lvView"));
    lvView->SetAccessibleName(QStringLiteral("登録データ"));
    lvView->SetIcons(img_Icon32);
    lvView->SetSmallIcons(img_Icon16);
    setCentralWidget(lvView);
}

void frm_Main::createStatusBar() {
    StatusBar1 = new StatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
}

void frm_Main::connectEvents() {
    connect(lvView, &ListView::DblClick, this, &frm_Main::lvView_DblClick);
    connect(lvView, &ListView::KeyDown, this, &frm_Main::lvView_KeyDown);
    connect(lvView, &ListView::MouseDown, this, &frm_Main::lvView_MouseDown);
    connect(lvView, &ListView::ColumnClick, this, &frm_Main::lvView_ColumnClick);
    connect(lvView, &ListView::ItemClick, this, &frm_Main::lvView_ItemClick);
    connect(lvView, &ListView::OLEDragDrop, this, &frm_Main::lvView_OLEDragDrop);
    connect(lvView, &ListView::MoveDrop, this, &frm_Main::MoveEntriesTo);
    connect(mnu_100x, &MenuArray::Click, this, &frm_Main::Menu_Action1000);
    connect(mnu_200x, &MenuArray::Click, this, &frm_Main::Menu_Action2000);
    connect(mnu_300x, &MenuArray::Click, this, &frm_Main::Menu_Action3000);
    connect(mnu_400x, &MenuArray::Click, this, &frm_Main::Menu_Action4000);
    connect(mnu_600x, &MenuArray::Click, this, &frm_Main::mnu_600x_Click);
    connect(Toolbar1, &Toolbar::ButtonClick, this, &frm_Main::Toolbar1_ButtonClick);
    connect(StatusBar1, &StatusBar::PanelClick, this, &frm_Main::StatusBar1_PanelClick);
    connect(Timer1, &QTimer::timeout, this, &frm_Main::Timer1_Timer);

    statusOwner = this;
    QPointer<frm_Main> self(this);
    SetStatusMessageSink([self](const QString& text) {
        if (self)
            self->StatusBar1->SetPanelText(1, text);
    });
}

frm_Main::~frm_Main() {
    // The application's signals (the focus moving as the window closes) would otherwise
    // still reach this window while its bases are being destroyed.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    if (statusOwner == this) {
        statusOwner = nullptr;
        SetStatusMessageSink({});
    }
}

void frm_Main::LoadResData() {
    setWindowTitle(LoadResString(AppTitleId));
    for (MenuArray* m : {mnu_100x, mnu_200x, mnu_300x, mnu_400x, mnu_600x}) {
        QMenu* top = m->Menu();
        if (const auto number = CInt(top->title()))
            top->setTitle(LoadResString(*number));
        for (int i = 1; i <= m->Count(); ++i) {
            QAction* item = m->Item(i);
            const auto number = CInt(item->text());
            if (!number)
                continue;
            const QString text = LoadResString(*number);
            if (text == QLatin1String("@")) {
                item->setVisible(false);
                // A hidden item carries no resource number a screen reader could read.
                item->setText(QString());
            } else {
                // A separator shows no caption: some styles would draw it beside the line.
                const bool separator = text == QLatin1String("-");
                item->setSeparator(separator);
                item->setText(separator ? QString() : text);
            }
        }
    }
    lvView->AddColumnHeader(QStringLiteral("タイトル"));
    lvView->AddColumnHeader(QStringLiteral("ファイルの種類"));
    lvView->AddColumnHeader(QStringLiteral("パス"));
    for (int c = 1; c <= 3; ++c) {
        lvView->SetColumnWidth(c, DefaultColumnWidths[c - 1]);
        lvView->SetColumnToolTip(c, QStringLiteral("クリックか Ctrl+%1 で並べ替え").arg(c));
    }
    // The popup menu is shown from the list only, never in the menu bar.
    mnu_600x->Menu()->menuAction()->setVisible(false);
    loadExtraCaptions();
}

void frm_Main::showView(int view) {
    lvView->SetView(view);
    markView();
}

void frm_Main::markView() {
    const int shown = lvView->View();
    for (int view = lvwIcon; view <= lvwReport; ++view)
        mnu_300x->Item(ViewMenuItem(view))->setChecked(view == shown);
    Toolbar1->Buttons(ViewButton(shown)).SetValue(1);
}

void frm_Main::showBar(qint16 item, QWidget* bar, bool shown) {
    mnu_300x->Item(item)->setChecked(shown);
    bar->setVisible(shown);
}

void frm_Main::Form_Load(const StartLoad* start) {
    LoadResData();
    Timer1->stop();
    Activated = false;

    // A stored value that the window cannot take reads as its key's default.
    int view = GetIniLong(QStringLiteral("ViewMode"));
    if (view < lvwIcon || view > lvwReport)
        view = CLng(IniDefault(QStringLiteral("ViewMode"))).value_or(3);

    if (GetIniBool(QStringLiteral("SaveWinLocate"))) {
        SetWindowTop(this, GetIniSingle(QStringLiteral("Top")));
        SetWindowLeft(this, GetIniSingle(QStringLiteral("Left")));
        SetWindowHeight(this, GetIniSingle(QStringLiteral("Height")));
        SetWindowWidth(this, GetIniSingle(QStringLiteral("Width")));
        // A stored placement is kept on the screen, at the size the window will have once
        // its minimum is applied: a frame off every screen, or one far larger than the
        // screen, would show no title bar to take it by (and cost memory by its size).
        if (WindowWidth(this) < MinWidth)
            SetWindowWidth(this, atLeast(MinWidth));
        if (WindowHeight(this) < MinHeight)
            SetWindowHeight(this, atLeast(MinHeight));
        KeepOnScreen(this);
        int state = GetIniInt(QStringLiteral("WindowState"));
        if (state < vbNormal || state > vbMaximized)
            state = CInt(IniDefault(QStringLiteral("WindowState"))).value_or(0);
        SetWindowState(this, state);
        showView(view);
        for (int c = 1; c <= 3; ++c) {
            const QString key = QStringLiteral("SubWidth%1").arg(c);
            // A width that would hide the column (0 from a settings file written before
            // any width was stored, or a negative one) gives the column its default.
            const qint16 width = GetIniInt(key);
            lvView->SetColumnWidth(c, TwipsToPixelsRounded(width) > 0 ? width
                                                                      : DefaultColumnWidths[c - 1]);
        }
        showBar(ViewMenu::ToolBar, Toolbar1, GetIniBool(QStringLiteral("ToolBar")));
        showBar(ViewMenu::StatusBar, StatusBar1, GetIniBool(QStringLiteral("StatusBar")));
    } else {
        const double left = (ScreenWidth(this) - WindowWidth(this)) / 2;
        const double top = (ScreenHeight(this) - WindowHeight(this)) / 2;
        SetWindowLeft(this, left);
        SetWindowTop(this, top);
        showView(view);
    }

    mnu_600x->Item(ListPopup::CopyPath)->setVisible(HiddenOption);
    mnu_600x->Item(ListPopup::CopyPathLine)->setVisible(HiddenOption);

    loadData(start);
    LastSortKey = -1;
    DataChanged = false;
    rememberLoads_ = true;
}

void frm_Main::Form_Activate() {
    if (Activated)
        return;
    markView();
    Activated = true;
}

void frm_Main::Form_Resize() {
    if (WindowState(this) == vbMinimized)
        return;
    bool corrected = false;
    if (WindowWidth(this) < MinWidth) {
        SetWindowWidth(this, atLeast(MinWidth));
        StatusMessage(QStringLiteral("イヤぁ～ん！もう止めてェ～！"));
        corrected = true;
    }
    if (WindowHeight(this) < MinHeight) {
        SetWindowHeight(this, atLeast(MinHeight));
        StatusMessage(QStringLiteral("それ以上はムリなのぉ～！"));
        corrected = true;
    }
    if (corrected) {
        // The window system reports the corrected size later, as a resize of its own;
        // that one must not wipe the text just shown.
        resizeCorrection_ = size();
    } else if (resizeCorrection_.isValid() && size() == resizeCorrection_) {
        resizeCorrection_ = QSize();
    } else {
        resizeCorrection_ = QSize();
        StatusMessage(QString());
    }
    // The list fills the room between the bars: the window's layout places it there, below
    // the toolbar when that is shown and above the status bar when that is shown.
    if (layout())
        layout()->activate();
}

void frm_Main::Menu_View_ToolBar() {
    showBar(ViewMenu::ToolBar, Toolbar1, !mnu_300x->Item(ViewMenu::ToolBar)->isChecked());
    Form_Resize();
}

void frm_Main::Menu_View_StatusBar() {
    showBar(ViewMenu::StatusBar, StatusBar1, !mnu_300x->Item(ViewMenu::StatusBar)->isChecked());
    Form_Resize();
}

void frm_Main::Form_Unload(bool& Cancel) {
    Timer1->stop();
    // A save that did not happen keeps the window open, and no setting is written.
    if (!maybeSave()) {
        Cancel = true;
        return;
    }
    if (!GetIniBool(QStringLiteral("SaveWinLocate")))
        return;

    const int state = WindowState(this);
    putIni(QStringLiteral("WindowState"), StrInt(state));
    if (state == vbNormal) {
        putIni(QStringLiteral("Top"), StrSng(float(WindowTop(this))));
        putIni(QStringLiteral("Left"), StrSng(float(WindowLeft(this))));
        putIni(QStringLiteral("Height"), StrSng(float(WindowHeight(this))));
        putIni(QStringLiteral("Width"), StrSng(float(WindowWidth(this))));
    }
    putIni(QStringLiteral("ToolBar"), StrBool(!Toolbar1->isHidden()));
    putIni(QStringLiteral("StatusBar"), StrBool(!StatusBar1->isHidden()));
    for (int c = 1; c <= 3; ++c) {
        // Rounded to the nearest 16-bit value, halves to even; a column never grows
        // beyond what the key can hold.
        const double width = std::nearbyint(lvView->ColumnWidth(c));
        putIni(QStringLiteral("SubWidth%1").arg(c), StrInt(qint64(qBound(0.0, width, 32767.0))));
    }
    putIni(QStringLiteral("ViewMode"), StrInt(lvView->View()));
}

void frm_Main::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frm_Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frm_Main::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

bool frm_Main::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) {
        Form_Activate();
        windowActivation(true);
    } else if (event->type() == QEvent::WindowDeactivate) {
        windowActivation(false);
    }
    return handled;
}
