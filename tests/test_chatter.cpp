#include "mainwindow/frm_Main.h"
#include "platform/StatusBar.h"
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
        EXPECT_EQ(frm_Main::ChatterIndex(c.a, c.b), c.k) << c.a << " % " << c.b;

    // Ten remarks, each its own, then sleep for every index past them.
    const QString asleep = QStringLiteral("Zzzz...");
    QSet<QString> remarks;
    for (qint16 k = 0; k < 10; ++k) {
        const QString text = frm_Main::ChatterText(k);
        EXPECT_FALSE(text.isEmpty()) << k;
        EXPECT_NE(text, asleep) << k;
        remarks.insert(text);
    }
    EXPECT_EQ(remarks.size(), 10);
    for (qint16 k : {-1, 10, 14})
        EXPECT_EQ(frm_Main::ChatterText(k), asleep) << k;
}

class ChatterWindow : public WindowFixture {};

TEST_F(ChatterWindow, EachTickReseedsBeforeEachDraw) {
    const struct {
        double r1, r2;
        const char* text;
    } ticks[] = {
        {0.365, 0.75, "マメに保存してね。"}, // a 37, b 12
        {0.995, 0.95, "Zzzz..."},            // a 100, b 15
        {0.0, 0.0, "呼んだ？"},              // a 1, b 1
        {0.5, 0.0, "呼んだ？"},              // b 1 always gives 0
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.text);
        svc.clear();
        svc.randoms = {t.r1, t.r2};
        main->Timer1_Timer();
        EXPECT_EQ(main->StatusBar1->PanelText(1), QString::fromUtf8(t.text));
        QStringList order;
        for (const ServiceCall& c : svc.calls)
            order << c.what;
        EXPECT_EQ(order, (QStringList{"Randomize", "Rnd", "Randomize", "Rnd"}));
    }
}

TEST_F(ChatterWindow, FirstPanelClickAnswersWithTheOptionOffAndTheTimerRunsOn) {
    ASSERT_FALSE(HiddenOption);
    main->StatusBar1->SetPanelText(1, QStringLiteral("前から"));
    emit main->StatusBar1->PanelClick(2);
    EXPECT_EQ(main->StatusBar1->PanelText(1), QStringLiteral("前から"));
    emit main->StatusBar1->PanelClick(1);
    EXPECT_EQ(main->StatusBar1->PanelText(1), QStringLiteral("しばらく黙ってます。。。。"));

    main->Timer1->start();
    emit main->StatusBar1->PanelClick(1);
    EXPECT_TRUE(main->Timer1->isActive());
    svc.randoms = {0.365, 0.75};
    main->Timer1_Timer();
    EXPECT_EQ(main->StatusBar1->PanelText(1), QStringLiteral("マメに保存してね。"));
}

} // namespace
