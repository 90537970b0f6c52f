// Finding items by key: keys ending in numbers (found by the number) and others (found by
// their hashes) side by side, numbers shared by several keys, leading zeros, numbers far
// beyond the items', and keys taken out and put back, against a map of what the list
// holds. A key of a text and a number is kept as the number: what an item gives back as
// its key, and what it says it has, is its key exactly.

#include "platform/runtime/ListItems.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <map>

using namespace platform;

TEST(ListItemsNumberedKeys, FindsEveryKeyItHoldsAndNoOther) {
    ListItems items;
    // Each number is the end of several keys; some keys are not numbered at all.
    const QStringList keys = {
        QStringLiteral("KEY@1"),
        QStringLiteral("KEY@2"),
        QStringLiteral("KEY@12"),
        QStringLiteral("A1"),
        QStringLiteral("B1"),
        QStringLiteral("KEY@01"),
        QStringLiteral("1"),
        QStringLiteral("12"),
        QStringLiteral("KEY@"),
        QStringLiteral("KEY@1x"),
        QStringLiteral("K999999999"),
        QStringLiteral("K9999999999"),
        QStringLiteral("KEY@54321"),
        QStringLiteral("鍵2"),
        QStringLiteral("KEY@\uFF12"),
        // Numbered, but begun by a text too long to be shared: kept as its text.
        QString(40, QLatin1Char('p')) + QStringLiteral("7"),
        QString(40, QLatin1Char('p')) + QStringLiteral("1"),
    };
    std::map<QString, ListItem*> held;
    const auto check = [&](int step) {
        ASSERT_EQ(items.Count(), int(held.size())) << step;
        for (const QString& key : keys) {
            const auto it = held.find(key);
            ASSERT_EQ(items.Find(key), it == held.end() ? nullptr : it->second)
                << step << " " << key.toStdString();
        }
        for (const auto& [key, item] : held) {
            ASSERT_EQ(item->Key(), key) << step;
            for (const QString& other : keys)
                ASSERT_EQ(item->HasKey(other), other == key)
                    << step << " " << key.toStdString() << " " << other.toStdString();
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
        case 1: // taken out by place, and put back elsewhere, or a copy in its place
            if (items.Count() > 0 && random.bounded(4) == 0) {
                ListItem* old = items.Item(1 + int(random.bounded(items.Count())));
                std::unique_ptr<ListItem> copy = items.Copy(*old);
                copy->SetText(QStringLiteral("copy"));
                ListItem* raw = copy.get();
                EXPECT_EQ(items.Replace(std::move(copy)).get(), old);
                held[raw->Key()] = raw;
            } else if (items.Count() > 0) {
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

TEST(ListItemsNumberedKeys, SaysWhetherItsKeyIsATextAndANumber) {
    const QString longPrefix(40, QLatin1Char('p'));
    struct Case {
        QString key;
        QString prefix;
        qint64 number;
        bool has;
    };
    const Case cases[] = {
        {QStringLiteral("KEY@12"), QStringLiteral("KEY@"), 12, true},
        {QStringLiteral("KEY@12"), QStringLiteral("KEY@"), 1, false},
        {QStringLiteral("KEY@12"), QStringLiteral("KEY@1"), 2, false},
        {QStringLiteral("KEY@12"), QStringLiteral("KEY"), 12, false},
        {QStringLiteral("KEY@12"), QStringLiteral("KEY@"), 112, false},
        {QStringLiteral("KEY@999999999"), QStringLiteral("KEY@"), 999999999, true},
        {QStringLiteral("KEY@012"), QStringLiteral("KEY@"), 12, false},
        {QStringLiteral("KEY@"), QStringLiteral("KEY@"), 0, false},
        {QStringLiteral("A1"), QStringLiteral("A"), 1, true},
        {QStringLiteral("A1"), QStringLiteral("a"), 1, false},
        {QStringLiteral("K9999999999"), QStringLiteral("K"), 9999999999, true},
        {longPrefix + QStringLiteral("5"), longPrefix, 5, true},
        {longPrefix + QStringLiteral("5"), longPrefix, 6, false},
        {QString(), QString(), 0, false},
    };
    ListItems items;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.prefix.toStdString());
        const std::unique_ptr<ListItem> item = items.Make(c.key, QStringLiteral("t"));
        EXPECT_EQ(item->Key(), c.key);
        EXPECT_EQ(item->HasKey(c.prefix, c.number), c.has);
        EXPECT_TRUE(item->HasKey(c.key));
        EXPECT_FALSE(item->HasKey(c.key + QStringLiteral("0")));
    }
}
