// The program's style: the line edit's clear icon, made before the icon theme is chosen,
// draws what the base style draws once it is.

#include "platform/desktop/DesktopStyle.h"
#include "platform/runtime/FileIcons.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <gtest/gtest.h>

using namespace platform;

TEST(DesktopStyle, ClearIconDrawsTheBaseStylesThemeIcon) {
    DesktopStyle style;
    QLineEdit edit;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.direction = Qt::RightToLeft; // the base style picks the picture by direction
    const QIcon deferred =
        style.standardIcon(QStyle::SP_LineEditClearButton, &option, &edit);
    EnsureIconTheme();
    const QIcon base =
        style.baseStyle()->standardIcon(QStyle::SP_LineEditClearButton, &option, &edit);
    ASSERT_FALSE(base.isNull());
    EXPECT_FALSE(deferred.isNull());
    EXPECT_EQ(deferred.availableSizes(), base.availableSizes());
    for (const int side : {16, 22, 32}) {
        EXPECT_EQ(deferred.actualSize(QSize(side, side)), base.actualSize(QSize(side, side)))
            << side;
        EXPECT_EQ(deferred.pixmap(side).toImage(), base.pixmap(side).toImage()) << side;
        EXPECT_EQ(deferred.pixmap(QSize(side, side), 2.0).toImage(),
                  base.pixmap(QSize(side, side), 2.0).toImage())
            << side;
    }
    // Drawn into a line edit's area as the button paints it.
    QImage drawn(20, 20, QImage::Format_ARGB32_Premultiplied);
    QImage expected(drawn.size(), drawn.format());
    drawn.fill(Qt::transparent);
    expected.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        deferred.paint(&p, drawn.rect());
        QPainter q(&expected);
        base.paint(&q, expected.rect());
    }
    EXPECT_EQ(drawn, expected);
}
