/*
 * Keeps one program-wide pointer value mirrored in Qt's override cursor, and computes in twips
 * where a window of a given size sits centred on a pixel rectangle.
 */
#include "platform/Screen.h"

#include <QApplication>
#include <QCursor>

namespace platform {
namespace {
int currentPointer = vbDefault;
}

void SetMousePointer(int pointer) {
    if (pointer == currentPointer)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Qt stacks override cursors, so the old one is popped before another is pushed; otherwise
        // restoring the default would uncover a stale one.
        if (currentPointer != vbDefault)
            QApplication::restoreOverrideCursor();
        if (pointer != vbDefault)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    currentPointer = pointer;
}

int MousePointer() { return currentPointer; }

TwipsPoint CentreOn(const RECT& r, double widthTwips, double heightTwips) {
    const double left = ((double(r.right) - r.left) * TwipsPerPixel - widthTwips) / 2 + double(r.left) * TwipsPerPixel;
    const double top = ((double(r.bottom) - r.top) * TwipsPerPixel - heightTwips) / 2 + double(r.top) * TwipsPerPixel;
    return {left, top};
}

} // namespace platform
