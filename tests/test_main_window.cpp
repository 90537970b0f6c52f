// The main window's controls and lifecycle: captions, load with and without the stored
// layout, the minimum size, the two bars and unloading.

#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/Toolbar.h"
#include "platform/runtime/Window.h"
#include "startup/Globals.h"
#include "startup/Settings.h"
#include "startup/VBM_Profile.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Drives real main windows through loading, resizing, activation and unloading, and compares their
// controls with the ini file and the recorded service calls. Settings are read while the window
// loads, so a test first writes ini values, then calls load(), and calls the form's handlers
// itself where it needs a definite moment. Sizes and positions are in twips, 15 to a pixel here,
// so a value that is not a multiple of 15 comes back rounded to a whole pixel. Unloading can ask
// about unsaved data first, and the layout is written back when the ini file says to remember it.
class MainWindowTest : public WindowFixture {
protected:
    // The fixture is told not to load a window by itself, which leaves each test time to prepare
    // the ini file.
    MainWindowTest() : WindowFixture({.load = false}) {}

    void put(const QString& key, const QString& value) {
        PutIniValue(IniPath, IniSection, key, value);
    }
    QString ini(const QString& key) { return GetIniValue(IniPath, IniSection, key); }
};

TEST_F(MainWindowTest, ControlsAsDesigned) {
    // Built directly, without load(), to see the state before captions, columns and stored
    // settings are applied.
    frm_Main w;
    EXPECT_DOUBLE_EQ(WindowWidth(&w), 5355);
    EXPECT_DOUBLE_EQ(WindowHeight(&w), 3210);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.Timer1->interval(), 60000);
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.img_Icon32->ImageSize(), QSize(32, 32));
    EXPECT_EQ(w.img_Icon16->ImageSize(), QSize(16, 16));
    EXPECT_EQ(w.img_Icon32->Count(), 5);
    EXPECT_EQ(w.img_Icon16->Count(), 5);
    EXPECT_EQ(w.img_Icon16->IndexOfKey(QStringLiteral("TBX")), 5);
    ASSERT_EQ(w.img_ToolIcon->Count(), 9);
    for (int i = 1; i <= 9; ++i)
        EXPECT_FALSE(w.img_ToolIcon->Pixmap(i).isNull()) << i;

    ASSERT_EQ(w.Toolbar1->ButtonCount(), 13);
    // An empty key marks a separator. The four of them at positions 1, 5, 8 and 13 leave nine real
    // buttons, matching the nine tool icons. Button positions start at 1, hence p - 1 below.
    const char* keys[] = {"",         "New",        "Open", "Save",     "",
                          "Insert",   "Delete",     "",     "ViewIcon", "ViewSmallIcon",
                          "ViewList", "ViewReport", ""};
    for (int p = 1; p <= 13; ++p) {
        const ToolButton& b = w.Toolbar1->Buttons(p);
        EXPECT_EQ(b.Key(), QString::fromLatin1(keys[p - 1])) << p;
        EXPECT_EQ(b.Style() == tbrSeparator, QString::fromLatin1(keys[p - 1]).isEmpty()) << p;
        if (b.Style() != tbrSeparator) {
            EXPECT_FALSE(b.Action()->icon().isNull()) << p;
        }
    }
    EXPECT_EQ(w.Toolbar1->Buttons(ToolbarButton::ViewReport).Value(), 1);
    EXPECT_EQ(w.Toolbar1->Buttons(ToolbarButton::Insert).ToolTipText(),
              QStringLiteral("フォルダ・ファイルを登録します"));

    EXPECT_EQ(w.mnu_100x->Count(), 7);
    EXPECT_EQ(w.mnu_200x->Count(), 7);
    EXPECT_EQ(w.mnu_300x->Count(), 15);
    EXPECT_EQ(w.mnu_400x->Count(), 3);
    EXPECT_EQ(w.mnu_600x->Count(), 10);
    // Until loading replaces it, a menu item's text is the number of its string resource.
    EXPECT_EQ(w.mnu_100x->Item(FileMenu::New)->text(), QStringLiteral("1001"));
    EXPECT_TRUE(w.mnu_300x->Item(ViewMenu::ToolBar)->isChecked());
    EXPECT_TRUE(w.mnu_300x->Item(ViewMenu::StatusBar)->isChecked());
    // The columns are created during loading, so none exist yet.
    EXPECT_EQ(w.lvView->ColumnHeadersCount(), 0);
}

