// The list view: its four views on the one model, hit-testing, sorting, the drop
// highlight, column widths and the events it raises from real input.

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListView.h"

#include <QAbstractProxyModel>
#include <QCollator>
#include <QDropEvent>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace platform;

namespace {

QIcon swatch(QColor colour, int size) {
    QPixmap p(size, size);
    p.fill(colour);
    return QIcon(p);
}

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        large.Add(QString(), swatch(Qt::red, 32));
        small.Add(QString(), swatch(Qt::blue, 16));
        view.SetIcons(&large);
        view.SetSmallIcons(&small);
        for (const char* h : {"タイトル", "ファイルの種類", "パス"})
            view.AddColumnHeader(QString::fromUtf8(h));
        view.resize(480, 320);
        view.show();
    }

    ListItem* add(const QString& key, const QString& text, const QString& kind = {},
                  const QString& path = {}) {
        ListItem* item = view.ListItems().Add(key, text);
        item->SetSubItems(1, kind);
        item->SetSubItems(2, path);
        item->SetIcon(1);
        item->SetSmallIcon(1);
        return item;
    }

    QStringList titles() const {
        QStringList out;
        for (int i = 1; i <= view.ListItems().Count(); ++i)
            out << view.ListItems().Item(i)->Text();
        return out;
    }

    // The centre of an item's cell in the current view, in list coordinates (pixels).
    QPoint centreOf(const ListItem* item, int column = 0) {
        QAbstractItemView* v = view.CurrentView();
        QCoreApplication::processEvents();
        const QRect r = v->visualRect(view.ListItems().IndexOf(item, column));
        return v->viewport()->mapTo(&view, r.center());
    }

    ListImages large{QSize(32, 32)};
    ListImages small{QSize(16, 16)};
    ListView view;
};

TEST_F(ListViewTest, FourViewsShowTheOneModel) {
    add(QStringLiteral("K1"), QStringLiteral("メモ"), QStringLiteral("ファイル"),
        QStringLiteral("/a"));
    struct Case {
        int view;
        bool report;
        QListView::ViewMode mode;
        QListView::Flow flow;
        int iconSize;
    };
    const Case cases[] = {
        {0, false, QListView::IconMode, QListView::LeftToRight, 32},
        {1, false, QListView::ListMode, QListView::LeftToRight, 16},
        {2, false, QListView::ListMode, QListView::TopToBottom, 16},
        {3, true, QListView::ListMode, QListView::TopToBottom, 16},
    };
    for (const Case& c : cases) {
        view.SetView(c.view);
        EXPECT_EQ(view.View(), c.view);
        QAbstractItemView* v = view.CurrentView();
        ASSERT_NE(v, nullptr);
        // The rows the filter lets through, of the one model.
        const auto* shown = qobject_cast<const QAbstractProxyModel*>(v->model());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->sourceModel(), &view.ListItems());
        EXPECT_EQ(v->iconSize().width(), c.iconSize) << c.view;
        if (c.report) {
            EXPECT_NE(qobject_cast<QTreeView*>(v), nullptr);
        } else {
            auto* lv = qobject_cast<QListView*>(v);
            ASSERT_NE(lv, nullptr);
            EXPECT_EQ(lv->viewMode(), c.mode) << c.view;
            EXPECT_EQ(lv->flow(), c.flow) << c.view;
            EXPECT_TRUE(lv->isWrapping()) << c.view;
        }
        EXPECT_TRUE(v->isVisible()) << c.view;
    }
    EXPECT_THROW(view.SetView(4), RuntimeError);
    EXPECT_THROW(view.SetView(-1), RuntimeError);
    EXPECT_EQ(view.View(), lvwReport);
}

TEST_F(ListViewTest, LargeIconViewDrawsTheLargePictures) {
    ListItem* item = add(QStringLiteral("K1"), QStringLiteral("メモ"));
    view.SetView(lvwIcon);
    QCoreApplication::processEvents();
    // Unselected: a selected picture is drawn tinted.
    view.SetSelectedItem(nullptr);
    const QRect r = view.CurrentView()->visualRect(view.ListItems().IndexOf(item));
    // A 32-pixel picture with its text under it needs more than 32 pixels of height.
    EXPECT_GT(r.height(), 32);
    const QImage shot = view.CurrentView()->viewport()->grab().toImage();
    bool red = false;
    for (int y = r.top(); y <= r.bottom() && !red; ++y)
        for (int x = r.left(); x <= r.right() && !red; ++x)
            red = shot.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red) << "the large picture is not drawn";
}

TEST_F(ListViewTest, SelectionIsSharedByAllViews) {
    add(QStringLiteral("K1"), QStringLiteral("one"));
    ListItem* two = add(QStringLiteral("K2"), QStringLiteral("two"));
    EXPECT_EQ(view.SelectedItem(), nullptr);
    view.SetSelectedItem(two);
    for (int v = 0; v <= 3; ++v) {
        view.SetView(v);
        EXPECT_EQ(view.SelectedItem(), two) << v;
    }
    view.SetSelectedItem(nullptr);
    EXPECT_EQ(view.SelectedItem(), nullptr);
}

