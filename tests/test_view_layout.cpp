// The icon and list views lay out every item at one size; the list view's columns follow
// the widest title, also one added later.

#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "support/AppFont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace platform;

TEST(ViewLayout, ItemsShareOneSizeAndListColumnsFitTheWidestTitle) {
    ListView view;
    view.resize(600, 400);
    for (int i = 1; i <= 30; ++i)
        view.ListItems().Add(QStringLiteral("KEY@%1").arg(i), QStringLiteral("項目 %1").arg(i));
    view.show();

    for (int v : {0, 1, 2}) {
        view.SetView(v);
        QApplication::processEvents();
        auto* list = qobject_cast<QListView*>(view.CurrentView());
        ASSERT_TRUE(list) << v;
        const QModelIndex first = view.ListItems().IndexOf(view.ListItems().Item(1));
        const QModelIndex last = view.ListItems().IndexOf(view.ListItems().Item(30));
        EXPECT_EQ(list->visualRect(first).size(), list->visualRect(last).size()) << v;
        // Neighbours never overlap.
        EXPECT_FALSE(list->visualRect(first).intersects(
            list->visualRect(view.ListItems().IndexOf(view.ListItems().Item(2)))))
            << v;
    }

    // A title longer than all others widens every column of the list view.
    const QString longTitle(80, QLatin1Char('W'));
    view.ListItems().Add(QStringLiteral("KEY@31"), longTitle);
    QApplication::processEvents();
    auto* list = qobject_cast<QListView*>(view.CurrentView());
    const int textWidth = list->fontMetrics().horizontalAdvance(longTitle);
    EXPECT_GE(list->visualRect(view.ListItems().IndexOf(view.ListItems().Item(31))).width(),
              textWidth);
    EXPECT_GE(list->visualRect(view.ListItems().IndexOf(view.ListItems().Item(1))).width(),
              textWidth);
}

namespace {
// How many wide characters a line of the item's cell holds in view `v`.
double charactersALine(int v) {
    ListView view;
    view.resize(900, 700);
    view.ListItems().Add(QStringLiteral("K"), QStringLiteral("あいうえおかきくけこさしすせそ"));
    view.SetView(v);
    view.show();
    QApplication::processEvents();
    const QAbstractItemView* list = view.CurrentView();
    const int em = list->fontMetrics().horizontalAdvance(QStringLiteral("あ"));
    return double(list->visualRect(view.ListItems().IndexOf(view.ListItems().Item(1))).width()) /
           em;
}
} // namespace

TEST(ViewLayout, IconCellsGrowWithTheFont) {
    for (int v : {lvwIcon, lvwSmallIcon}) {
        const double normal = charactersALine(v);
        AppFont large(20);
        const double at20 = charactersALine(v);
        // As many characters a line at 20 points as at the default font (a few pixels of
        // margin do not grow).
        EXPECT_GE(at20, normal * 0.9) << "view " << v << ": " << normal << " at 9 pt";
        EXPECT_GE(at20, v == lvwIcon ? 5.0 : 10.0) << "view " << v;
    }
}

namespace {
// The bands of rows of `area` in `image` that hold ink, top to bottom: each is its first
// row and its height. Ink is whatever stands out from the area's commonest colour (the
// background, selected or not).
std::vector<std::pair<int, int>> inkBands(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    const int paper = QColor(background).lightness();
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !ink; ++x)
            ink = std::abs(image.pixelColor(x, y).lightness() - paper) > 80;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            bands.emplace_back(start, y - start);
            start = -1;
        }
    }
    return bands;
}
} // namespace

// A title in the large-icon view shows whole lines only, two of them, and never the top of
// a third line below them: the ink of a long title and of one of three lines ends where
// that of a title of two short lines ends.
TEST(ViewLayout, LargeIconTitlesShowWholeLinesOnly) {
    const QString line = QStringLiteral("あ");
    const QString sep(QChar::LineSeparator);
    // (The first item is current and selected: a title of its own, left out.)
    const QStringList titles{line, line + sep + line, line + sep + line + sep + line,
                             QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねの")};
    for (double points : {9.0, 14.0, 20.0}) {
        AppFont font(points);
        ListView view;
        QPixmap picture(32, 32);
        picture.fill(Qt::white);
        ListImages icons(QSize(32, 32));
        icons.Add(QString(), QIcon(picture));
        view.SetIcons(&icons);
        view.resize(900, 500);
        for (const QString& title : titles)
            view.ListItems().Add(QString(), title)->SetIcon(1);
        view.SetView(lvwIcon);
        view.show();
        QApplication::processEvents();
        QAbstractItemView* list = view.CurrentView();
        const QImage shot = list->viewport()->grab().toImage();
        // (The picture in device pixels, also at a scale factor.)
        const int dpr = int(std::lround(shot.devicePixelRatio()));
        std::vector<int> bottoms;
        for (int row = 1; row < int(titles.size()); ++row) {
            const QRect cell =
                list->visualRect(view.ListItems().IndexOf(view.ListItems().Item(row + 1)));
            // The text below the 32-pixel picture.
            const QRect text = cell.adjusted(1, 32 + 2, -1, -1);
            const auto bands =
                inkBands(shot, QRect(text.topLeft() * dpr, text.size() * dpr) & shot.rect());
            ASSERT_FALSE(bands.empty()) << points << " pt, row " << row;
            bottoms.push_back(bands.back().first + bands.back().second);
        }
        EXPECT_LE(bottoms[1], bottoms[0] + dpr) << points << " pt: a third line shows";
        EXPECT_LE(bottoms[2], bottoms[0] + dpr) << points << " pt: a third line shows";
        // The second line whole, not cut at its foot.
        EXPECT_GE(bottoms[2], bottoms[0] - dpr) << points << " pt";
    }
}