TEST_F(MainWindowTest, LoadResDataSetsCaptionsFromTheStringTable) {
    frm_Main& w = load();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("タナボックス"));
    // Hidden top-level menus are left out, so the popup menu, whose title is checked separately
    // below, must not appear in the bar.
    QStringList shown;
    for (QAction* a : w.menuBar()->actions())
        if (a->isVisible())
            shown << a->text();
    EXPECT_EQ(shown, (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "ヘルプ(&H)"}));
    EXPECT_EQ(w.mnu_600x->Menu()->title(), QStringLiteral("ポプメニュー"));

    EXPECT_EQ(w.mnu_100x->Item(FileMenu::SaveAs)->text(), QStringLiteral("名前を付けて保存(&R)"));
    EXPECT_TRUE(w.mnu_100x->Item(3)->isSeparator());
    // A hidden item shows no caption, not even its resource number to a screen reader.
    EXPECT_FALSE(w.mnu_200x->Item(6)->isVisible());
    EXPECT_EQ(w.mnu_200x->Item(6)->text(), QString());
    EXPECT_EQ(w.mnu_300x->Item(ViewMenu::Refresh)->text(), QStringLiteral("最新の状態に更新(&R)"));
    for (int i = 11; i <= 14; ++i)
        EXPECT_FALSE(w.mnu_300x->Item(i)->isVisible()) << i;
    EXPECT_EQ(w.mnu_400x->Item(HelpMenu::About)->text(), QStringLiteral("バージョン情報"));

    ASSERT_EQ(w.lvView->ColumnHeadersCount(), 3);
    for (int c = 1; c <= 3; ++c)
        EXPECT_GT(w.lvView->ColumnWidth(c), 0) << c;
}

TEST_F(MainWindowTest, FirstStartOpensCentredThenTakesTheMinimumSize) {
    frm_Main& w = load();
    // Centring uses the designed 5355 by 3210, because loading does not yet enforce the minimum
    // size. The tolerance of 15 twips allows for rounding to one pixel.
    const double left = (ScreenWidth(&w) - 5355) / 2;
    const double top = (ScreenHeight(&w) - 3210) / 2;
    EXPECT_NEAR(WindowLeft(&w), left, 15);
    EXPECT_NEAR(WindowTop(&w), top, 15);
    EXPECT_DOUBLE_EQ(WindowWidth(&w), 5355);

    const double l = WindowLeft(&w), t = WindowTop(&w);
    // The minimum of 6400 by 4800 is applied here. 6400 twips are 426.67 pixels, rounded up to
    // 427, which is 6405; that is why the width is checked as a range. 4800 is exactly 320 pixels.
    // The window grows to the right and down, so its left and top stay put.
    w.Form_Resize();
    EXPECT_GE(WindowWidth(&w), 6400);
    EXPECT_LT(WindowWidth(&w), 6400 + 15);
    EXPECT_DOUBLE_EQ(WindowHeight(&w), 4800);
    EXPECT_DOUBLE_EQ(WindowLeft(&w), l);
    EXPECT_DOUBLE_EQ(WindowTop(&w), t);

    EXPECT_EQ(w.lvView->View(), lvwReport);
    EXPECT_EQ(w.Toolbar1->Buttons(ToolbarButton::ViewReport).Value(), 1);
    EXPECT_TRUE(w.mnu_300x->Item(ViewMenu::Report)->isChecked());
    EXPECT_FALSE(w.Toolbar1->isHidden());
    EXPECT_FALSE(w.StatusBar1->isHidden());
    EXPECT_EQ(w.StatusBar1->PanelText(1), QString());
    EXPECT_FALSE(w.mnu_600x->Item(ListPopup::CopyPath)->isVisible());
    EXPECT_FALSE(w.mnu_600x->Item(ListPopup::CopyPathLine)->isVisible());
    EXPECT_FALSE(w.Activated);
    EXPECT_EQ(w.LastSortKey, -1);
    EXPECT_FALSE(w.DataChanged);

    // Shown, the window keeps the minimum and lays the list out between the bars.
    w.show();
    // The layout is settled by events, so they have to run before the geometry is read.
    QCoreApplication::processEvents();
    EXPECT_GE(WindowWidth(&w), 6400);
    // QRect::bottom() is the last row inside the rectangle, so a neighbour that touches it starts
    // one pixel further down.
    EXPECT_EQ(w.lvView->geometry().top(), w.Toolbar1->geometry().bottom() + 1);
    EXPECT_EQ(w.lvView->geometry().bottom() + 1, w.StatusBar1->geometry().top());
}

