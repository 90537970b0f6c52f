// The status bar's chatter: a random remark every minute while the hidden option is on.

#include "mainwindow/frm_Main.h"

#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"

#include <array>

using platform::services;

// Each timer tick draws two numbers, uses the remainder of the first by the second as an index,
// and puts the remark found there into panel 1.
qint16 frm_Main::ChatterIndex(qint16 a, qint16 b) {
    return qint16(a % b);
}

QString frm_Main::ChatterText(qint16 k) {
    static const std::array<QString, 10> remarks = {
        QStringLiteral("呼んだ？"),
        QStringLiteral("マメに保存してね。"),
        QStringLiteral("ただいま瞑想中...."),
        QStringLiteral("そろそろ行かなきゃ。"),
        QStringLiteral("電話しとこっと。"),
        QStringLiteral("ねェ？なんかお腹すかない？"),
        QStringLiteral("明日どーするの？"),
        QStringLiteral("今度飲みに行こう。"),
        QStringLiteral("何だか楽しいね。(^^)?"),
        QStringLiteral("このままでいいのか！？"),
    };
    // Remainders can reach 14 but the table ends at 9: 57 % 10 = 7 picks a remark, 57 % 15 = 12
    // falls through to the Zzzz text.
    return k >= 0 && k < qint16(remarks.size()) ? remarks[std::size_t(k)]
                                                : QStringLiteral("Zzzz...");
}

void frm_Main::Timer1_Timer() {
    // Each draw comes from a freshly seeded generator.
    services().Randomize();
    const qint16 a = qint16(services().Rnd() * 100 + 1);
    services().Randomize();
    // Adding 1 keeps the divisor from being zero, which % cannot take.
    const qint16 b = qint16(services().Rnd() * 15 + 1);
    StatusBar1->SetPanelText(1, ChatterText(ChatterIndex(a, b)));
}

// Only the panel's text changes here; Timer1 is left as it is, so its next tick overwrites this.
void frm_Main::StatusBar1_PanelClick(int PanelIndex) {
    if (PanelIndex == 1)
        StatusBar1->SetPanelText(1, QStringLiteral("しばらく黙ってます。。。。"));
}
