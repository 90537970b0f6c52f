/*
 * Calls each message procedure with scripted services standing in for the real box, then compares
 * the recorded call with the expected style, title, text and result. Answers are queued before the
 * call, and an empty queue leaves the choice to the default button. The title comes from the
 * global AppTitle, which is set for the test and put back at its end.
 */
#include "common/VBM_Message.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/StringTable.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"

#include <functional>
#include <gtest/gtest.h>

using namespace platform;

TEST(Messages, StyleTitleAnswerAndDefaultPointer) {
    const QString savedTitle = AppTitle;
    AppTitle = LoadResString(8000);
    const struct {
        const char* name;
        std::function<int(const QString&)> call;
        // The styles are sums of flags: 292 is 4 + 32 + 256 (Yes/No, question, second button
        // default), and 308 has the warning icon's 48 in place of 32.
        int style;
        std::deque<int> answers;
        int expected; // 0 for the procedures that return nothing
    } cases[] = {
        {"MsgError",
         [](const QString& p) {
             MsgError(p);
             return 0;
         },
         16,
         {},
         0},
        {"MsgWarning",
         [](const QString& p) {
             MsgWarning(p);
             return 0;
         },
         48,
         {},
         0},
        {"MsgInfo",
         [](const QString& p) {
             MsgInfo(p);
             return 0;
         },
         64,
         {},
         0},
        {"MsgAsk yes", [](const QString& p) { return int(MsgAsk(p)); }, 292, {IDYES}, 6},
        {"MsgAsk default", [](const QString& p) { return int(MsgAsk(p)); }, 292, {}, 7},
        {"MsgConfirm yes", [](const QString& p) { return int(MsgConfirm(p)); }, 308, {IDYES}, 6},
        {"MsgAsk other code", [](const QString& p) { return int(MsgAsk(p)); }, 292, {IDOK}, 7},
        {"MsgConfirm no", [](const QString& p) { return int(MsgConfirm(p)); }, 308, {IDNO}, 7},
    };
    const QString prompt = QStringLiteral("一行目\r\n二行目");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh services for each row, so the single recorded message belongs to this call.
        ScriptedServices s;
        s.messageAnswers = c.answers;
        // Starting from the hourglass proves the reset: the pointer must be back to default when
        // the box appears, and still be so afterwards.
        SetMousePointer(vbHourglass);
        EXPECT_EQ(c.call(prompt), c.expected);
        EXPECT_EQ(MousePointer(), vbDefault);
        ASSERT_EQ(s.messages().size(), 1u);
        const ServiceCall m = s.messages().front();
        EXPECT_EQ(m.style, c.style);
        EXPECT_EQ(m.title, QStringLiteral("タナボックス"));
        EXPECT_EQ(m.text, prompt);
        EXPECT_EQ(m.pointerBefore, vbDefault);
    }

    ScriptedServices s;
    // A null prompt still shows a box, with empty text and the usual title.
    MsgInfo(QString());
    ASSERT_EQ(s.messages().size(), 1u);
    EXPECT_TRUE(s.messages().front().text.isEmpty());
    EXPECT_EQ(s.messages().front().title, QStringLiteral("タナボックス"));
    AppTitle = savedTitle;
}