TEST_F(ListViewTest, HitTestFindsItemsInEveryViewAndNothingOnEmptySpace) {
    ListItem* a = add(QStringLiteral("K1"), QStringLiteral("alpha"), QStringLiteral("ファイル"),
                      QStringLiteral("/tmp/alpha"));
    ListItem* b = add(QStringLiteral("K2"), QStringLiteral("beta"), QStringLiteral("フォルダ"),
                      QStringLiteral("/tmp/beta"));
    for (int v = 0; v <= 3; ++v) {
        view.SetView(v);
        for (ListItem* item : {a, b}) {
            const QPoint c = centreOf(item);
            EXPECT_EQ(view.HitTest(float(c.x() * 15), float(c.y() * 15)), item) << "view " << v;
        }
        // The bottom-right corner is far from both items.
        const QRect inner = view.CurrentView()->viewport()->geometry();
        const QPoint corner = view.CurrentView()->mapTo(&view, inner.bottomRight() - QPoint(4, 4));
        EXPECT_EQ(view.HitTest(float(corner.x() * 15), float(corner.y() * 15)), nullptr) << v;
    }
    // In the details view the rows sit below the header; a point just inside the first
    // column finds the row whose path is shown further right.
    view.SetView(lvwReport);
    const QPoint onPath = centreOf(b, 2);
    EXPECT_EQ(view.HitTest(30, float(onPath.y() * 15)), b);
    EXPECT_EQ(view.HitTest(30, 15), nullptr) << "the header holds no item";
}

TEST_F(ListViewTest, SortsByColumnLikeAJapaneseReaderWithoutRegardToCase) {
    struct Row {
        const char* title;
        const char* path;
    };
    const Row rows[] = {{"b", "/3"}, {"C", "/1"},  {"a", "/4"},
                        {"B", "/2"}, {"い", "/0"}, {"あ", "/9"}};
    int n = 0;
    for (const Row& r : rows)
        add(QStringLiteral("K%1").arg(++n), QString::fromUtf8(r.title), QString(),
            QString::fromUtf8(r.path));

    view.SetSortKey(0);
    view.SetSortOrder(0);
    view.SetSorted(true);
    // Equal texts without regard to case keep their order.
    EXPECT_EQ(titles(), (QStringList{"a", "b", "B", "C", "あ", "い"}));
    view.SetSortOrder(1);
    EXPECT_EQ(titles(), (QStringList{"い", "あ", "C", "b", "B", "a"}));
    view.SetSorted(false);
    view.SetSortKey(2);
    EXPECT_EQ(titles().first(), QStringLiteral("い")) << "not sorted while Sorted is off";
    view.SetSortOrder(0);
    view.SetSorted(true);
    EXPECT_EQ(titles(), (QStringList{"い", "C", "B", "b", "a", "あ"}));
    EXPECT_THROW(view.SetSortKey(3), RuntimeError);
}

// The sort through collation keys gives exactly the order of the collator's comparison,
// stable, on every column and in both directions, also after texts changed (their keys
// are made again) and for a list long enough to make its keys on several threads.
TEST(ListItemsSort, KeysGiveTheCollatorsOrder) {
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QStringList words = {"b",  "B", "a",    "Ａ", "",     "あ",   "ア",   "ｱ",    "い",
                               "10", "9", "メモ", "ﾒﾓ", "memo", "Memo", "漢字", "/x/y", "-a"};
    const QStringList kinds = {"ファイル", "フォルダ", "リンク切れ", "TBXファイル"};
    for (const int count : {40, 45000}) {
        ListItems keyed, plain;
        for (int i = 0; i < count; ++i) {
            const QString title = words[i % words.size()] + QString::number(i % 7);
            const QString path = words[(i * 7) % words.size()];
            for (ListItems* items : {&keyed, &plain}) {
                ListItem* item = items->Add(QStringLiteral("K%1").arg(i), title);
                item->SetSubItems(1, kinds[(i / 3) % kinds.size()]);
                item->SetSubItems(2, path);
            }
        }
        auto keysOf = [](const ListItems& items) {
            QStringList keys;
            for (int i = 1; i <= items.Count(); ++i)
                keys << items.Item(i)->Key();
            return keys;
        };
        auto compare = [&](const QString& a, const QString& b) { return collator.compare(a, b); };
        for (int round = 0; round < 2; ++round) {
            for (int column = 0; column < 3; ++column) {
                for (const bool descending : {false, true}) {
                    keyed.Sort(column, descending, collator);
                    plain.Sort(column, descending, compare);
                    ASSERT_EQ(keysOf(keyed), keysOf(plain))
                        << count << " entries, column " << column << ", descending " << descending
                        << ", round " << round;
                }
            }
            // Changed texts sort by their new keys.
            for (int i = 1; i <= count; i += 5) {
                for (ListItems* items : {&keyed, &plain}) {
                    ListItem* item = items->Find(QStringLiteral("K%1").arg(i));
                    item->SetText(words[(i * 3) % words.size()]);
                    item->SetSubItems(2, words[(i * 5) % words.size()]);
                }
            }
        }
    }
}

