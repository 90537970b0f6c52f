/*
 * Checks the about box and its hidden-option gesture, first on a box made by the test and then
 * through the main window's About command. A test sets the globals the box reads, loads and shows
 * it, and plays a string of timer ticks and double-clicks whose effect depends on which logo is
 * showing. Message boxes are answered from a queue filled beforehand, and the recorded calls show
 * which questions were asked and in what order. The outcome is read from the box's fields and,
 * once it has closed, from HiddenOption. The menu tests also check what the main window does after
 * the modal box returns.
 */
#include "about/frm_About.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/Window.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The question a double-click on the mark asks, and the remark that follows when the answer is No.
// The remark takes no entry of the answer queue in these tests, so a No costs one queued answer
// but records two messages.
const QString Ask = QStringLiteral("隠しオプションを解除しますか？");
const QString Refused = QStringLiteral("じゃぁイイです....");
// The message box's answers.
constexpr int Yes = 6;
constexpr int No = 7;

// The values the box shows and centres itself on.
void setAboutGlobals() {
    HiddenOption = false;
    AppTitle = QStringLiteral("タナボックス");
    AppVersion = QStringLiteral("Version 0.17");
    // Left, top, right, bottom: the centre is ((100 + 900) / 2, (200 + 800) / 2) = (500, 500),
    // away from the screen's origin so that a box left uncentred shows up.
    MainRect = {100, 200, 900, 800};
}

// Drives the box with real input: T a tick of its timer, L a double-click on the logo, M a
// double-click on the mark (which must be visible to be hit).
void drive(frm_About& box, const char* events) {
    // A failed ASSERT here returns from drive() only: the remaining letters are skipped, but the
    // calling test goes on.
    for (const char* e = events; *e; ++e) {
        switch (*e) {
        case 'T':
            // Calling the handler directly avoids waiting out the 2000 ms interval, and it flips
            // the logo even when the timer has been stopped.
            box.Timer1_Timer();
            break;
        case 'L':
            QTest::mouseDClick(box.picLogo, Qt::LeftButton);
            break;
        case 'M':
            ASSERT_TRUE(box.lbl_IOption->isVisible()) << "step " << (e - events);
            QTest::mouseDClick(box.lbl_IOption, Qt::LeftButton);
            break;
        }
    }
}

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override { setAboutGlobals(); }
    // HiddenOption is shared by the whole test process and stays on after an unlock, so it is
    // cleared here even when a test ends early.
    void TearDown() override { HiddenOption = false; }

    // Made before SetUp and destroyed after the test body, so it outlives the box, which is a
    // local of the test.
    ScriptedServices services;
};

TEST_F(AboutTest, LoadsCentredWithTitleVersionAndClosedLogo) {
    frm_About box;
    box.Form_Load();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("タナボックスのﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(box.lbl_AppTitle->text(), QStringLiteral("タナボックス"));
    EXPECT_EQ(box.lbl_Ver->text(), QStringLiteral("Version 0.17"));
    EXPECT_FALSE(box.lbl_Reserved->text().isEmpty());
    // Centred on the main window's rectangle, to the rounding of a pixel.
    const QPoint centre = box.pos() + QPoint(box.width() / 2, box.height() / 2);
    EXPECT_LE(std::abs(centre.x() - (MainRect.left + MainRect.right) / 2), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - (MainRect.top + MainRect.bottom) / 2), 1) << centre.y();
    // LogoPhase and the icon change together: true goes with LogoClosed, false with LogoOpen. One
    // tick, below, turns both over.
    EXPECT_TRUE(box.LogoPhase);
    EXPECT_EQ(box.LogoIcon(), frm_About::LogoClosed);
    EXPECT_EQ(box.picLogo->size(), QSize(32, 32));
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_EQ(box.Timer1->interval(), 2000);
    // Being the default button is what lets Return close the box, which the Enter case of
    // CloseTest relies on.
    EXPECT_TRUE(box.cmd_Ok->isDefault());
    for (int id : {frm_About::LogoOpen, frm_About::LogoClosed}) {
        const QIcon icon = frm_About::LoadResIcon(id);
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)})) << id;
    }
    box.Timer1_Timer();
    EXPECT_FALSE(box.LogoPhase);
    EXPECT_EQ(box.LogoIcon(), frm_About::LogoOpen);
}