TEST_F(MainWindowTest, StoredLayoutIsRestoredWhenRemembered) {
    // This switch makes the window use the stored placement and view; the keys below it are
    // prepared while no window has read them yet.
    put(QStringLiteral("SaveWinLocate"), QStringLiteral("1"));
    put(QStringLiteral("Top"), QStringLiteral("1500"));
    put(QStringLiteral("Left"), QStringLiteral("3000"));
    put(QStringLiteral("ViewMode"), QStringLiteral("1"));
    put(QStringLiteral("SubWidth1"), QStringLiteral("0"));
    put(QStringLiteral("SubWidth2"), QStringLiteral("900"));
    put(QStringLiteral("SubWidth3"), QStringLiteral("2400"));
    put(QStringLiteral("ToolBar"), QStringLiteral("False"));
    frm_Main& w = load();
    EXPECT_DOUBLE_EQ(WindowLeft(&w), 3000);
    EXPECT_DOUBLE_EQ(WindowTop(&w), 1500);
    w.Form_Resize();
    // "Height" and "Width" are still 0: the minimum size applies.
    EXPECT_GE(WindowWidth(&w), 6400);
    EXPECT_DOUBLE_EQ(WindowHeight(&w), 4800);
    EXPECT_EQ(w.lvView->View(), lvwSmallIcon);
    EXPECT_EQ(w.Toolbar1->Buttons(ToolbarButton::ViewSmallIcon).Value(), 1);
    // The view buttons exclude each other: restoring the small icon view also has to release the
    // report button, which is pressed by default.
    EXPECT_EQ(w.Toolbar1->Buttons(ToolbarButton::ViewReport).Value(), 0);
    EXPECT_TRUE(w.mnu_300x->Item(ViewMenu::SmallIcon)->isChecked());
    // A stored 0 would hide the title column: it gets its default width.
    EXPECT_DOUBLE_EQ(w.lvView->ColumnWidth(1), 1800);
    EXPECT_DOUBLE_EQ(w.lvView->ColumnWidth(2), 900);
    EXPECT_DOUBLE_EQ(w.lvView->ColumnWidth(3), 2400);
    EXPECT_TRUE(w.Toolbar1->isHidden());
    EXPECT_FALSE(w.mnu_300x->Item(ViewMenu::ToolBar)->isChecked());
    EXPECT_FALSE(w.StatusBar1->isHidden());
    EXPECT_TRUE(w.mnu_300x->Item(ViewMenu::StatusBar)->isChecked());
}

// One damaged setting: name becomes the suffix of the test's name, which gtest limits to letters,
// digits and underscores, and key and value go into the ini file.
struct BadValue {
    const char* name;
    const char* key;
    const char* value;
};

class BadValueTest : public MainWindowTest, public ::testing::WithParamInterface<BadValue> {};

