// Image lists changed while a long list takes its looks in batches: the views are told
// the changed rows and that the pictures changed, not that every row did, and what shows
// is drawn again with the new pictures.

#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/RuntimeError.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QIcon filled(const QColor& color) {
    QPixmap pm(16, 16);
    pm.fill(color);
    return QIcon(pm);
}

} // namespace

TEST(ListPictures, QuietImageChangesRedrawWhatShowsWithoutTouchingEveryRow) {
    ListImages icons(QSize(32, 32));
    ListImages small(QSize(16, 16));
    for (ListImages* images : {&icons, &small}) {
        images->Add(QString(), filled(Qt::white));
        images->Add(QString(), filled(Qt::blue));
    }
    ListView view;
    view.SetIcons(&icons);
    view.SetSmallIcons(&small);
    view.AddColumnHeader(QStringLiteral("title"));
    view.SetColumnWidth(1, 2000);
    view.SetView(3);
    ListItems& items = view.ListItems();
    for (int i = 1; i <= 1000; ++i)
        items.Add(QStringLiteral("k%1").arg(i), QStringLiteral("item %1").arg(i), 1)
            ->SetSmallIcon(1);
    items.Item(1)->SetSmallIcon(2);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Unselected (the list selects its first row as it takes the focus): a selected
    // picture is drawn tinted.
    QCoreApplication::processEvents();
    view.SetSelectedItem(nullptr);
    QCoreApplication::processEvents();

    QSignalSpy rows(&items, &QAbstractItemModel::dataChanged);
    QSignalSpy pictures(&items, &ListItems::PicturesChanged);
    items.BeginQuiet();
    items.Item(500)->SetSmallIcon(2);
    // The picture row 1 shows is replaced.
    small.TruncateTo(1);
    small.Add(QString(), filled(Qt::red));
    items.EndQuiet();

    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0).at(0).toModelIndex().row(), 499);
    EXPECT_EQ(rows.at(0).at(1).toModelIndex().row(), 499);
    EXPECT_EQ(pictures.count(), 1);

    // What the window shows, not a fresh rendering: the row must have been drawn again.
    const QRect icon = view.findChild<QTreeView*>()->visualRect(items.IndexOf(items.Item(1)));
    QWidget* viewport = view.findChild<QTreeView*>()->viewport();
    const QPoint at = viewport->mapTo(view.window(), icon.topLeft() + QPoint(8, 8));
    auto shown = [&] {
        const QImage image =
            view.window()->windowHandle()->screen()->grabWindow(view.window()->winId()).toImage();
        return QColor(image.pixel(at * image.devicePixelRatio()));
    };
    // The current row is drawn tinted.
    auto near = [](const QColor& c, const QColor& want) {
        return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                   std::abs(c.blue() - want.blue()) <
               96;
    };
    EXPECT_TRUE(near(shown(), Qt::blue)) << "before: " << shown().name().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(shown(), Qt::red); }, 5000))
        << "after: " << shown().name().toStdString();
}

// A picture appended (as each answered file adds its own) changes what no row shows: the
// rows told are the ones given it, and no repaint of the whole list is asked; a row
// given an index before its picture was there shows the picture once it is.
TEST(ListPictures, AnAppendedPictureChangesOnlyTheRowsGivenIt) {
    ListImages icons(QSize(32, 32));
    ListImages small(QSize(16, 16));
    for (ListImages* images : {&icons, &small})
        images->Add(QString(), filled(Qt::white));
    ListItems items;
    items.SetIcons(&icons);
    items.SetSmallIcons(&small);
    for (int i = 1; i <= 100; ++i)
        items.Add(QStringLiteral("k%1").arg(i), QStringLiteral("item %1").arg(i), 1);
    ListItem* early = items.Item(7);
    early->SetPending(true); // drawn greyed, from a cache of greyed pictures
    early->SetSmallIcon(2);
    const QModelIndex earlyIndex = items.IndexOf(early);
    EXPECT_TRUE(items.data(earlyIndex, Qt::DecorationRole).value<QIcon>().pixmap(16).isNull());

    QSignalSpy rows(&items, &QAbstractItemModel::dataChanged);
    QSignalSpy pictures(&items, &ListItems::PicturesChanged);
    items.BeginQuiet();
    for (ListImages* images : {&icons, &small})
        images->Add(QString(), filled(Qt::red));
    items.Item(50)->SetSmallIcon(2);
    items.EndQuiet();
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0).at(0).toModelIndex().row(), 49);
    EXPECT_EQ(rows.at(0).at(1).toModelIndex().row(), 49);
    EXPECT_EQ(pictures.count(), 0);

    // Outside a quiet spell too.
    small.Add(QString(), filled(Qt::green));
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(pictures.count(), 0);

    const QImage greyed =
        items.data(earlyIndex, Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    ASSERT_FALSE(greyed.isNull());
    EXPECT_GT(QColor(greyed.pixel(8, 8)).red(), 0); // the red picture, greyed
}

// Keys are found as a plain list of keys would find them, through adding, removing from
// the end and from the middle, and cutting back, whether a key is an image's own number
// ("KEY7" on image 7, found without hashing), another's, or no such number at all.
TEST(ListPictures, KeysAreFoundAsInAListOfKeys) {
    const QStringList candidates = {QString(),
                                    QStringLiteral("TBX"),
                                    QStringLiteral("KEY0"),
                                    QStringLiteral("KEY01"),
                                    QStringLiteral("KEY"),
                                    QStringLiteral("KEYx"),
                                    QStringLiteral("key3"),
                                    QStringLiteral("KEY99999")};
    QStringList keys = candidates;
    for (int n = 1; n <= 40; ++n)
        keys << QStringLiteral("KEY%1").arg(n) << QStringLiteral("name%1").arg(n);
    ListImages images(QSize(16, 16));
    QStringList model; // the keys of the images, in order
    const QIcon picture = filled(Qt::red);
    std::srand(20);
    for (int step = 0; step < 6000; ++step) {
        const int op = std::rand() % 20;
        if (op < 14 || model.isEmpty()) {
            // Mostly the next image's own number, as a loaded list adds them.
            const QString key = std::rand() % 2 ? QStringLiteral("KEY%1").arg(model.size() + 1)
                                                : keys[std::rand() % keys.size()];
            const bool taken = !key.isEmpty() && model.contains(key);
            if (taken) {
                EXPECT_THROW(images.Add(key, picture), RuntimeError) << key.toStdString();
            } else {
                EXPECT_EQ(images.Add(key, picture), model.size() + 1);
                model << key;
            }
        } else if (op < 19) {
            const int index = op < 17 ? int(model.size()) : 1 + std::rand() % int(model.size());
            images.Remove(index);
            model.removeAt(index - 1);
        } else {
            const int count = std::rand() % (int(model.size()) + 1);
            images.TruncateTo(count);
            model = model.mid(0, count);
        }
        ASSERT_EQ(images.Count(), model.size());
        for (const QString& key : keys)
            ASSERT_EQ(images.IndexOfKey(key), key.isEmpty() ? 0 : int(model.indexOf(key)) + 1)
                << "step " << step << ", key " << key.toStdString();
    }
}
