/*
 * Draws double chevrons for the two toolbar extension buttons once, in the constructor, and has
 * standardIcon hand out those stored icons while every other request goes on to QProxyStyle.
 */
#include "platform/DesktopStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform {
namespace {

// A double chevron pointing right (or down), in the style's text colour.
QIcon chevrons(bool down, const QColor& color) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The points below lie on a 16-unit grid; s is 1 for the 16-pixel picture and 2 for the
        // 32-pixel one.
        const double s = size / 16.0;
        for (double offset : {4.0, 8.0}) {
            QPainterPath path;
            path.moveTo(offset * s, 4 * s);
            path.lineTo((offset + 3) * s, 8 * s);
            path.lineTo(offset * s, 12 * s);
            // The matrix swaps x and y, which turns the right-pointing shape downwards: the first
            // tip, (7, 8) on the grid, lands at (8, 7).
            p.drawPath(down ? QTransform(0, 1, 1, 0, 0, 0).map(path) : path);
        }
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

DesktopStyle::DesktopStyle() {
    const QColor text = standardPalette().color(QPalette::WindowText);
    horizontal_ = chevrons(false, text);
    vertical_ = chevrons(true, text);
}

QIcon DesktopStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return horizontal_;
    case SP_ToolBarVerticalExtensionButton:
        return vertical_;
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

} // namespace platform
