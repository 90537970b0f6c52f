/*
 * Checks how the window's timer picks a remark for the status bar. Two random draws become the
 * numbers a and b, the remainder of a divided by b is the index, and the index selects one of ten
 * remarks or the sleeping text. The tests take the arithmetic and the texts first, then whole
 * timer ticks with scripted draws, and last the clicks on the status bar's panels.
 */
#include "mainwindow/frm_Main.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Chatter, RemarkFollowsTheRemainderOfTheTwoDraws) {
    const struct {
        qint16 a, b, k;
    } cases[] = {{1, 1, 0},    {100, 1, 0},  {37, 12, 1}, {100, 15, 10},
                 {14, 15, 14}, {29, 15, 14}, {99, 10, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(WindowAccess::ChatterIndex(c.a, c.b), c.k) << c.a << " % " << c.b;

    // Ten remarks, each its own, then sleep for every index past them.
    const QString asleep = QStringLiteral("Zzzz...");
    QSet<QString> remarks;
    for (qint16 k = 0; k < 10; ++k) {
        const QString text = WindowAccess::ChatterText(k);
        EXPECT_FALSE(text.isEmpty()) << k;
        EXPECT_NE(text, asleep) << k;
        remarks.insert(text);
    }
    EXPECT_EQ(remarks.size(), 10);
    for (qint16 k : {-1, 10, 14})
        EXPECT_EQ(WindowAccess::ChatterText(k), asleep) << k;
}

class ChatterWindow : public WindowFixture {};

struct Tick {
    const char* name;
    // The draws lie from 0 up to 1 and the test's name gives the numbers they become: 0.365 and
    // 0.75 make 37 and 12, and 37 % 12 = 1 selects the remark with index 1.
    double r1, r2; // the two draws
    const char* text;
};

class ChatterTick : public ChatterWindow, public ::testing::WithParamInterface<Tick> {};

TEST_P(ChatterTick, ReseedsBeforeEachDrawAndShowsItsRemark) {
    const Tick& t = GetParam();
    svc.randoms = {t.r1, t.r2};
    // The handler is called directly, so no real timer has to run out.
    main->Timer1_Timer();
    EXPECT_EQ(status(), QString::fromUtf8(t.text));
    QStringList order;
    for (const ServiceCall& c : svc.calls)
        order << c.what;
    // The order matters as well as the number of calls: a Randomize must come before each Rnd, not
    // once for both.
    EXPECT_EQ(order, (QStringList{"Randomize", "Rnd", "Randomize", "Rnd"}));
}

INSTANTIATE_TEST_SUITE_P(
    Draws, ChatterTick,
    ::testing::Values(Tick{.name = "A37B12", .r1 = 0.365, .r2 = 0.75, .text = "マメに保存してね。"},
                      Tick{.name = "A100B15", .r1 = 0.995, .r2 = 0.95, .text = "Zzzz..."},
                      Tick{.name = "A1B1", .r1 = 0.0, .r2 = 0.0, .text = "呼んだ？"},
                      // b 1 always gives 0
                      Tick{.name = "A51B1", .r1 = 0.5, .r2 = 0.0, .text = "呼んだ？"}),
    [](const ::testing::TestParamInfo<Tick>& info) { return std::string(info.param.name); });

TEST_F(ChatterWindow, FirstPanelClickAnswersWithTheOptionOffAndTheTimerRunsOn) {
    ASSERT_FALSE(HiddenOption);
    main->StatusBar1->SetPanelText(1, QStringLiteral("前から"));
    // Only the first panel answers; a click on the second leaves the text as it was.
    emit main->StatusBar1->PanelClick(2);
    EXPECT_EQ(status(), QStringLiteral("前から"));
    emit main->StatusBar1->PanelClick(1);
    EXPECT_EQ(status(), QStringLiteral("しばらく黙ってます。。。。"));

    main->Timer1->start();
    emit main->StatusBar1->PanelClick(1);
    // The click announces silence but does not stop the timer, so the next tick replaces its text
    // with a remark.
    EXPECT_TRUE(main->Timer1->isActive());
    svc.randoms = {0.365, 0.75};
    main->Timer1_Timer();
    EXPECT_EQ(status(), QStringLiteral("マメに保存してね。"));
}

} // namespace
