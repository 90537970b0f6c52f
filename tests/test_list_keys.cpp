// Finding items by key: keys ending in numbers (found by the number) and others (found by
// their hashes) side by side, numbers shared by several keys, leading zeros, numbers far
// beyond the items', and keys taken out and put back, against a map of what the list
// holds.

#include "platform/runtime/ListItems.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <map>

using namespace platform;

TEST(ListItemsNumberedKeys, FindsEveryKeyItHoldsAndNoOther) {
    ListItems items;
    // Each number is the end of several keys; some keys are not numbered at all.
    const QStringList keys = {
        QStringLiteral("KEY@1"),     QStringLiteral("KEY@2"),      QStringLiteral("KEY@12"),
        QStringLiteral("A1"),        QStringLiteral("B1"),         QStringLiteral("KEY@01"),
        QStringLiteral("1"),         QStringLiteral("12"),         QStringLiteral("KEY@"),
        QStringLiteral("KEY@1x"),    QStringLiteral("K999999999"), QStringLiteral("K9999999999"),
        QStringLiteral("KEY@54321"), QStringLiteral("鍵2"),        QStringLiteral("KEY@\uFF12"),
    };
    std::map<QString, ListItem*> held;
    const auto check = [&](int step) {
        ASSERT_EQ(items.Count(), int(held.size())) << step;
        for (const QString& key : keys) {
            const auto it = held.find(key);
            ASSERT_EQ(items.Find(key), it == held.end() ? nullptr : it->second)
                << step << " " << key.toStdString();
        }
    };
    QRandomGenerator random(20261221);
    for (int step = 0; step < 5000; ++step) {
        const QString& key = keys[random.bounded(int(keys.size()))];
        const auto it = held.find(key);
        switch (random.bounded(4)) {
        case 0: // taken out by key
            if (it != held.end()) {
                items.Remove(key);
                held.erase(it);
            } else {
                EXPECT_ANY_THROW(items.Remove(key));
            }
            break;
        case 1: // taken out by place, and put back elsewhere
            if (items.Count() > 0) {
                const int index = 1 + int(random.bounded(items.Count()));
                std::unique_ptr<ListItem> item = items.Take(index);
                const QString taken = item->Key();
                held.erase(taken);
                check(step);
                held[taken] = items.Insert(std::move(item), 1);
            }
            break;
        case 2: // a key held already is refused
            if (it != held.end())
                EXPECT_ANY_THROW(items.Add(key, QStringLiteral("again")));
            else
                held[key] = items.Add(key, key);
            break;
        default:
            if (it == held.end())
                held[key] = items.Add(key, key, 1);
            break;
        }
        check(step);
        if (step % 1000 == 999) {
            items.Clear();
            held.clear();
            check(step);
        }
    }
}
