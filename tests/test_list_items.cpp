// What an item holds, in whatever form it keeps it: kind texts shared by many items or
// its own (too long, or more distinct texts than are shared), keys of a text beside its
// stored bytes, and picture indexes, each given back as it was set, through copies and
// changes of the other fields.

#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>

using namespace platform;

TEST(ListItemFields, KindTextsComeBackAsSetInEveryFormTheyAreKept) {
    ListItems items;
    // More distinct texts than are shared, among texts many items hold the same, a long
    // one, and none.
    QStringList kinds;
    for (int i = 0; i < 1100; ++i)
        kinds << QStringLiteral("種類%1").arg(i);
    kinds << QString(100, QChar(u'長')) << QString();
    const QStringList common = {QStringLiteral("ファイル"), QStringLiteral("フォルダ")};
    QStringList expected;
    for (int i = 0; i < int(kinds.size()); ++i) {
        ListItem* item = items.Add(QStringLiteral("KEY@%1").arg(i + 1), QStringLiteral("t"));
        const QString kind = i % 3 == 0 ? common[(i / 3) % 2] : kinds[i];
        item->SetSubItems(1, kind);
        item->SetSubItems(2, QStringLiteral("/p/%1").arg(i));
        // The stored bytes set and dropped again leave the kind and the key as they were.
        item->SetStoredBytes("bytes");
        item->SetStoredBytes({});
        expected << kind;
    }
    for (int i = 0; i < items.Count(); ++i) {
        const ListItem* item = items.Item(i + 1);
        ASSERT_EQ(item->SubItems(1), expected[i]) << i;
        ASSERT_EQ(items.data(items.index(i, 1), Qt::DisplayRole).toString(), expected[i]) << i;
        ASSERT_EQ(item->SubItems(2), QStringLiteral("/p/%1").arg(i)) << i;
        ASSERT_EQ(item->Key(), QStringLiteral("KEY@%1").arg(i + 1)) << i;
    }

    // A copy changed leaves its original as it was, whichever form either text is in.
    for (const int i : {0, 1, int(kinds.size()) - 2, int(kinds.size()) - 1}) {
        ListItem& original = *items.Item(i + 1);
        for (const QString& other : {common[1], kinds[1050], kinds[kinds.size() - 2], QString()}) {
            std::unique_ptr<ListItem> copy = items.Copy(original);
            copy->SetSubItems(1, other);
            EXPECT_EQ(copy->SubItems(1), other);
            EXPECT_EQ(original.SubItems(1), expected[i]) << i;
        }
    }

    // The kind column sorts by the texts, in whatever form: the collator's order, stable.
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    std::vector<int> order(size_t(items.Count()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(expected[a], expected[b]) < 0; });
    items.Sort(1, false, collator);
    for (size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(items.Item(int(i) + 1)->Key(), QStringLiteral("KEY@%1").arg(order[i] + 1)) << i;
}

TEST(ListItemFields, AKeyOfATextStaysBesideTheStoredBytes) {
    ListItems items;
    ListItem* item = items.Add(QStringLiteral("my key"), QStringLiteral("t"));
    item->SetSubItems(1, QString(100, QLatin1Char('k')));
    item->SetStoredBytes("stored");
    EXPECT_EQ(item->StoredBytes(), QByteArray("stored"));
    std::unique_ptr<ListItem> copy = items.Copy(*item);
    copy->SetStoredBytes({});
    EXPECT_EQ(item->StoredBytes(), QByteArray("stored"));
    EXPECT_TRUE(copy->StoredBytes().isEmpty());
    EXPECT_EQ(copy->Key(), QStringLiteral("my key"));
    item->SetSubItems(1, QString());
    item->SetStoredBytes({});
    EXPECT_EQ(item->Key(), QStringLiteral("my key"));
    EXPECT_EQ(items.Find(QStringLiteral("my key")), item);
    EXPECT_EQ(copy->SubItems(1), QString(100, QLatin1Char('k')));
}

TEST(ListItemFields, PictureIndexesBeyondAnImageListNameNone) {
    const std::pair<int, int> cases[] = {
        {0, 0},
        {1, 1},
        {ListImages::MaxImages, ListImages::MaxImages},
        {ListImages::MaxImages + 1, 0},
        {100000, 0},
        {-1, 0},
    };
    ListItems items;
    ListItem* item = items.Add(QStringLiteral("KEY@1"), QStringLiteral("t"));
    for (const auto& [set, kept] : cases) {
        item->SetIcon(set);
        item->SetSmallIcon(set);
        EXPECT_EQ(item->Icon(), kept) << set;
        EXPECT_EQ(item->SmallIcon(), kept) << set;
    }
}
