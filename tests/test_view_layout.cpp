// The icon and list views lay out every item at one size; the list view's columns follow
// the widest title, also one added later.

#include "platform/ListItems.h"
#include "platform/ListView.h"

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
