#include "about/frm_About.h"
#include "mainwindow/frm_Main.h"
#include "platform/MenuArray.h"
#include "platform/StatusBar.h"
#include "platform/Window.h"
#include "startup/Globals.h"
#include "startup/Settings.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Ask = QStringLiteral("隠しオプションを解除しますか？");
const QString Refused = QStringLiteral("じゃぁイイです....");

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        HiddenOption = false;
        AppTitle = QStringLiteral("タナボックス");
        AppVersion = QStringLiteral("Version 0.17");
        MainRect = {100, 200, 900, 800};
    }
    void TearDown() override { HiddenOption = false; }

    // Drives the box with real input: T a tick of its timer, L a double-click on the
    // logo, M a double-click on the mark (which must be visible to be hit).
    static void drive(frm_About& box, const char* events) {
        for (const char* e = events; *e; ++e) {
            switch (*e) {
            case 'T':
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

    ScriptedServices services;
};

TEST_F(AboutTest, LoadsCentredWithTitleVersionAndClosedLogo) {
    frm_About box;
    box.Form_Load();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("タナボックスのﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(box.lbl_AppTitle->text(), QStringLiteral("タナボックス"));
    EXPECT_EQ(box.lbl_Ver->text(), QStringLiteral("Version 0.17"));
    EXPECT_FALSE(box.lbl_Reserved->text().isEmpty());
    // ((800 * 15 - 4635) / 2 + 1500, (600 * 15 - 1170) / 2 + 3000) twips.
    EXPECT_EQ(box.pos(), QPoint(346, 461));
    EXPECT_TRUE(box.LogoPhase);
    EXPECT_EQ(box.LogoIcon(), frm_About::LogoClosed);
    EXPECT_EQ(box.picLogo->size(), QSize(32, 32));
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_EQ(box.Timer1->interval(), 2000);
    EXPECT_TRUE(box.cmd_Ok->isDefault());
    for (int id : {frm_About::LogoOpen, frm_About::LogoClosed}) {
        const QIcon icon = frm_About::LoadResIcon(id);
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)})) << id;
    }
    box.Timer1_Timer();
    EXPECT_FALSE(box.LogoPhase);
    EXPECT_EQ(box.LogoIcon(), frm_About::LogoOpen);
}

struct UnlockCase {
    const char* name;
    bool optionBefore;
    const char* events;
    std::vector<int> answers;
    qint16 state;
    const char* caption;
    const char* toolTip;
    bool markVisible;
    int icon;
    QStringList prompts;
    bool optionAfter;
};

TEST_F(AboutTest, UnlockStateMachine) {
    const UnlockCase cases[] = {
        {"closed without the gesture", false, "", {}, 0, "？", "", false, 10001, {}, false},
        {"logo on 10000 reveals the mark",
         false,
         "TL",
         {},
         0,
         "？",
         "んっ！？",
         true,
         10000,
         {},
         false},
        {"logo on 10001 hides the mark again",
         false,
         "TLTL",
         {},
         0,
         "",
         "",
         false,
         10001,
         {},
         false},
        {"mark ignored while the logo shows 10000",
         false,
         "TLM",
         {},
         0,
         "？",
         "んっ！？",
         true,
         10000,
         {},
         false},
        {"the gesture unlocks", false, "TLTM", {6}, 1, "", "", true, 10000, {Ask}, true},
        {"No keeps it locked",
         false,
         "TLTM",
         {7},
         0,
         "？",
         "んっ！？",
         true,
         10000,
         {Ask, Refused},
         false},
        {"Yes then No still unlocks",
         false,
         "TLTMTM",
         {6, 7},
         1,
         "？",
         "んっ！？",
         true,
         10000,
         {Ask, Ask, Refused},
         true},
        {"logo ignored once unlocked", false, "TLTML", {6}, 1, "", "", true, 10000, {Ask}, true},
        {"already on: logo says so",
         true,
         "L",
         {},
         2,
         "！",
         "オプションは解除されています。",
         true,
         10001,
         {},
         true},
        {"already on: mark does nothing", true, "TM", {}, 2, "", "", true, 10000, {}, true},
        {"already on: closed at once", true, "", {}, 2, "", "", true, 10001, {}, true},
    };
    for (const UnlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        HiddenOption = c.optionBefore;
        services.clear();
        services.messageAnswers.assign(c.answers.begin(), c.answers.end());
        frm_About box;
        box.Form_Load();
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
        EXPECT_TRUE(services.messageAnswers.empty());
        QTest::mouseClick(box.cmd_Ok, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
        EXPECT_FALSE(box.Timer1->isActive());
        EXPECT_EQ(HiddenOption, c.optionAfter);
    }
}

TEST_F(AboutTest, NoStopsTheAnimationUntilTheLogoIsPressed) {
    services.messageAnswers = {7};
    frm_About box;
    box.Form_Load();
    box.show();
    drive(box, "TLTM");
    EXPECT_FALSE(box.Timer1->isActive());
    // The stopped logo shows 10000, where the mark ignores double-clicks.
    drive(box, "M");
    EXPECT_EQ(services.messages().size(), 2u);

    QTest::mousePress(box.picLogo, Qt::RightButton);
    QTest::mouseRelease(box.picLogo, Qt::RightButton);
    EXPECT_FALSE(box.Timer1->isActive());
    QTest::mousePress(box.picLogo, Qt::LeftButton);
    EXPECT_FALSE(box.Timer1->isActive());
    QTest::mouseRelease(box.picLogo, Qt::LeftButton);
    EXPECT_TRUE(box.Timer1->isActive());
}

TEST_F(AboutTest, YesLeavesTheTimerAsItWas) {
    services.messageAnswers = {6};
    frm_About box;
    box.Form_Load();
    box.show();
    drive(box, "TLT");
    ASSERT_TRUE(box.Timer1->isActive());
    drive(box, "M");
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_EQ(box.IOptionState, 1);
}

TEST_F(AboutTest, EnterAndTheCloseBoxUnloadLikeOk) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        HiddenOption = false;
        services.messageAnswers = {6};
        frm_About box;
        box.Form_Load();
        box.show();
        drive(box, "TLTM");
        if (way == 0)
            QTest::keyClick(&box, Qt::Key_Return);
        else
            box.close();
        EXPECT_FALSE(box.isVisible());
        EXPECT_FALSE(box.Timer1->isActive());
        EXPECT_TRUE(HiddenOption);
    }
}

