/*
 * Keeps one pointer state for the program and derives the twips scale from the primary screen's
 * logical DPI and the application font. The scale is computed afresh on each call; without a GUI
 * application, 96 DPI and 9 points stand in.
 */
#include "platform/runtime/Screen.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

namespace platform {
namespace {
int currentPointer = vbDefault;
}

void SetMousePointer(int pointer) {
    if (pointer == currentPointer)
        return;
    // Override cursors stack, so the old one is popped before another is pushed; without a
    // QApplication only the number is kept.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (currentPointer != vbDefault)
            QApplication::restoreOverrideCursor();
        if (pointer != vbDefault)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    currentPointer = pointer;
}

int MousePointer() { return currentPointer; }

namespace {
constexpr double DefaultDpi = 96;
constexpr double DefaultPoints = 9;

double applicationPoints() {
    if (!qGuiApp)
        return DefaultPoints;
    const QFont font = QGuiApplication::font();
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    const QScreen* s = QGuiApplication::primaryScreen();
    // A font sized in pixels reports -1 points; 16 pixels at 96 DPI make 12.
    if (font.pixelSize() > 0 && s)
        return font.pixelSize() * 72.0 / s->logicalDotsPerInchY();
    return DefaultPoints;
}
} // namespace

double TwipsPerPixelFor(double logicalDpi, double fontPoints) {
    // Never below the design: pictures of a fixed size must keep their room.
    const double dpi = logicalDpi > DefaultDpi ? logicalDpi : DefaultDpi;
    const double font = fontPoints > DefaultPoints ? fontPoints / DefaultPoints : 1.0;
    return 1440.0 / (dpi * font);
}

double TwipsPerPixel() {
    const QScreen* s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return TwipsPerPixelFor(s ? s->logicalDotsPerInchY() : DefaultDpi, applicationPoints());
}

double FontScale() {
    const double points = applicationPoints();
    return points > DefaultPoints ? points / DefaultPoints : 1.0;
}

TwipsPoint CentreOn(const RECT& r, double widthTwips, double heightTwips) {
    const double tpp = TwipsPerPixel();
    // Edges widen to double before subtracting, so extreme ones cannot overflow. At 15 twips a
    // pixel, 3000 twips on 100 to 500 give (6000 - 3000) / 2 + 1500 = 3000.
    const double left = ((double(r.right) - r.left) * tpp - widthTwips) / 2 + double(r.left) * tpp;
    const double top = ((double(r.bottom) - r.top) * tpp - heightTwips) / 2 + double(r.top) * tpp;
    return {left, top};
}

} // namespace platform