// A copy taken before a change (what undo keeps) sorts by its own texts.
TEST(ListItemsSort, CopiesKeepTheKeysOfTheirOwnTexts) {
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    ListItems items;
    items.Add(QStringLiteral("K1"), QStringLiteral("b"));
    items.Add(QStringLiteral("K2"), QStringLiteral("c"));
    items.Sort(0, false, collator);
    std::unique_ptr<ListItem> before = items.Copy(*items.Find(QStringLiteral("K1")));
    items.Find(QStringLiteral("K1"))->SetText(QStringLiteral("d"));
    items.Sort(0, false, collator);
    EXPECT_EQ(items.Item(1)->Key(), QStringLiteral("K2"));
    items.Replace(std::move(before));
    items.Add(QStringLiteral("K3"), QStringLiteral("a"));
    items.Sort(0, false, collator);
    QStringList titles;
    for (int i = 1; i <= items.Count(); ++i)
        titles << items.Item(i)->Text();
    EXPECT_EQ(titles, (QStringList{"a", "b", "c"}));
}

// Items are found by key however the list grew and shrank: adds, removals by key and by
// index, items taken out and put back, through the growth of the key table and the
// closing of the gaps removals leave in it; a removed key is found no more and can be
// added again.
TEST(ListItemsKeys, FindsEveryItemThroughAddsRemovalsAndTakes) {
    ListItems items;
    std::map<QString, QString> expected; // key -> title
    QRandomGenerator random(20261220);
    std::vector<std::pair<QString, std::unique_ptr<ListItem>>> taken;
    auto check = [&](int step) {
        ASSERT_EQ(items.Count(), int(expected.size())) << "step " << step;
        for (const auto& [key, title] : expected) {
            const ListItem* item = items.Find(key);
            ASSERT_NE(item, nullptr) << key.toStdString() << ", step " << step;
            ASSERT_EQ(item->Text(), title) << key.toStdString() << ", step " << step;
            ASSERT_EQ(items.Item(item->Index()), item);
        }
    };
    for (int step = 0; step < 6000; ++step) {
        const int op = int(random.bounded(10));
        const QString key = QStringLiteral("K%1").arg(random.bounded(1500));
        if (op < 5) {
            if (expected.count(key)) {
                EXPECT_THROW(items.Add(key, key), RuntimeError);
            } else if (std::none_of(taken.begin(), taken.end(),
                                    [&](const auto& t) { return t.first == key; })) {
                items.Add(key, QStringLiteral("t") + key);
                expected[key] = QStringLiteral("t") + key;
            }
        } else if (op < 7) {
            if (expected.count(key)) {
                items.Remove(key);
                expected.erase(key);
            } else {
                EXPECT_THROW(items.Remove(key), RuntimeError);
            }
            EXPECT_EQ(items.Find(key), nullptr);
        } else if (op < 8 && items.Count() > 0) {
            const int index = 1 + int(random.bounded(items.Count()));
            const QString gone = items.Item(index)->Key();
            items.Remove(index);
            expected.erase(gone);
            EXPECT_EQ(items.Find(gone), nullptr);
        } else if (op < 9 && items.Count() > 0) {
            const int index = 1 + int(random.bounded(items.Count()));
            std::unique_ptr<ListItem> item = items.Take(index);
            const QString k = item->Key();
            expected.erase(k);
            EXPECT_EQ(items.Find(k), nullptr);
            taken.emplace_back(k, std::move(item));
        } else if (!taken.empty()) {
            auto [k, item] = std::move(taken.back());
            taken.pop_back();
            expected[k] = item->Text();
            items.Insert(std::move(item), 1 + int(random.bounded(items.Count() + 1)));
        }
        if (step % 500 == 0)
            check(step);
    }
    check(-1);
    items.Clear();
    EXPECT_EQ(items.Find(QStringLiteral("K1")), nullptr);
    items.Add(QStringLiteral("K1"), QStringLiteral("again"));
    EXPECT_EQ(items.Find(QStringLiteral("K1"))->Text(), QStringLiteral("again"));
}

// The text filter, however the needle grows, shrinks or changes and whatever changes in
// the list between keys, shows exactly the rows whose folded title or path holds it.
TEST_F(ListViewTest, TextFilterShowsWhatAFreshLookFinds) {
    view.ListItems().SetFold([](const QString& text) { return text.toCaseFolded(); });
    const char* titles[] = {"Memo", "memo pad", "MEMORY", "note", "notes", "mom", "", "Emo"};
    int n = 0;
    for (const char* title : titles) {
        ++n;
        add(QStringLiteral("K%1").arg(n), QString::fromUtf8(title), QString(),
            QStringLiteral("/d%1/%2").arg(n % 3).arg(QString::fromUtf8(title).toLower()));
    }
    auto check = [&](const QString& needle, const char* step) {
        for (int i = 1; i <= view.ListItems().Count(); ++i) {
            const ListItem& item = *view.ListItems().Item(i);
            const bool found = needle.isEmpty() || item.Text().toCaseFolded().contains(needle) ||
                               item.SubItems(2).toCaseFolded().contains(needle);
            EXPECT_EQ(view.RowHidden(item), !found)
                << step << ": needle " << needle.toStdString() << ", " << item.Text().toStdString();
            // And the view shown draws it so.
            const QModelIndex at = view.ListItems().IndexOf(&item);
            EXPECT_EQ(!at.isValid() || !view.CurrentView()->visualRect(at).isValid(), !found)
                << step << " in view " << view.View();
        }
    };
    const char* needles[] = {"m", "me", "mem", "memo", "memo ", "memo", "mo",   "o",
                             "",  "no", "not", "nx",   "n",     "d1",   "d1/m", "emo"};
    int step = 0;
    for (const char* typed : needles) {
        // The views take turns, so that each one catches up with keys typed in the other.
        if (++step % 3 == 0)
            view.SetView(view.View() == lvwReport ? lvwList : lvwReport);
        view.SetTextFilter(QString::fromUtf8(typed));
        check(QString::fromUtf8(typed), "typed");
    }
    // Changes while filtered: a renamed title, a new path, an item added.
    view.ListItems().Find(QStringLiteral("K4"))->SetText(QStringLiteral("DEMO"));
    view.ListItems().Find(QStringLiteral("K1"))->SetSubItems(2, QStringLiteral("/x"));
    view.ListItems().Find(QStringLiteral("K1"))->SetText(QStringLiteral("x"));
    add(QStringLiteral("K99"), QStringLiteral("lemon"));
    check(QStringLiteral("emo"), "changed");
    for (const char* typed : {"emon", "emo", "em", "e"}) {
        view.SetTextFilter(QString::fromUtf8(typed));
        check(QString::fromUtf8(typed), "after the changes");
        view.SetView(view.View() == lvwReport ? lvwIcon : lvwReport);
        check(QString::fromUtf8(typed), "in the other view");
    }
    EXPECT_EQ(view.ShownCount(), 6); // memo pad, MEMORY, DEMO, notes, Emo, lemon
    view.SetTextFilter(QString());
    EXPECT_EQ(view.ShownCount(), view.ListItems().Count());
}