// Every case checks the same defaults, whichever key is damaged, so one bad value must not disturb
// the others. The valid width shows that the rest of the stored layout is still applied: 7000
// twips are 466.67 pixels, rounded up to 467, which is 7005.
TEST_P(BadValueTest, ValueTheWindowCannotTakeReadsAsItsDefault) {
    const BadValue& c = GetParam();
    put(QStringLiteral("SaveWinLocate"), QStringLiteral("1"));
    put(QStringLiteral("Width"), QStringLiteral("7000"));
    put(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
    frm_Main& w = load();
    EXPECT_EQ(w.lvView->View(), lvwReport);
    EXPECT_EQ(WindowState(&w), 0);
    EXPECT_DOUBLE_EQ(w.lvView->ColumnWidth(1), 1800);
    EXPECT_DOUBLE_EQ(WindowWidth(&w), 7005);
}

// The values cover numbers outside the range, negative numbers and text that is no number. A
// column width of 7 is positive, yet it is less than half a pixel of 15 twips and would round to a
// column nobody can see.
INSTANTIATE_TEST_SUITE_P(
    Keys, BadValueTest,
    ::testing::Values(BadValue{.name = "ViewModeTooHigh", .key = "ViewMode", .value = "7"},
                      BadValue{.name = "ViewModeNegative", .key = "ViewMode", .value = "-1"},
                      BadValue{.name = "ViewModeLetters", .key = "ViewMode", .value = "abc"},
                      BadValue{.name = "WindowStateTooHigh", .key = "WindowState", .value = "5"},
                      BadValue{.name = "SubWidthNegative", .key = "SubWidth1", .value = "-20"},
                      BadValue{.name = "SubWidthTiny", .key = "SubWidth1", .value = "7"},
                      BadValue{.name = "TopLetters", .key = "Top", .value = "x"}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

// The four numbers stay strings so that they reach the ini file exactly as written, exponents
// included.
struct Placement {
    const char* name;
    const char *top, *left, *width, *height;
};

class PlacementTest : public MainWindowTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, RestoredPlacementIsKeptOnTheScreen) {
    const Placement& c = GetParam();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    put(QStringLiteral("SaveWinLocate"), QStringLiteral("1"));
    put(QStringLiteral("Top"), QString::fromLatin1(c.top));
    put(QStringLiteral("Left"), QString::fromLatin1(c.left));
    put(QStringLiteral("Width"), QString::fromLatin1(c.width));
    put(QStringLiteral("Height"), QString::fromLatin1(c.height));
    frm_Main& w = load();
    // The normal rectangle is the one the window has when it is neither maximized nor minimized,
    // which is what the stored numbers describe.
    const QRect frame = NormalWindowRect(&w);
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // A screen narrower than the minimum width cannot hold it, so there the screen's own width is
    // the limit.
    EXPECT_GE(WindowWidth(&w), qMin(6400.0, PixelsToTwips(screen.width())));
}

// Values such as 3e38 fit a single-precision number but are far beyond an int once converted to
// pixels, so they have to be limited before that conversion. 500000 twips are 33333 pixels, more
// than the screen. In the last case a frame of 600 by 400 pixels sits 6000 above the screen and
// 10000 to the right.
INSTANTIATE_TEST_SUITE_P(
    Stored, PlacementTest,
    ::testing::Values(
        Placement{
            .name = "HugeSingles", .top = "3e38", .left = "-3e38", .width = "3e38", .height = "0"},
        Placement{.name = "LargerThanTheScreen",
                  .top = "0",
                  .left = "0",
                  .width = "500000",
                  .height = "500000"},
        Placement{
            .name = "FarOff", .top = "1e30", .left = "1e30", .width = "1e30", .height = "1e30"},
        Placement{.name = "AboveAndRight",
                  .top = "-90000",
                  .left = "150000",
                  .width = "9000",
                  .height = "6000"}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST(FitOnScreen, OnlyAFrameWhoseTitleBarIsOutOfReachIsMoved) {
    // Two screens side by side, the second one 32 pixels shorter. Together they span 2304 by 800,
    // the size to which the oversized frame is cut.
    const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
    struct Case {
        QRect in, out;
    };
    // The cases bracket the limits: 40 pixels of title bar width on a screen are enough and 30 are
    // not; 10 pixels of its height are enough and 5 are not. A frame that has to move goes just
    // far enough to lie wholly on a screen. From 5000,5000 the nearest is the second one, so x
    // becomes 2304 - 400 = 1904 and y becomes 768 - 300 = 468.
    const Case cases[] = {
        {QRect(100, 200, 600, 400), QRect(100, 200, 600, 400)},    // already on a screen
        {QRect(-100, 200, 600, 400), QRect(-100, 200, 600, 400)},  // five-sixths on it
        {QRect(-560, 200, 600, 400), QRect(-560, 200, 600, 400)},  // 40 px of title bar
        {QRect(-570, 200, 600, 400), QRect(0, 200, 600, 400)},     // 30 px: out of reach
        {QRect(100, -10, 600, 400), QRect(100, -10, 600, 400)},    // half the bar below the top
        {QRect(-1, -20, 427, 320), QRect(0, 0, 427, 320)},         // title bar above the top
        {QRect(100, 795, 600, 400), QRect(100, 400, 600, 400)},    // a quarter of the bar
        {QRect(0, 0, 33333, 33333), QRect(0, 0, 2304, 800)},       // larger than all screens
        {QRect(1200, 100, 400, 300), QRect(1200, 100, 400, 300)},  // across both, in reach
        {QRect(1250, 780, 400, 300), QRect(880, 500, 400, 300)},   // 30 px of bar: too little
        {QRect(5000, 5000, 400, 300), QRect(1904, 468, 400, 300)}, // far off: the nearest
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitOnScreen(c.in, screens), c.out) << c.in.x() << "," << c.in.y();
    // Without any screen there is nothing to fit to, and the frame comes back unchanged.
    EXPECT_EQ(FitOnScreen(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
}

TEST_F(MainWindowTest, MinimumSizeStatusTextsWithTheHiddenOption) {
    frm_Main& w = load();
    HiddenOption = true;
    struct Case {
        double width, height;
        const char* text;
    };
    // Too narrow gives one text and too low the other; when both are too small, as with 5000 by
    // 4000, the text for the height wins. An acceptable size clears the panel.
    const Case cases[] = {{6000, 6000, "イヤぁ～ん！もう止めてェ～！"},
                          {7000, 4000, "それ以上はムリなのぉ～！"},
                          {5000, 4000, "それ以上はムリなのぉ～！"},
                          {7000, 6000, ""}};
    for (const Case& c : cases) {
        // A known old text shows that the resize replaced it, including the case that expects an
        // empty panel.
        w.StatusBar1->SetPanelText(1, QStringLiteral("old"));
        SetWindowWidth(&w, c.width);
        SetWindowHeight(&w, c.height);
        w.Form_Resize();
        EXPECT_EQ(w.StatusBar1->PanelText(1), QString::fromUtf8(c.text))
            << c.width << "x" << c.height;
        EXPECT_GE(WindowWidth(&w), 6400);
        EXPECT_GE(WindowHeight(&w), 4800);
    }
    // The window's own report of a corrected size does not wipe the text.
    SetWindowWidth(&w, 6000);
    // The first call corrects the width and sets the text. The second finds an acceptable size,
    // which in the table above clears the panel, but here it follows from the correction itself
    // and the text has to stay.
    w.Form_Resize();
    w.Form_Resize();
    EXPECT_EQ(w.StatusBar1->PanelText(1), QStringLiteral("イヤぁ～ん！もう止めてェ～！"));

    HiddenOption = false;
    w.StatusBar1->SetPanelText(1, QStringLiteral("old"));
    SetWindowWidth(&w, 6000);
    w.Form_Resize();
    // With the option off the size is still the form's business, but the panel is not touched at
    // all.
    EXPECT_EQ(w.StatusBar1->PanelText(1), QStringLiteral("old"));
}

TEST_F(MainWindowTest, BarsSwitchOnAndOffWithTheirCheckMarks) {
    frm_Main& w = load();
    w.show();
    QCoreApplication::processEvents();
    w.Menu_View_ToolBar();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Toolbar1->isHidden());
    EXPECT_FALSE(w.mnu_300x->Item(ViewMenu::ToolBar)->isChecked());
    // The list takes over the toolbar's space and starts at the top of the central widget,
    // directly under the menu bar.
    EXPECT_EQ(w.lvView->geometry().top(), w.centralWidget()->geometry().top());
    EXPECT_EQ(w.lvView->geometry().top(), w.menuBar()->geometry().bottom() + 1);

    w.Menu_View_StatusBar();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.StatusBar1->isHidden());
    EXPECT_FALSE(w.mnu_300x->Item(ViewMenu::StatusBar)->isChecked());
    // With the status bar gone, the list reaches down to the last row of the window.
    EXPECT_EQ(w.lvView->geometry().bottom() + 1, w.height());

    w.Menu_View_ToolBar();
    EXPECT_FALSE(w.Toolbar1->isHidden());
    EXPECT_TRUE(w.mnu_300x->Item(ViewMenu::ToolBar)->isChecked());
}

TEST_F(MainWindowTest, FirstActivationShowsTheViewOnce) {
    frm_Main& w = load();
    // Loading has already marked the report view, so the marks are removed by hand; otherwise the
    // test could not tell whether the activation sets them.
    w.mnu_300x->Item(ViewMenu::Report)->setChecked(false);
    w.Toolbar1->Buttons(ToolbarButton::ViewReport).SetValue(0);
    w.Form_Activate();
    EXPECT_TRUE(w.Activated);
    EXPECT_TRUE(w.mnu_300x->Item(ViewMenu::Report)->isChecked());
    EXPECT_EQ(w.Toolbar1->Buttons(ToolbarButton::ViewReport).Value(), 1);
    w.mnu_300x->Item(ViewMenu::Report)->setChecked(false);
    // Activated is now true, so this second call must leave the removed mark alone. Switching back
    // to the window later therefore does not reset the view marks.
    w.Form_Activate();
    EXPECT_FALSE(w.mnu_300x->Item(ViewMenu::Report)->isChecked());
}

TEST_F(MainWindowTest, StatusMessagesReachTheFirstPanel) {
    frm_Main& w = load();
    // While the hidden option is off the text is dropped, not kept for later: the panel stays
    // empty.
    StatusMessage(QStringLiteral("見えない"));
    EXPECT_EQ(w.StatusBar1->PanelText(1), QString());
    HiddenOption = true;
    StatusMessage(QStringLiteral("保存されました。"));
    EXPECT_EQ(w.StatusBar1->PanelText(1), QStringLiteral("保存されました。"));
    EXPECT_EQ(w.StatusBar1->PanelText(3), QStringLiteral("NUM"));
    EXPECT_EQ(w.StatusBar1->PanelText(4), QStringLiteral("CAPS"));
    EXPECT_TRUE(w.StatusBar1->PanelText(2).contains(QLatin1Char(':')));
}

// Unloading: the save question and the settings.
class UnloadTest : public MainWindowTest {
protected:
    // The list holds メモ and has unsaved changes.
    void addEntry(frm_Main& w) {
        const QString file = tmp.write(QStringLiteral("memo.txt"), "memo");
        WindowAccess(w).AddEntry(QStringLiteral("メモ"), 2, file);
        // Adding through the test access is followed by a change and its reversal, which leaves
        // the list as it was but marked as changed, so that unloading asks its question.
        changeAndChangeBack();
    }
};

TEST_F(UnloadTest, AnsweringNoClosesWithoutSaving) {
    frm_Main& w = load();
    addEntry(w);
    // A file is already open, so the missing file at the end is due to the answer and not to a
    // missing name.
    DataPath = tmp.file(QStringLiteral("list.tbx"));
    w.Timer1->start();
    svc.messageAnswers = {IDNO};
    // Form_Unload reports through this argument: false lets the window close, true would keep it
    // open.
    bool cancel = false;
    w.Form_Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(w.Timer1->isActive());
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text,
              QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？"));
    // The second button, No, is the default, so pressing Enter at the question discards the
    // changes.
    EXPECT_EQ(svc.messages()[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_FALSE(QFile::exists(DataPath));
}

TEST_F(UnloadTest, AnsweringYesSavesToTheOpenFile) {
    frm_Main& w = load();
    addEntry(w);
    DataPath = tmp.file(QStringLiteral("list.tbx"));
    svc.messageAnswers = {IDYES};
    bool cancel = false;
    w.Form_Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(w.DataChanged);
    // The entry is stored with its title メモ in Shift_JIS, two bytes per character, followed by
    // kind 2.
    EXPECT_TRUE(tmp.read(QStringLiteral("list.tbx")).startsWith("\x83\x81\x83\x82,2,"));
    // DataPath names the file, so saving does not ask for one.
    EXPECT_TRUE(svc.callsOf(QStringLiteral("GetSaveFileName")).empty());
}

TEST_F(UnloadTest, CancelledSaveKeepsTheWindowOpenAndWritesNothing) {
    // Remembering is switched on so that an unload that went ahead would write the layout;
    // otherwise the unchanged ini file at the end would prove nothing.
    put(QStringLiteral("SaveWinLocate"), QStringLiteral("1"));
    frm_Main& w = load();
    addEntry(w);
    const QByteArray before = tmp.read(QStringLiteral("Tanabx.ini"));
    svc.messageAnswers = {IDYES};
    // No DataPath is set here, so Yes leads to the file dialog, and the empty answer stands for
    // cancelling it.
    svc.fileAnswers = {QString()};
    w.show();
    QCoreApplication::processEvents();
    // Goes through the real close event instead of calling the handler, to show that the cancelled
    // save makes close() itself return false.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.DataChanged);
    EXPECT_EQ(svc.callsOf(QStringLiteral("GetSaveFileName")).size(), 1u);
    EXPECT_EQ(tmp.read(QStringLiteral("Tanabx.ini")), before);
}

TEST_F(UnloadTest, NothingIsWrittenWhenTheLayoutIsNotRemembered) {
    frm_Main& w = load();
    // Gives the window a view that differs from the default, so there is a change that could have
    // been written.
    w.Menu_View_lvView(ViewMenu::Icon);
    const QByteArray before = tmp.read(QStringLiteral("Tanabx.ini"));
    bool cancel = false;
    w.Form_Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(tmp.read(QStringLiteral("Tanabx.ini")), before);
}

TEST_F(UnloadTest, RememberedLayoutIsWrittenAndReadBack) {
    put(QStringLiteral("SaveWinLocate"), QStringLiteral("1"));
    {
        frm_Main& w = load();
        // Gets the correction to the minimum size over with before the test chooses its own
        // placement.
        w.Form_Resize();
        // These numbers are all multiples of 15, for example 9000 twips for 600 pixels, so they
        // survive the way through whole pixels and can be compared exactly.
        SetWindowLeft(&w, 1200);
        SetWindowTop(&w, 900);
        SetWindowWidth(&w, 9000);
        SetWindowHeight(&w, 6000);
        w.lvView->SetColumnWidth(1, 1725);
        w.Menu_View_lvView(ViewMenu::List);
        w.Menu_View_StatusBar();
        bool cancel = false;
        w.Form_Unload(cancel);
        EXPECT_FALSE(cancel);
    }
    EXPECT_EQ(ini(QStringLiteral("WindowState")), QStringLiteral("0"));
    EXPECT_EQ(ini(QStringLiteral("Left")), QStringLiteral("1200"));
    EXPECT_EQ(ini(QStringLiteral("Top")), QStringLiteral("900"));
    EXPECT_EQ(ini(QStringLiteral("Width")), QStringLiteral("9000"));
    EXPECT_EQ(ini(QStringLiteral("Height")), QStringLiteral("6000"));
    EXPECT_EQ(ini(QStringLiteral("ToolBar")), QStringLiteral("True"));
    EXPECT_EQ(ini(QStringLiteral("StatusBar")), QStringLiteral("False"));
    EXPECT_EQ(ini(QStringLiteral("SubWidth1")), QStringLiteral("1725"));
    // The view is stored as a number: 2 for the list, as 1 is for small icons and 3 for the
    // report.
    EXPECT_EQ(ini(QStringLiteral("ViewMode")), QStringLiteral("2"));

    // A second load reads what the first window wrote, so writer and reader are checked against
    // each other and not just against the texts above.
    frm_Main& again = load();
    EXPECT_DOUBLE_EQ(WindowLeft(&again), 1200);
    EXPECT_DOUBLE_EQ(WindowWidth(&again), 9000);
    EXPECT_EQ(again.lvView->View(), lvwList);
    EXPECT_TRUE(again.StatusBar1->isHidden());
    EXPECT_DOUBLE_EQ(again.lvView->ColumnWidth(1), 1725);
}

TEST_F(UnloadTest, MaximizedWindowKeepsItsStoredPlacement) {
    put(QStringLiteral("SaveWinLocate"), QStringLiteral("1"));
    put(QStringLiteral("Top"), QStringLiteral("450"));
    put(QStringLiteral("Left"), QStringLiteral("600"));
    put(QStringLiteral("Height"), QStringLiteral("5000"));
    put(QStringLiteral("Width"), QStringLiteral("7500"));
    frm_Main& w = load();
    // State 2 is maximized. The size of a maximized window must not replace the stored one, or
    // restoring it later would give a window as large as the screen. The height shows this well:
    // 5000 is no multiple of 15, so a value taken from the window could not read exactly 5000.
    SetWindowState(&w, 2);
    bool cancel = false;
    w.Form_Unload(cancel);
    EXPECT_EQ(ini(QStringLiteral("WindowState")), QStringLiteral("2"));
    EXPECT_EQ(ini(QStringLiteral("Top")), QStringLiteral("450"));
    EXPECT_EQ(ini(QStringLiteral("Left")), QStringLiteral("600"));
    EXPECT_EQ(ini(QStringLiteral("Height")), QStringLiteral("5000"));
    EXPECT_EQ(ini(QStringLiteral("Width")), QStringLiteral("7500"));
    // The view is written even though the placement is left alone.
    EXPECT_EQ(ini(QStringLiteral("ViewMode")), QStringLiteral("3"));

    // The next start restores the placement, then maximizes.
    frm_Main& again = load();
    EXPECT_EQ(WindowState(&again), 2);
}

} // namespace