// The main window's About command, with the box driven while it is modal.
class AboutMenuTest : public AboutTest {
protected:
    void SetUp() override {
        AboutTest::SetUp();
        IniPath = dir.file(QStringLiteral("Tanabx.ini"));
        DataPath.clear();
        MakeIniFile();
        main = std::make_unique<frm_Main>();
        main->Form_Load();
        main->show();
    }
    void TearDown() override {
        main.reset();
        AboutTest::TearDown();
    }

    // Runs the About command; `inside` acts on the open box, which is then closed by "OK".
    void about(const std::function<void(frm_About&)>& inside) {
        bool seen = false;
        QTimer::singleShot(0, main.get(), [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<frm_About*>(w); box && box->isVisible()) {
                    seen = true;
                    inside(*box);
                    box->cmd_Ok->click();
                }
        });
        main->Menu_Help_About();
        EXPECT_TRUE(seen);
    }

    bool popupItemsShown() const {
        return (*main->mnu_600x)(7)->isVisible() && (*main->mnu_600x)(8)->isVisible();
    }

    TempDir dir;
    std::unique_ptr<frm_Main> main;
};

TEST_F(AboutMenuTest, WithoutTheGestureNothingChanges) {
    main->StatusBar1->SetPanelText(1, QStringLiteral("前から"));
    about([](frm_About&) {});
    EXPECT_FALSE(HiddenOption);
    EXPECT_FALSE(popupItemsShown());
    EXPECT_FALSE(main->Timer1->isActive());
    EXPECT_EQ(main->StatusBar1->PanelText(1), QStringLiteral("前から"));
}

TEST_F(AboutMenuTest, UnlockShowsCopyPathStartsTheChatterAndEmptiesThePanel) {
    services.messageAnswers = {6};
    about([](frm_About& box) { drive(box, "TLTM"); });
    EXPECT_TRUE(HiddenOption);
    EXPECT_TRUE(popupItemsShown());
    EXPECT_EQ((*main->mnu_600x)(7)->text(), QStringLiteral("パスをクリップボードにコピー"));
    EXPECT_TRUE((*main->mnu_600x)(8)->isSeparator());
    EXPECT_TRUE(main->Timer1->isActive());
    EXPECT_EQ(main->Timer1->interval(), 60000);
    EXPECT_EQ(main->StatusBar1->PanelText(1), QString());
    const platform::RECT r = platform::GetWindowRect(main.get());
    EXPECT_EQ(MainRect.left, r.left);
    EXPECT_EQ(MainRect.bottom, r.bottom);
}

TEST_F(AboutMenuTest, AlreadyOnShowsTheStatusWhileOpenAndEmptiesItAfter) {
    HiddenOption = true;
    QString whileOpen;
    about([&](frm_About& box) {
        whileOpen = main->StatusBar1->PanelText(1);
        EXPECT_EQ(box.IOptionState, 2);
    });
    EXPECT_EQ(whileOpen, QStringLiteral("ムフフ。。。情報ウィンドウ表示中"));
    EXPECT_EQ(main->StatusBar1->PanelText(1), QString());
    EXPECT_TRUE(popupItemsShown());
    EXPECT_TRUE(main->Timer1->isActive());
}

} // namespace