// A filter worked out in slices: the views keep what they show until every row has been
// looked at, whatever happens meanwhile (a newer key, items added, removed and renamed, a
// sort), then show at once exactly what a fresh look finds, the selection keeping the
// items that stay shown.
TEST_F(ListViewTest, FilterInSlicesEndsAsAFreshLookWhateverHappensMeanwhile) {
    ListItems& items = view.ListItems();
    items.SetFold([](const QString& text) { return text.toCaseFolded(); });
    for (int i = 1; i <= 600; ++i)
        add(QStringLiteral("K%1").arg(i), QStringLiteral("Item %1").arg(i), QString(),
            QStringLiteral("/f%1").arg(i % 7));
    auto expectFresh = [&](const QString& needle, const char* step) {
        int found = 0;
        for (int i = 1; i <= items.Count(); ++i) {
            const ListItem& item = *items.Item(i);
            const bool finds = item.Text().toCaseFolded().contains(needle) ||
                               item.SubItems(2).toCaseFolded().contains(needle);
            EXPECT_EQ(view.RowHidden(item), !finds) << step << ": " << item.Text().toStdString();
            EXPECT_EQ(items.IndexOf(&item).isValid(), finds) << step;
            found += finds;
        }
        EXPECT_EQ(view.ShownCount(), found) << step;
        EXPECT_EQ(view.CurrentView()->model()->rowCount(), found) << step;
    };
    auto finish = [&] {
        for (int turns = 0; view.FilterPending() && turns < 10000; ++turns)
            QCoreApplication::processEvents();
        ASSERT_FALSE(view.FilterPending());
    };
    view.SetFilterSlice(40);
    ListItem* k5 = items.Find(QStringLiteral("K5"));
    ListItem* k12 = items.Find(QStringLiteral("K12"));
    view.SetSelectedItem(k5);
    QItemSelectionModel* sel = view.CurrentView()->selectionModel();
    sel->select(items.IndexOf(k12), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.SetCurrentItem(k12);
    QSignalSpy shownChanged(&view, &ListView::RowsShownChanged);

    view.SetTextFilter(QStringLiteral("1"));
    ASSERT_TRUE(view.FilterPending());
    EXPECT_EQ(view.ShownCount(), 600) << "nothing changes before the whole list is looked at";
    QCoreApplication::processEvents();
    // A newer key takes over; the list changes under the pass.
    view.SetTextFilter(QStringLiteral("12"));
    QCoreApplication::processEvents();
    items.Find(QStringLiteral("K3"))->SetText(QStringLiteral("x12"));
    items.Find(QStringLiteral("K580"))->SetText(QStringLiteral("12 again"));
    items.Remove(QStringLiteral("K120"));
    add(QStringLiteral("K601"), QStringLiteral("Item 1201"));
    items.Add(QStringLiteral("K602"), QStringLiteral("front"), 1);
    items.Add(QStringLiteral("K603"), QStringLiteral("front 12"), 1);
    QCoreApplication::processEvents();
    items.Take(1);
    ASSERT_TRUE(view.FilterPending());
    finish();
    expectFresh(QStringLiteral("12"), "newer key, list changed meanwhile");
    EXPECT_EQ(shownChanged.count(), 1);
    EXPECT_EQ(view.SelectedItems(), QList<ListItem*>{k12});
    EXPECT_EQ(view.SelectedItem(), k12);
    EXPECT_FALSE(view.IsSelected(*k5));

    // A sort under way starts the pass again, in the new order.
    view.SetTextFilter(QStringLiteral("11"));
    QCoreApplication::processEvents();
    view.SetSortKey(0);
    view.SetSortOrder(1);
    view.SetSorted(true);
    view.SetSorted(false);
    ASSERT_TRUE(view.FilterPending());
    finish();
    expectFresh(QStringLiteral("11"), "sorted meanwhile");

    // Narrowing and widening before the one before is done, and the empty text at once.
    view.SetTextFilter(QStringLiteral("123"));
    QCoreApplication::processEvents();
    view.SetTextFilter(QStringLiteral("2"));
    finish();
    expectFresh(QStringLiteral("2"), "wider");
    view.SetTextFilter(QStringLiteral("1"));
    QCoreApplication::processEvents();
    view.SetTextFilter(QString());
    EXPECT_FALSE(view.FilterPending());
    expectFresh(QString(), "no filter");
    // Changes once it is done follow the filter shown, row by row.
    view.SetTextFilter(QStringLiteral("/f3"));
    finish();
    items.Find(QStringLiteral("K10"))->SetSubItems(2, QStringLiteral("/f3/moved"));
    add(QStringLiteral("K700"), QStringLiteral("new"), QString(), QStringLiteral("/f3"));
    items.Find(QStringLiteral("K3"))->SetSubItems(2, QStringLiteral("/elsewhere"));
    expectFresh(QStringLiteral("/f3"), "changed after");
}

// A long list is looked at in pieces on several threads: whatever the needle, the rows
// shown are exactly those a fresh look finds, in list order, the first and last rows of
// the list and of every piece included.
TEST_F(ListViewTest, ALongListFilteredInPiecesShowsWhatAFreshLookFinds) {
    ListItems& items = view.ListItems();
    items.SetFold([](const QString& text) { return text.toCaseFolded(); });
    const int n = 40013;
    for (int i = 1; i <= n; ++i)
        add(QStringLiteral("K%1").arg(i),
            i == 1 || i == n ? QStringLiteral("Edge ZQ %1").arg(i)
                             : QStringLiteral("Item %1").arg(i),
            QString(), QStringLiteral("/f%1").arg(i % 7));
    const auto* shown = qobject_cast<const QAbstractProxyModel*>(view.CurrentView()->model());
    ASSERT_TRUE(shown);
    // Typed one after the other: fresh, narrower, wider, other and empty needles.
    const char* needles[] = {"1", "12", "123", "1234", "23", "2", "zq", "/f3", "9", "", "7"};
    for (const char* typed : needles) {
        const QString needle = QString::fromUtf8(typed);
        view.SetTextFilter(needle);
        for (int turns = 0; view.FilterPending() && turns < 100000; ++turns)
            QCoreApplication::processEvents();
        ASSERT_FALSE(view.FilterPending());
        std::vector<int> expected;
        for (int i = 1; i <= n; ++i) {
            const ListItem& item = *items.Item(i);
            if (item.Text().toCaseFolded().contains(needle) ||
                item.SubItems(2).toCaseFolded().contains(needle))
                expected.push_back(i - 1);
            else
                EXPECT_TRUE(view.RowHidden(item)) << typed << ": " << item.Text().toStdString();
        }
        ASSERT_EQ(shown->rowCount(), int(expected.size())) << typed;
        ASSERT_EQ(view.ShownCount(), int(expected.size())) << typed;
        for (size_t at = 0; at < expected.size(); ++at) {
            const QModelIndex source = shown->mapToSource(shown->index(int(at), 0));
            ASSERT_EQ(source.row(), expected[at]) << typed << " at " << at;
            ASSERT_FALSE(view.RowHidden(*items.Item(expected[at] + 1))) << typed;
        }
    }
}

// The selection through changes of the filter: the selected items it hides lose that
// state, those it keeps shown stay selected, and none it brings back comes back selected,
// whether a few, a long gapped run or every row was selected.
TEST_F(ListViewTest, TheSelectionFollowsTheFilterWhateverItsShape) {
    ListItems& items = view.ListItems();
    items.SetFold([](const QString& text) { return text.toCaseFolded(); });
    const int n = 3000;
    for (int i = 1; i <= n; ++i)
        add(QStringLiteral("K%1").arg(i), QStringLiteral("Item %1").arg(i));
    QItemSelectionModel* sel = view.CurrentView()->selectionModel();
    auto shownIndex = [&](int i) { return items.IndexOf(items.Item(i)); };
    auto finish = [&](const char* needle) {
        view.SetTextFilter(QString::fromUtf8(needle));
        for (int turns = 0; view.FilterPending() && turns < 10000; ++turns)
            QCoreApplication::processEvents();
        ASSERT_FALSE(view.FilterPending());
    };
    const struct {
        const char* name;
        const char* before; // the filter while selecting
        std::function<bool(int)> picked;
        bool whole;
    } cases[] = {
        {"a few", "", [](int i) { return i == 3 || i == 12 || i == 2999; }, false},
        {"every other row", "", [](int i) { return i % 2 == 0; }, false},
        {"every row shown", "2", [](int) { return true; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        finish(c.before);
        sel->clearSelection();
        QItemSelection selection;
        for (int i = 1; i <= n; ++i)
            if (c.picked(i) && shownIndex(i).isValid())
                selection.select(shownIndex(i), shownIndex(i).siblingAtColumn(2));
        if (c.whole) { // as Ctrl+A selects: one range of every row shown
            const QAbstractItemModel* shown = view.CurrentView()->model();
            selection = QItemSelection(shown->index(0, 0), shown->index(view.ShownCount() - 1, 2));
        }
        sel->select(selection, QItemSelectionModel::Select);
        std::vector<bool> was(size_t(n) + 1);
        for (int i = 1; i <= n; ++i)
            was[size_t(i)] = view.IsSelected(*items.Item(i));
        // Narrower, then the whole list again, then narrower once more.
        for (const char* needle : {"1", "", "12"}) {
            finish(needle);
            for (int i = 1; i <= n; ++i) {
                const ListItem& item = *items.Item(i);
                if (view.RowHidden(item))
                    was[size_t(i)] = false;
                ASSERT_EQ(view.IsSelected(item), bool(was[size_t(i)]))
                    << "after \"" << needle << "\": " << item.Text().toStdString();
            }
        }
        EXPECT_EQ(sel->selectedRows().size(), qsizetype(std::count(was.begin(), was.end(), true)));
    }
}

// A sort on a worker: the list keeps its order until the new one is found, then takes it
// in one step. Edits meanwhile are not lost, a newer click takes the place of the one
// under way, and the order is the collator's, stable, over the list as it then is.
TEST_F(ListViewTest, SortOnAWorkerTakesWhatHappensMeanwhile) {
    view.SetSortOnWorker(0);
    ListItems& items = view.ListItems();
    const char* titles[] = {"memo", "Memo", "メモ", "ﾒﾓ", "a", "B", "b", "資料", "10", "9"};
    for (int i = 1; i <= 3000; ++i)
        add(QStringLiteral("K%1").arg(i), QString::fromUtf8(titles[(i * 7) % 10]),
            QString::fromUtf8(titles[i % 3]), QStringLiteral("/d/%1").arg((i * 31) % 500));
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto listed = [&] {
        std::vector<const ListItem*> order;
        for (int i = 1; i <= items.Count(); ++i)
            order.push_back(items.Item(i));
        return order;
    };
    // Waits for the sort, then checks it against `before` sorted the plain way.
    auto expectSorted = [&](std::vector<const ListItem*> before, int column, bool descending,
                            const char* step) {
        for (int turns = 0; view.SortPending() && turns < 20000; ++turns)
            QTest::qWait(1);
        ASSERT_FALSE(view.SortPending()) << step;
        auto text = [column](const ListItem* item) {
            return column == 0 ? item->Text() : item->SubItems(column);
        };
        std::stable_sort(before.begin(), before.end(), [&](const ListItem* a, const ListItem* b) {
            const int c = collator.compare(text(a), text(b));
            return descending ? c > 0 : c < 0;
        });
        EXPECT_TRUE(listed() == before) << step;
    };
    ListItem* chosen = items.Find(QStringLiteral("K1234"));
    view.SetSelectedItem(chosen);

    const std::vector<const ListItem*> unsorted = listed();
    view.SetSortKey(0);
    view.SetSorted(true);
    view.SetSorted(false);
    ASSERT_TRUE(view.SortPending());
    EXPECT_TRUE(listed() == unsorted) << "the order shows only when it is found";
    // Edits before the order arrives: an entry added, one renamed, one removed.
    add(QStringLiteral("K9000"), QStringLiteral("AAA"));
    items.Find(QStringLiteral("K17"))->SetText(QStringLiteral("0 first"));
    items.Remove(QStringLiteral("K18"));
    expectSorted(listed(), 0, false, "edited meanwhile");
    EXPECT_EQ(items.Count(), 3000);
    EXPECT_EQ(view.SelectedItem(), chosen);
    EXPECT_TRUE(view.IsSelected(*chosen));

    // A second click while the first is under way: the last one counts.
    const std::vector<const ListItem*> before = listed();
    view.SetSortKey(2);
    view.SetSorted(true);
    view.SetSortKey(0);
    view.SetSortOrder(1);
    view.SetSorted(false);
    expectSorted(before, 0, true, "second click");
    view.SetSortKey(1);
    view.SetSortOrder(0);
    view.SetSorted(true);
    view.SetSorted(false);
    expectSorted(listed(), 1, false, "kind");
    view.SetSortKey(2);
    view.SetSorted(true);
    view.SetSorted(false);
    expectSorted(listed(), 2, false, "path");
    // The keys the worker made are the items' own: a sort on this thread with them agrees.
    const std::vector<const ListItem*> byPath = listed();
    items.Sort(0, false, collator);
    expectSorted(byPath, 0, false, "by the kept keys");

    // By the path again while a filter is typed: the worker lets go of the title's keys in
    // the blocks into which the filter puts its folded texts; both come out right.
    items.SetFold([](const QString& text) { return text.toCaseFolded(); });
    view.SetSortKey(2);
    view.SetSorted(true);
    view.SetSorted(false);
    ASSERT_TRUE(view.SortPending());
    view.SetTextFilter(QStringLiteral("memo"));
    for (int turns = 0; view.FilterPending() && turns < 20000; ++turns)
        QTest::qWait(1);
    expectSorted(listed(), 2, false, "a filter meanwhile");
    for (int i = 1; i <= items.Count(); ++i) {
        const ListItem* item = items.Item(i);
        ASSERT_EQ(items.IndexOf(item).isValid(), item->Text().toCaseFolded().contains(u"memo"))
            << item->Text().toStdString();
    }
    view.SetTextFilter(QString());
    for (int turns = 0; view.FilterPending() && turns < 20000; ++turns)
        QTest::qWait(1);

    // A list filled anew while the one before is sorted shows in its own order.
    view.SetSortKey(0);
    view.SetSorted(true);
    view.SetSorted(false);
    items.BeginBulk();
    items.Clear();
    for (const char* title : {"c", "a", "b"})
        add(QString::fromUtf8(title), QString::fromUtf8(title));
    items.EndBulk();
    for (int turns = 0; view.SortPending() && turns < 20000; ++turns)
        QTest::qWait(1);
    EXPECT_EQ(this->titles(), (QStringList{"c", "a", "b"}));
}

TEST_F(ListViewTest, DropHighlightFollowsItsItemAndEndsWithIt) {
    add(QStringLiteral("K1"), QStringLiteral("b"));
    ListItem* a = add(QStringLiteral("K2"), QStringLiteral("a"));
    view.SetDropHighlight(a);
    EXPECT_EQ(view.DropHighlight(), a);
    view.SetSortKey(0);
    view.SetSorted(true);
    EXPECT_EQ(view.DropHighlight(), a);
    EXPECT_EQ(a->Index(), 1);
    view.ListItems().Remove(QStringLiteral("K2"));
    EXPECT_EQ(view.DropHighlight(), nullptr);

    ListItem* c = add(QStringLiteral("K3"), QStringLiteral("c"));
    view.SetDropHighlight(c);
    view.ListItems().Clear();
    EXPECT_EQ(view.DropHighlight(), nullptr);
}

TEST_F(ListViewTest, DropTargetIsDrawnDifferently) {
    ListItem* a = add(QStringLiteral("K1"), QStringLiteral("alpha"));
    view.SetView(lvwReport);
    QCoreApplication::processEvents();
    const QRect r = view.CurrentView()->visualRect(view.ListItems().IndexOf(a, 1));
    const QImage before = view.CurrentView()->viewport()->grab(r).toImage();
    view.SetDropHighlight(a);
    const QImage after = view.CurrentView()->viewport()->grab(r).toImage();
    EXPECT_NE(before, after);
}

TEST_F(ListViewTest, ColumnWidthsInTwipsReadBackAsSet) {
    EXPECT_EQ(view.ColumnHeadersCount(), 3);
    const double widths[] = {0, 1000, 1725, 3600};
    for (double w : widths) {
        view.SetColumnWidth(2, w);
        EXPECT_DOUBLE_EQ(view.ColumnWidth(2), w);
    }
    auto* tree = qobject_cast<QTreeView*>((view.SetView(lvwReport), view.CurrentView()));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->header()->sectionSize(1), 240);
    // A width the user drags is read back from the header.
    tree->header()->resizeSection(0, 100);
    EXPECT_DOUBLE_EQ(view.ColumnWidth(1), 1500);
    EXPECT_THROW(view.SetColumnWidth(1, -1), RuntimeError);
    EXPECT_THROW(view.SetColumnWidth(4, 100), RuntimeError);
    EXPECT_THROW(view.ColumnWidth(0), RuntimeError);
}

// Sideways scrolling is for rows wider than the view: columns that fit never show the
// bar, and an empty list shows none however wide its columns are.
TEST_F(ListViewTest, TheDetailsViewScrollsSidewaysOnlyRowsThatDoNotFit) {
    auto* tree = qobject_cast<QTreeView*>((view.SetView(lvwReport), view.CurrentView()));
    ASSERT_NE(tree, nullptr);
    const auto barShown = [&] {
        QCoreApplication::processEvents();
        return tree->horizontalScrollBar()->isVisible();
    };
    struct Case {
        double widths[3];
        bool rows;
        bool bar;
    } cases[] = {
        {{1800, 1500, 2700}, false, false},
        {{1800, 1500, 2700}, true, false},
        {{1800, 1500, 9000}, false, false},
        {{1800, 1500, 9000}, true, true},
    };
    for (const Case& c : cases) {
        view.ListItems().Clear();
        if (c.rows)
            add(QStringLiteral("k1"), QStringLiteral("メモ"), QStringLiteral("ファイル"),
                QStringLiteral("/home/me/memo.txt"));
        for (int col = 1; col <= 3; ++col)
            view.SetColumnWidth(col, c.widths[col - 1]);
        EXPECT_EQ(barShown(), c.bar) << c.widths[2] << " " << c.rows;
    }
    // A filter that shows no row leaves nothing to scroll either.
    view.SetRowFilter([](const ListItem&) { return false; });
    EXPECT_FALSE(barShown());
    view.SetRowFilter({});
    EXPECT_TRUE(barShown());
    // Emptied again: the bar goes, and the header is back at its start.
    view.ListItems().Clear();
    EXPECT_FALSE(barShown());
    EXPECT_EQ(tree->horizontalScrollBar()->value(), 0);
}

TEST_F(ListViewTest, KeysArriveAsVirtualKeyCodesWithTheModifierMask) {
    QSignalSpy spy(&view, &ListView::KeyDown);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int code;
        int shift;
    };
    const Case cases[] = {
        {Qt::Key_Insert, Qt::NoModifier, 45, 0},
        {Qt::Key_Delete, Qt::ShiftModifier, 46, 1},
        {Qt::Key_F2, Qt::ControlModifier, 113, 2},
        {Qt::Key_F2, Qt::AltModifier, 113, 4},
        {Qt::Key_Tab, Qt::NoModifier, 9, 0},
        {Qt::Key_A, Qt::NoModifier, 65, 0},
        {Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier, 90, 3},
        {Qt::Key_7, Qt::NoModifier, 55, 0},
        {Qt::Key_7, Qt::KeypadModifier, 103, 0},
        {Qt::Key_Left, Qt::NoModifier, 37, 0},
        {Qt::Key_Down, Qt::NoModifier, 40, 0},
        {Qt::Key_Return, Qt::NoModifier, 13, 0},
        {Qt::Key_Escape, Qt::NoModifier, 27, 0},
    };
    for (int v : {0, 3}) {
        view.SetView(v);
        for (const Case& c : cases) {
            spy.clear();
            // QTest presses the modifier keys first; the key itself comes last.
            QTest::keyClick(view.CurrentView(), c.key, c.mods);
            ASSERT_GE(spy.count(), 1) << c.key;
            EXPECT_EQ(spy.last()[0].toInt(), c.code) << c.key;
            EXPECT_EQ(spy.last()[1].toInt(), c.shift) << c.key;
        }
    }
}

TEST_F(ListViewTest, PressesClicksAndHeaderClicksRaiseTheirEvents) {
    ListItem* a = add(QStringLiteral("K1"), QStringLiteral("alpha"));
    QSignalSpy down(&view, &ListView::MouseDown);
    QSignalSpy click(&view, &ListView::ItemClick);
    QSignalSpy dbl(&view, &ListView::DblClick);
    QSignalSpy column(&view, &ListView::ColumnClick);
    view.SetView(lvwIcon);
    const QPoint c = centreOf(a);
    QWidget* port = view.CurrentView()->viewport();
    const QPoint inPort = port->mapFrom(&view, c);

    QTest::mousePress(port, Qt::RightButton, Qt::ShiftModifier, inPort);
    QTest::mouseRelease(port, Qt::RightButton, Qt::ShiftModifier, inPort);
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down[0][0].toInt(), 2);
    EXPECT_EQ(down[0][1].toInt(), 1);
    EXPECT_FLOAT_EQ(down[0][2].toFloat(), float(c.x() * 15));
    EXPECT_FLOAT_EQ(down[0][3].toFloat(), float(c.y() * 15));
    EXPECT_EQ(click.count(), 0) << "only a left click is an item click";

    QTest::mouseClick(port, Qt::LeftButton, {}, inPort);
    EXPECT_EQ(down.count(), 2);
    EXPECT_EQ(down[1][0].toInt(), 1);
    ASSERT_EQ(click.count(), 1);
    EXPECT_EQ(click[0][0].value<ListItem*>(), a);

    QTest::mouseDClick(port, Qt::LeftButton, {}, inPort);
    EXPECT_EQ(dbl.count(), 1);

    view.SetView(lvwReport);
    QHeaderView* header = qobject_cast<QTreeView*>(view.CurrentView())->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    ASSERT_EQ(column.count(), 1);
    EXPECT_EQ(column[0][0].toInt(), 3);
}

