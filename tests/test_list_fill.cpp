// A long list is put in a slice at a time between input events. A command that acts on the
// list while it fills sees the whole list: nothing it saves, sorts, filters or adds to is
// half a list (select all selects every entry), and a list loaded in its place takes
// nothing from the one being filled.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/frm_Main.h"
#include "support/Latch.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QTest>
#include <functional>

using namespace platform;

namespace {

constexpr int Entries = 2 * ListReading::SliceRows + 500;

class ListFillTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        std::vector<Entry> entries;
        for (int i = 1; i <= Entries; ++i)
            entries.push_back({QStringLiteral("メモ %1").arg(i), 2,
                               tmp.file(QStringLiteral("gone/memo-%1.txt").arg(i))});
        ASSERT_TRUE(FormatEntryFile(entries, bytes));
        list = tmp.write(QStringLiteral("list.tbx"), bytes);
    }
    // Loads the long list: LoadData returns with its first slice in, the rest to come.
    void startLoad() {
        DataPath = list;
        main->LoadData();
        ASSERT_TRUE(ListReading::Of(*main).Loading());
        ASSERT_EQ(items().Count(), ListReading::SliceRows);
    }
    bool filling() const { return ListReading::Of(*main).Loading(); }
    QStringList titles() const {
        QStringList out;
        for (int i = 1; i <= items().Count(); ++i)
            out << items().Item(i)->Text();
        return out;
    }

    QByteArray bytes;
    QString list;
};

TEST_F(ListFillTest, FillsBetweenEventsAndEndsWhole) {
    startLoad();
    ASSERT_TRUE(spinUntil([&] { return !filling(); }));
    ASSERT_EQ(items().Count(), Entries);
    EXPECT_EQ(main->LastItemNo, Entries);
    for (int i : {1, ListReading::SliceRows + 1, Entries})
        EXPECT_EQ(items().Item(i)->Text(), QStringLiteral("メモ %1").arg(i));
    // The look-ups, started while the list fills, reach every item.
    ASSERT_TRUE(EntryChecks::Of(items()).Wait());
    for (int i = 1; i <= Entries; ++i)
        ASSERT_FALSE(items().Item(i)->Pending()) << i;
}

TEST_F(ListFillTest, ACommandWhileFillingSeesTheWholeList) {
    const struct {
        const char* name;
        std::function<void()> command;
        std::function<void()> check;
        int count;
    } cases[] = {
        {"save", [this] { EXPECT_TRUE(access().Write()); },
         [this] { EXPECT_EQ(tmp.read(QStringLiteral("list.tbx")), bytes); }, Entries},
        {"sort", [this] { main->lvView_ColumnClick(1); },
         [this] {
             // In the order a sort of the whole list gives.
             const QStringList sorted = titles();
             DataPath = list;
             main->LoadData();
             ASSERT_TRUE(spinUntil([&] { return !filling(); }));
             main->LastSortKey = -1;
             main->lvView_ColumnClick(1);
             EXPECT_EQ(sorted, titles());
         },
         Entries},
        {"filter",
         [this] { access().FilterField().setText(QStringLiteral("メモ %1").arg(Entries)); },
         [this] {
             // The filter itself looks at a long list between events.
             ASSERT_TRUE(spinUntil([&] { return !main->lvView->FilterPending(); }));
             EXPECT_EQ(main->lvView->ShownCount(), 1);
         },
         Entries},
        {"select all",
         [this] {
             QAbstractItemView* view = main->lvView->CurrentView();
             view->setFocus();
             QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
         },
         [this] { EXPECT_EQ(main->lvView->SelectedItems().size(), Entries); }, Entries},
        {"add", [this] { access().AddEntry(QStringLiteral("新しい"), 1, tmp.path()); },
         [this] {
             EXPECT_EQ(items().Item(Entries)->Text(), QStringLiteral("メモ %1").arg(Entries));
             EXPECT_EQ(items().Item(Entries + 1)->Text(), QStringLiteral("新しい"));
         },
         Entries + 1},
        {"load another list",
         [this] {
             QByteArray one;
             ASSERT_TRUE(FormatEntryFile({{QStringLiteral("ひとつ"), 1, tmp.path()}}, one));
             DataPath = tmp.write(QStringLiteral("one.tbx"), one);
             main->LoadData();
         },
         [this] { EXPECT_EQ(items().Item(1)->Text(), QStringLiteral("ひとつ")); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        access().FilterField().clear();
        startLoad();
        c.command();
        EXPECT_FALSE(filling());
        EXPECT_EQ(items().Count(), c.count);
        c.check();
        // Nothing of the fill comes after the command.
        QCoreApplication::processEvents();
        EXPECT_EQ(items().Count(), c.count);
    }
}

} // namespace
