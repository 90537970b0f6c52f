// The icon and list views lay out every item at one size; the list view's columns follow
// the widest title, also one added later.

#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "support/AppFont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QListView>
#include <gtest/gtest.h>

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
        const QModelIndex first = view.ListItems().index(0, 0);
        const QModelIndex last = view.ListItems().index(29, 0);
        EXPECT_EQ(list->visualRect(first).size(), list->visualRect(last).size()) << v;
        // Neighbours never overlap.
        EXPECT_FALSE(list->visualRect(first).intersects(
            list->visualRect(view.ListItems().index(1, 0))))
            << v;
    }

    // A title longer than all others widens every column of the list view.
    const QString longTitle(80, QLatin1Char('W'));
    view.ListItems().Add(QStringLiteral("KEY@31"), longTitle);
    QApplication::processEvents();
    auto* list = qobject_cast<QListView*>(view.CurrentView());
    const int textWidth = list->fontMetrics().horizontalAdvance(longTitle);
    EXPECT_GE(list->visualRect(view.ListItems().index(30, 0)).width(), textWidth);
    EXPECT_GE(list->visualRect(view.ListItems().index(0, 0)).width(), textWidth);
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
    return double(list->visualRect(view.ListItems().index(0, 0)).width()) / em;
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