TEST_F(ListViewTest, DropsOfFileNamesFromOtherProgramsBecomeDataObjects) {
    QSignalSpy spy(&view, &ListView::OLEDragDrop);
    struct Case {
        QList<QUrl> urls;
        QString text;
        Qt::DropActions offered;
        bool raised;
        Qt::DropAction action;
        QStringList files;
    };
    const Case cases[] = {
        {{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/dir/")},
         {},
         Qt::CopyAction | Qt::MoveAction,
         true,
         Qt::CopyAction,
         {"/tmp/a b.txt", "/tmp/dir"}},
        {{QUrl("https://example.org/x"), QUrl::fromLocalFile("/tmp/c")},
         {},
         Qt::LinkAction,
         true,
         Qt::LinkAction,
         {"/tmp/c"}},
        {{QUrl("https://example.org/x")}, {}, Qt::CopyAction, true, Qt::CopyAction, {}},
        // A move would let the source delete what it dragged: refused.
        {{QUrl::fromLocalFile("/tmp/a")}, {}, Qt::MoveAction, false, Qt::IgnoreAction, {}},
        {{}, QStringLiteral("plain text"), Qt::CopyAction, false, Qt::IgnoreAction, {}},
    };
    QWidget* port = view.CurrentView()->viewport();
    for (const Case& c : cases) {
        spy.clear();
        QMimeData mime;
        if (!c.urls.isEmpty())
            mime.setUrls(c.urls);
        if (!c.text.isEmpty())
            mime.setText(c.text);
        // A drop follows the drag's entry, as from the window system.
        QDragEnterEvent enter(QPoint(10, 10), c.offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &enter);
        EXPECT_EQ(enter.isAccepted(), c.raised);
        QDropEvent drop(QPointF(10, 10), c.offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &drop);
        ASSERT_EQ(spy.count(), c.raised ? 1 : 0) << c.urls.size();
        if (!c.raised) {
            EXPECT_FALSE(drop.isAccepted());
            continue;
        }
        EXPECT_EQ(drop.dropAction(), c.action);
        const auto data = spy[0][0].value<DataObject>();
        EXPECT_EQ(data.HasFiles(), !c.files.isEmpty());
        ASSERT_EQ(data.FilesCount(), c.files.size());
        for (int j = 1; j <= data.FilesCount(); ++j)
            EXPECT_EQ(data.Files(j), c.files[j - 1]);
        EXPECT_THROW(data.Files(data.FilesCount() + 1), RuntimeError);
    }
}

} // namespace
