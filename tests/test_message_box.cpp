// The real message box, driven with real key and mouse events.

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Services.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

constexpr int AskStyle = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2; // 292
// No default-button flag is set here, so the first button, Yes, takes Enter. AskStyle adds
// MB_DEFBUTTON2 (256) to move the default to No.
constexpr int YesFirstStyle = MB_YESNO | MB_ICONQUESTION;

// A box shown and active, as the user meets it.
std::unique_ptr<StyledMessageBox> shownBox(int style) {
    auto box = std::make_unique<StyledMessageBox>(QStringLiteral("データが保存されていません。"),
                                                  style, QStringLiteral("タナボックス"), nullptr);
    box->show();
    box->activateWindow();
    // Key events are sent as soon as this helper returns, and the focus widget is settled only
    // once the window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(box.get()));
    return box;
}

// Waits until the box has been answered (a mnemonic key clicks its button after a
// short animation).
int answered(StyledMessageBox& box) {
    // A box that is already hidden has emitted finished before the spy existed, so waiting would
    // use up the full five seconds for nothing.
    if (box.isVisible()) {
        QSignalSpy finished(&box, &QDialog::finished);
        finished.wait(5000);
    }
    return box.answer();
}

// Forces one button layout whatever desktop the test runs on. Every other hint goes on to the base
// style.
class Layout : public QProxyStyle {
public:
    explicit Layout(int layout) : layout_(layout) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonLayout)
            return layout_;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    int layout_;
};

} // namespace

// Escape goes to the box and also to the No button, because a focused child sees the key before
// its parent does. A refused close() returns false, and answer() stays 0 until a button is chosen.
TEST(MessageBox, YesNoBoxIgnoresEscapeAndClose) {
    auto box = shownBox(AskStyle);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowSystemMenuHint);
    // Qt adds its default title bar buttons to a dialog unless this hint is set, so the two
    // missing hints above count only together with it.
    EXPECT_TRUE(box->windowFlags() & Qt::CustomizeWindowHint);
    QTest::keyClick(box.get(), Qt::Key_Escape);
    QTest::keyClick(box->noButton(), Qt::Key_Escape);
    EXPECT_FALSE(box->close());
    // Runs anything the keys or the close left queued, so a delayed hide would show up in the next
    // check.
    QApplication::processEvents();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->answer(), 0);
    // ... and still answers afterwards.
    QTest::keyClick(box.get(), Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(answered(*box), IDYES);
    EXPECT_FALSE(box->isVisible());
}

TEST(MessageBox, KeysAndClicksAnswer) {
    const struct {
        const char* name;
        int style;
        Qt::Key key; // Qt::Key_unknown: a click on the button named by `expected`
        Qt::KeyboardModifiers modifiers;
        int expected;
    } cases[] = {
        {"Y", AskStyle, Qt::Key_Y, Qt::NoModifier, IDYES},
        {"N", AskStyle, Qt::Key_N, Qt::NoModifier, IDNO},
        {"Alt+Y", AskStyle, Qt::Key_Y, Qt::AltModifier, IDYES},
        {"Alt+N", AskStyle, Qt::Key_N, Qt::AltModifier, IDNO},
        {"Enter on No", AskStyle, Qt::Key_Return, Qt::NoModifier, IDNO},
        {"keypad Enter on No", AskStyle, Qt::Key_Enter, Qt::KeypadModifier, IDNO},
        {"Enter on Yes", YesFirstStyle, Qt::Key_Return, Qt::NoModifier, IDYES},
        {"click Yes", AskStyle, Qt::Key_unknown, Qt::NoModifier, IDYES},
        {"click No", AskStyle, Qt::Key_unknown, Qt::NoModifier, IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = shownBox(c.style);
        // Keys go to whichever widget has the focus, not to a named button. That is what makes the
        // Enter rows meaningful: the same key gives IDNO with AskStyle and IDYES with
        // YesFirstStyle.
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(c.expected == IDYES ? box->yesButton() : box->noButton(),
                              Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(answered(*box), c.expected);
    }
}

// The Mac and GNOME layouts normally put the accepting button on the right, so an order left to
// the button roles would fail there.
TEST(MessageBox, YesComesBeforeNoInEveryDesktopsLayout) {
    for (int layout : {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout,
                       QDialogButtonBox::KdeLayout, QDialogButtonBox::GnomeLayout}) {
        SCOPED_TRACE(layout);
        StyledMessageBox box(QStringLiteral("保存しますか？"), AskStyle,
                             QStringLiteral("タナボックス"), nullptr);
        auto* buttons = box.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        Layout style(layout);
        // setStyle() takes no ownership, and the style is destroyed before the box because it is
        // declared later. The buttons must therefore drop it at the end of each round.
        buttons->setStyle(&style);
        box.show();
        QApplication::processEvents();
        EXPECT_EQ(box.yesButton()->text(), QStringLiteral("はい(&Y)"));
        EXPECT_EQ(box.noButton()->text(), QStringLiteral("いいえ(&N)"));
        // Both left edges are mapped into the box's coordinates, so they compare correctly even if
        // the buttons had different parents.
        EXPECT_LT(box.yesButton()->mapTo(&box, QPoint()).x(),
                  box.noButton()->mapTo(&box, QPoint()).x());
        box.hide();
        buttons->setStyle(nullptr);
    }
}

TEST(MessageBox, OkBoxClosesOnEscape) {
    // MB_OK is 0, so an icon flag alone gives a box with just the OK button. Escape counts as OK
    // here, unlike in the Yes/No box.
    auto box = shownBox(MB_ICONERROR);
    EXPECT_EQ(box->okButton()->text(), QStringLiteral("OK"));
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_EQ(answered(*box), IDOK);
}

// The whole modal round through exec(): Escape first, then No.
TEST(MessageBox, ShownBoxReturnsOnlyAnAnswer) {
    int escapesSent = 0;
    QTimer driver;
    // ShowMessageBox() blocks until it is answered, so the keys have to come from a timer that
    // fires inside its event loop.
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<StyledMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come before the box is up find no matching modal widget and simply try again.
        if (!box || !box->isVisible())
            return;
        if (escapesSent < 3) {
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            ++escapesSent;
            // Returning after each try lets the event loop run, so a box that gave way would be
            // gone by the next tick.
            return;
        }
        // Stopped before the answering key, so no further tick can act while the box closes.
        driver.stop();
        QTest::keyClick(box, Qt::Key_N);
    });
    driver.start();
    EXPECT_EQ(ShowMessageBox(QStringLiteral("保存しますか？"), AskStyle,
                             QStringLiteral("タナボックス"), nullptr),
              IDNO);
    // Fewer than three would mean that an Escape or a close ended the box early, even if the
    // result happened to be IDNO.
    EXPECT_EQ(escapesSent, 3);
}