// One gesture and everything expected after it. Cases name only what differs from the defaults,
// and designated initialisers must keep the order of declaration. The state is 0 while locked, 1
// once unlocked in this box and 2 when the option was already on at opening.
struct UnlockCase {
    // Becomes part of the test's name, so it must be unique within the suite and made of letters,
    // digits or underscores.
    const char* name;
    bool optionBefore = false;
    const char* events = "";
    std::vector<int> answers{};
    qint16 state = 0;
    const char* caption = "";
    const char* toolTip = "";
    bool markVisible = false;
    int icon = frm_About::LogoClosed;
    QStringList prompts{};
    bool optionAfter = false;
};

class UnlockTest : public AboutTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTest, EndsInItsStateAndClosesWithIt) {
    const UnlockCase& c = GetParam();
    // Must be set before the box is made and loaded: with the option already on, the box starts in
    // state 2 with the mark visible, without any event.
    HiddenOption = c.optionBefore;
    services.messageAnswers.assign(c.answers.begin(), c.answers.end());
    frm_About box;
    box.Form_Load();
    // A child widget reports isVisible() only when its window is shown too, so without this the
    // visibility checks on the mark would fail.
    box.show();
    drive(box, c.events);
    EXPECT_EQ(box.IOptionState, c.state);
    EXPECT_EQ(box.lbl_IOption->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(box.lbl_IOption->toolTip(), QString::fromUtf8(c.toolTip));
    EXPECT_EQ(box.lbl_IOption->isVisible(), c.markVisible);
    EXPECT_EQ(box.LogoIcon(), c.icon);
    EXPECT_EQ(box.LogoPhase, c.icon == frm_About::LogoClosed);
    QStringList prompts;
    for (const ServiceCall& m : services.messages())
        prompts << m.text;
    EXPECT_EQ(prompts, c.prompts);
    // An answer left over means a question the case expected was never asked.
    EXPECT_TRUE(services.messageAnswers.empty());
    QTest::mouseClick(box.cmd_Ok, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(box.Timer1->isActive());
    EXPECT_EQ(HiddenOption, c.optionAfter);
}

// The full gesture "TLTM" runs like this: the logo starts closed, T opens it, L on the open logo
// reveals the mark, T closes it again, and M on the closed logo asks the question. Either answer
// leaves the logo open, so a further M needs another T first, as in "TLTMTM". There the second
// answer, No, brings back the caption and tool tip, but the state stays 1 and the option is still
// on after closing. In the case names 10000 goes with LogoOpen and 10001 with LogoClosed.
INSTANTIATE_TEST_SUITE_P(
    Gesture, UnlockTest,
    ::testing::Values(UnlockCase{.name = "ClosedWithoutTheGesture", .caption = "？"},
                      UnlockCase{.name = "LogoOn10000RevealsTheMark",
                                 .events = "TL",
                                 .caption = "？",
                                 .toolTip = "んっ！？",
                                 .markVisible = true,
                                 .icon = frm_About::LogoOpen},
                      UnlockCase{.name = "LogoOn10001HidesTheMarkAgain", .events = "TLTL"},
                      UnlockCase{.name = "MarkIgnoredWhileTheLogoShows10000",
                                 .events = "TLM",
                                 .caption = "？",
                                 .toolTip = "んっ！？",
                                 .markVisible = true,
                                 .icon = frm_About::LogoOpen},
                      UnlockCase{.name = "TheGestureUnlocks",
                                 .events = "TLTM",
                                 .answers = {Yes},
                                 .state = 1,
                                 .markVisible = true,
                                 .icon = frm_About::LogoOpen,
                                 .prompts = {Ask},
                                 .optionAfter = true},
                      UnlockCase{.name = "NoKeepsItLocked",
                                 .events = "TLTM",
                                 .answers = {No},
                                 .caption = "？",
                                 .toolTip = "んっ！？",
                                 .markVisible = true,
                                 .icon = frm_About::LogoOpen,
                                 .prompts = {Ask, Refused}},
                      UnlockCase{.name = "YesThenNoStillUnlocks",
                                 .events = "TLTMTM",
                                 .answers = {Yes, No},
                                 .state = 1,
                                 .caption = "？",
                                 .toolTip = "んっ！？",
                                 .markVisible = true,
                                 .icon = frm_About::LogoOpen,
                                 .prompts = {Ask, Ask, Refused},
                                 .optionAfter = true},
                      UnlockCase{.name = "LogoIgnoredOnceUnlocked",
                                 .events = "TLTML",
                                 .answers = {Yes},
                                 .state = 1,
                                 .markVisible = true,
                                 .icon = frm_About::LogoOpen,
                                 .prompts = {Ask},
                                 .optionAfter = true},
                      UnlockCase{.name = "AlreadyOnLogoSaysSo",
                                 .optionBefore = true,
                                 .events = "L",
                                 .state = 2,
                                 .caption = "！",
                                 .toolTip = "オプションは解除されています。",
                                 .markVisible = true,
                                 .optionAfter = true},
                      UnlockCase{.name = "AlreadyOnMarkDoesNothing",
                                 .optionBefore = true,
                                 .events = "TM",
                                 .state = 2,
                                 .markVisible = true,
                                 .icon = frm_About::LogoOpen,
                                 .optionAfter = true},
                      UnlockCase{.name = "AlreadyOnClosedAtOnce",
                                 .optionBefore = true,
                                 .state = 2,
                                 .markVisible = true,
                                 .optionAfter = true}),
    [](const ::testing::TestParamInfo<UnlockCase>& info) { return std::string(info.param.name); });

TEST_F(AboutTest, NoStopsTheAnimationUntilTheLogoIsPressed) {
    services.messageAnswers = {No};
    frm_About box;
    box.Form_Load();
    box.show();
    drive(box, "TLTM");
    EXPECT_FALSE(box.Timer1->isActive());
    // The stopped logo shows 10000, where the mark ignores double-clicks.
    drive(box, "M");
    // Two are the question and the remark after No; a third would mean the last double-click had
    // been taken up.
    EXPECT_EQ(services.messages().size(), 2u);

    // Only the left button restarts the animation, and only on release: the right button's press
    // and release and the left press alone each leave the timer stopped.
    QTest::mousePress(box.picLogo, Qt::RightButton);
    QTest::mouseRelease(box.picLogo, Qt::RightButton);
    EXPECT_FALSE(box.Timer1->isActive());
    QTest::mousePress(box.picLogo, Qt::LeftButton);
    EXPECT_FALSE(box.Timer1->isActive());
    QTest::mouseRelease(box.picLogo, Qt::LeftButton);
    EXPECT_TRUE(box.Timer1->isActive());
}

TEST_F(AboutTest, YesLeavesTheTimerAsItWas) {
    services.messageAnswers = {Yes};
    frm_About box;
    box.Form_Load();
    box.show();
    drive(box, "TLT");
    // Establishes that the timer runs before the question, so that finding it active afterwards
    // means Yes did not stop it.
    ASSERT_TRUE(box.Timer1->isActive());
    drive(box, "M");
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_EQ(box.IOptionState, 1);
}

// A way to close the box other than clicking OK; it must leave the same result, including the
// unlocked option.
struct CloseCase {
    const char* name;
    std::function<void(frm_About&)> close;
};

class CloseTest : public AboutTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, UnloadsLikeOk) {
    services.messageAnswers = {Yes};
    frm_About box;
    box.Form_Load();
    box.show();
    drive(box, "TLTM");
    GetParam().close(box);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(box.Timer1->isActive());
    EXPECT_TRUE(HiddenOption);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseTest,
    ::testing::Values(CloseCase{.name = "Enter",
                                .close = [](frm_About& b) { QTest::keyClick(&b, Qt::Key_Return); }},
                      CloseCase{.name = "CloseBox", .close = [](frm_About& b) { b.close(); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The main window's About command, with the box driven while it is modal.
class AboutMenuTest : public WindowFixture {
protected:
    // Keeps the base SetUp from making the window, so that SetUp below can load and show it after
    // the globals are in place.
    AboutMenuTest() : WindowFixture({.load = false}) {}
    void SetUp() override {
        setAboutGlobals();
        WindowFixture::SetUp();
        load().show();
    }

    // Runs the About command; `inside` acts on the open box, which is then closed by "OK".
    void about(const std::function<void(frm_About&)>& inside) {
        bool seen = false;
        // Queued before the command because Menu_Help_About does not return until the box is
        // closed; the callback runs inside the modal box's own event loop. A failed ASSERT in
        // drive() still comes back here, so OK is clicked and the command can end.
        QTimer::singleShot(0, main.get(), [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<frm_About*>(w); box && box->isVisible()) {
                    seen = true;
                    inside(*box);
                    box->cmd_Ok->click();
                }
        });
        main->Menu_Help_About();
        // Fails when the callback ran without finding a visible about box, in which case none of
        // the checks in `inside` took place.
        EXPECT_TRUE(seen);
    }

    bool popupItemsShown() const {
        // These are actions, whose isVisible() gives their own flag, so the popup menu need not be
        // open.
        return main->mnu_600x->Item(ListPopup::CopyPath)->isVisible() &&
               main->mnu_600x->Item(ListPopup::CopyPathLine)->isVisible();
    }
};

TEST_F(AboutMenuTest, WithoutTheGestureNothingChanges) {
    main->StatusBar1->SetPanelText(1, QStringLiteral("前から"));
    about([](frm_About&) {});
    EXPECT_FALSE(HiddenOption);
    EXPECT_FALSE(popupItemsShown());
    EXPECT_FALSE(main->Timer1->isActive());
    EXPECT_EQ(status(), QStringLiteral("前から"));
}

TEST_F(AboutMenuTest, UnlockShowsCopyPathStartsTheChatterAndEmptiesThePanel) {
    svc.messageAnswers = {Yes};
    about([](frm_About& box) { drive(box, "TLTM"); });
    EXPECT_TRUE(HiddenOption);
    EXPECT_TRUE(popupItemsShown());
    EXPECT_EQ(main->mnu_600x->Item(ListPopup::CopyPath)->text(),
              QStringLiteral("パスをクリップボードにコピー"));
    EXPECT_TRUE(main->mnu_600x->Item(ListPopup::CopyPathLine)->isSeparator());
    EXPECT_TRUE(main->Timer1->isActive());
    EXPECT_EQ(main->Timer1->interval(), 60000);
    EXPECT_EQ(status(), QString());
    const platform::RECT r = platform::GetWindowRect(main.get());
    // The command has replaced the rectangle from setAboutGlobals() with the window's real one,
    // which the box centres itself on.
    EXPECT_EQ(MainRect.left, r.left);
    EXPECT_EQ(MainRect.bottom, r.bottom);
}

TEST_F(AboutMenuTest, AlreadyOnShowsTheStatusWhileOpenAndEmptiesItAfter) {
    // Set after SetUp, which turns the option off, and before the command, so the box opens
    // already unlocked.
    HiddenOption = true;
    QString whileOpen;
    about([&](frm_About& box) {
        // Read while the box is open, since the panel is empty again by the time the command
        // returns.
        whileOpen = status();
        EXPECT_EQ(box.IOptionState, 2);
    });
    EXPECT_EQ(whileOpen, QStringLiteral("ムフフ。。。情報ウィンドウ表示中"));
    EXPECT_EQ(status(), QString());
    EXPECT_TRUE(popupItemsShown());
    EXPECT_TRUE(main->Timer1->isActive());
}

} // namespace

// Under a dark desktop palette the black title and version stay readable: what is drawn
// behind them is light. Under a light one the box keeps the desktop's colours.
TEST_F(AboutTest, BlackLabelsStayReadableInADarkPalette) {
    const QPalette old = QApplication::palette();
    struct Case {
        QColor window;
        bool light;
    };
    for (const Case& c :
         {Case{QColor(0x20, 0x20, 0x20), false}, Case{QColor(0xEE, 0xEE, 0xEE), true}}) {
        QPalette desktop(c.window);
        // White text on the dark desktop means that a black label there can only come from the box
        // itself, not from the inherited palette.
        desktop.setColor(QPalette::WindowText, c.light ? Qt::black : Qt::white);
        QApplication::setPalette(desktop);
        frm_About box;
        box.Form_Load();
        box.show();
        // Lets the pending show and palette events be handled before the picture is taken.
        QApplication::processEvents();
        const QImage shot = box.grab().toImage();
        for (const QLabel* l : {box.lbl_AppTitle, box.lbl_Ver}) {
            EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::black));
            // A corner of the label, where no text is drawn.
            const QColor behind = shot.pixelColor(l->geometry().topLeft() + QPoint(1, 1));
            // For a grey, lightness equals the channel value: the light desktop's 0xEE is 238 and
            // passes as it is, while the dark one's 0x20 is 32, so something lighter must be drawn
            // behind the label.
            EXPECT_GT(behind.lightness(), 180)
                << l->text().toStdString() << " on " << behind.name().toStdString();
        }
        if (c.light) {
            EXPECT_EQ(box.palette().color(QPalette::Window), c.window);
        }
    }
    // The palette belongs to the application all tests share. The loop uses EXPECT rather than
    // ASSERT, so a failed check still reaches this line.
    QApplication::setPalette(old);
}
