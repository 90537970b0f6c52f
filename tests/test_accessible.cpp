// What the list shows a screen reader through Qt's accessibility interfaces (the same
// objects the AT-SPI bridge reads): one item per entry in the icon views, a table of
// cells under pressable headers in the details view, hidden rows left out, entries
// followed through sorting and replacement.

#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class AccessibleList : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* h : {"タイトル", "ファイルの種類", "パス"})
            view.AddColumnHeader(QString::fromUtf8(h));
        view.SetAccessibleName(QStringLiteral("登録データ"));
        const char* rows[][3] = {{"メモ", "ファイル", "/home/me/memo.txt"},
                                 {"資料", "フォルダ", "/home/me/docs"},
                                 {"予定", "ファイル", "/home/me/plan.txt"}};
        int n = 0;
        for (const auto& r : rows) {
            ListItem* item =
                view.ListItems().Add(QStringLiteral("KEY@%1").arg(++n), QString::fromUtf8(r[0]));
            item->SetSubItems(1, QString::fromUtf8(r[1]));
            item->SetSubItems(2, QString::fromUtf8(r[2]));
        }
        view.resize(500, 300);
        view.show();
        QApplication::processEvents();
    }

    QAccessibleInterface* list() const {
        return QAccessible::queryAccessibleInterface(view.CurrentView());
    }
    QStringList names() const {
        QStringList out;
        QAccessibleInterface* l = list();
        for (int i = 0; i < l->childCount(); ++i)
            out << l->child(i)->text(QAccessible::Name);
        return out;
    }

    ListView view;
};

} // namespace

TEST_F(AccessibleList, IconViewsShowOneItemPerEntryWithKindAndPath) {
    for (int v : {lvwIcon, lvwSmallIcon, lvwList}) {
        view.SetView(v);
        QAccessibleInterface* l = list();
        ASSERT_TRUE(l) << v;
        EXPECT_EQ(l->role(), QAccessible::List) << v;
        EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("登録データ"));
        EXPECT_EQ(names(), (QStringList{"メモ", "資料", "予定"})) << v;
        QAccessibleInterface* second = l->child(1);
        EXPECT_EQ(second->role(), QAccessible::ListItem);
        EXPECT_EQ(second->text(QAccessible::Description),
                  QStringLiteral("フォルダ, /home/me/docs"));
        EXPECT_EQ(l->indexOfChild(second), 1);
        EXPECT_EQ(second->parent(), l);
    }
}

TEST_F(AccessibleList, DetailsViewIsATableWhoseHeadersSort) {
    view.SetView(lvwReport);
    QAccessibleInterface* t = list();
    ASSERT_EQ(t->role(), QAccessible::Table);
    QAccessibleTableInterface* table = t->tableInterface();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(t->childCount(), 12);
    EXPECT_EQ(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("資料"));
    EXPECT_EQ(table->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("フォルダ"));
    EXPECT_EQ(table->cellAt(1, 2)->text(QAccessible::Name), QStringLiteral("/home/me/docs"));
    QAccessibleInterface* header = t->child(2);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("パス"));
    QSignalSpy clicks(&view, &ListView::ColumnClick);
    QAccessibleActionInterface* press = header->actionInterface();
    ASSERT_TRUE(press);
    ASSERT_TRUE(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 3);
}

TEST_F(AccessibleList, FollowsFilterSortAndReplacedEntries) {
    view.SetView(lvwIcon);
    QAccessibleInterface* plan = list()->child(2);
    // Hidden rows are left out, and an item keeps its entry whatever rows go before it.
    view.SetRowFilter([](const ListItem& item) { return item.Text() != QStringLiteral("メモ"); });
    EXPECT_EQ(names(), (QStringList{"資料", "予定"}));
    EXPECT_EQ(list()->indexOfChild(plan), 1);
    view.SetRowFilter({});
    view.SetSortKey(2);
    view.SetSorted(true); // docs, memo.txt, plan.txt
    EXPECT_EQ(names(), (QStringList{"資料", "メモ", "予定"}));
    EXPECT_EQ(plan->text(QAccessible::Name), QStringLiteral("予定"));
    // An entry replaced under its key (as undoing a change does) is read anew.
    ListItems& items = view.ListItems();
    auto copy = items.Copy(*items.Find(QStringLiteral("KEY@3")));
    copy->SetText(QStringLiteral("予定表"));
    auto old = items.Replace(std::move(copy));
    EXPECT_FALSE(plan->isValid());
    EXPECT_EQ(list()->child(2)->text(QAccessible::Name), QStringLiteral("予定表"));
    // A removed entry's item goes with it.
    items.Remove(QStringLiteral("KEY@1"));
    EXPECT_EQ(names(), (QStringList{"資料", "予定表"}));
}
