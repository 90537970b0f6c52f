// The list's views, the one-time sort by a column header and the drop highlight.

#include "entries/Entry.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/Toolbar.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Leaves out only the settings file, so the main window is already loaded when a test body starts.
class PresentationTest : public WindowFixture {
protected:
    PresentationTest() : WindowFixture({.settingsFile = false}) {}

    // Reads one column from top to bottom in the list's current order. Column 0 is the title, held
    // as the item's text, and higher numbers are sub-items. Items count from 1.
    QStringList column(int sub) {
        QStringList out;
        for (int i = 1; i <= items().Count(); ++i)
            out << (sub == 0 ? items().Item(i)->Text() : items().Item(i)->SubItems(sub));
        return out;
    }
};

TEST_F(PresentationTest, ViewCommandMovesCheckMarkAndButtonTogether) {
    // Every view from every view, the same one included.
    for (int from = lvwIcon; from <= lvwReport; ++from) {
        for (int to = lvwIcon; to <= lvwReport; ++to) {
            // Puts the window in the starting view. When both views are the same, the second
            // command must leave the mark and button on, not toggle them off.
            main->Menu_View_lvView(ViewMenuItem(from));
            main->Menu_View_lvView(ViewMenuItem(to));
            EXPECT_EQ(main->lvView->View(), to);
            for (int v = lvwIcon; v <= lvwReport; ++v) {
                EXPECT_EQ(main->mnu_300x->Item(ViewMenuItem(v))->isChecked(), v == to)
                    << from << "->" << to;
                EXPECT_EQ(main->Toolbar1->Buttons(ViewButton(v)).Value(), v == to ? 1 : 0)
                    << from << "->" << to;
            }
        }
    }
    // The loop shows only that ViewButton is consistent; the keys tie its first and last results
    // to the intended buttons.
    EXPECT_EQ(main->Toolbar1->Buttons(ViewButton(lvwIcon)).Key(), QStringLiteral("ViewIcon"));
    EXPECT_EQ(main->Toolbar1->Buttons(ViewButton(lvwReport)).Key(), QStringLiteral("ViewReport"));
}

TEST_F(PresentationTest, HeaderClicksSortOnceByColumnAndDirection) {
    // Added in neither title nor path order, and the two orders differ, so a sort by the wrong
    // column cannot pass.
    access().AddEntry(QStringLiteral("beta"), KindFolder, QStringLiteral("/c"));
    access().AddEntry(QStringLiteral("Alpha"), KindDataFile, QStringLiteral("/b.tbx"));
    access().AddEntry(QStringLiteral("gamma"), KindFolder, QStringLiteral("/a"));
    const QStringList up = {QStringLiteral("Alpha"), QStringLiteral("beta"),
                            QStringLiteral("gamma")};
    const QStringList down = {QStringLiteral("gamma"), QStringLiteral("beta"),
                              QStringLiteral("Alpha")};
    const QStringList byPath = {QStringLiteral("/a"), QStringLiteral("/b.tbx"),
                                QStringLiteral("/c")};

    // One header click and what must follow: order is 0 for ascending and 1 for descending, and
    // sub is the column to read back, one less than the header.
    struct Step {
        int header; // 1-based
        int order;
        int sub;
        QStringList expected;
    };
    const Step steps[] = {
        {1, 0, 0, up},     // first click ascends
        {1, 1, 0, down},   // same column again: descending
        {1, 0, 0, up},     // and a third time ascending again
        {3, 0, 2, byPath}, // another column starts ascending
        {1, 0, 0, up},     // back to the title: ascending, not turned round
    };
    // No column has been clicked yet. Were this 0, the first click on header 1 would look like a
    // repeat and sort descending.
    EXPECT_EQ(main->LastSortKey, -1);
    for (const auto& s : steps) {
        main->lvView_ColumnClick(s.header);
        EXPECT_EQ(main->lvView->SortKey(), s.header - 1);
        EXPECT_EQ(main->lvView->SortOrder(), s.order);
        EXPECT_EQ(main->LastSortKey, s.header - 1);
        EXPECT_FALSE(main->lvView->Sorted());
        EXPECT_EQ(column(s.sub), s.expected) << s.header;
    }
    // Sorting rearranges the list without marking the data as changed.
    EXPECT_FALSE(main->DataChanged);

    // Not kept sorted: a later entry goes to the end.
    access().AddEntry(QStringLiteral("aardvark"), KindFolder, QStringLiteral("/0"));
    // In ascending title order it would come first, so its last place shows that the sort is not
    // applied again.
    EXPECT_EQ(column(0).last(), QStringLiteral("aardvark"));
}

TEST_F(PresentationTest, ItemClickRemovesTheDropHighlight) {
    access().AddEntry(QStringLiteral("a"), KindFolder, QStringLiteral("/a"));
    ListItem* item = items().Item(1);
    // Set by hand, without a drag, so that the click alone has to clear it.
    main->lvView->SetDropHighlight(item);
    main->lvView_ItemClick(item);
    EXPECT_EQ(main->lvView->DropHighlight(), nullptr);
}

} // namespace
