// The main window and its controls driven with real input events: double-clicks beside
// the last column, press-drags, titles cut to their cells, status-bar clicks, the View
// menu's marks, Esc on the About box, the Japanese Gothic substitutes and the owner of a
// message box.

#include "about/frm_About.h"
#include "mainwindow/frm_Main.h"
#include "platform/desktop/Fonts.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/Window.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Shared ground for the tests that send mouse events to the main window: SetUp gives it a fixed
// size and shows it, addEntries fills the list, and view() with rowCentre() turns a row number
// into a point in viewport coordinates.
class WindowInput : public WindowFixture {
protected:
    // The base SetUp comes first, as `main` is used right after it. Handling the pending events
    // lets the shown window lay itself out before a test asks for coordinates.
    void SetUp() override {
        WindowFixture::SetUp();
        main->resize(640, 400);
        main->show();
        QCoreApplication::processEvents();
    }

    // Each name serves twice, as the entry's title and as the stem of a file written for it, so a
    // test can tell from an opened path which row it came from.
    void addEntries(std::initializer_list<const char*> names) {
        for (const char* n : names)
            access().AddEntry(QString::fromUtf8(n), 2,
                              tmp.write(QString::fromUtf8(n) + QStringLiteral(".txt"), "x"));
        QCoreApplication::processEvents();
    }
    // Looked up at each call, because switching the view mode can change which widget is current.
    QAbstractItemView* view() { return main->lvView->CurrentView(); }
    // The centre of row `row` (1-based) in the viewport.
    QPoint rowCentre(int row) {
        // Model rows count from 0, so row 2 is index 1.
        return view()->visualRect(view()->model()->index(row - 1, 0)).center();
    }
};

TEST_F(WindowInput, DoubleClickBesideTheLastColumnOpensTheRow) {
    addEntries({"メモ", "資料"});
    // These widths are not viewport pixels: three columns of 900 must end left of x = 400, which
    // the check on `beside` confirms.
    for (int c = 1; c <= 3; ++c)
        main->lvView->SetColumnWidth(c, 900);
    QCoreApplication::processEvents();
    const QPoint beside(400, rowCentre(2).y());
    ASSERT_FALSE(view()->indexAt(beside).isValid()) << "the point must lie beside the columns";
    // The first click of the pair is sent as its own press and release, so the view sees the whole
    // sequence and not just a lone double-click event.
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, beside);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, beside);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, beside);
    const auto opened = svc.callsOf(QStringLiteral("ShellExecute"));
    // Exactly one call: the row opens once for the whole sequence, not once for each click.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].args.value(1).endsWith(QStringLiteral("資料.txt")))
        << opened[0].args.value(1).toStdString();
}

// Which rows a drag selects is left open here. The test records what looks selected after the drag
// and requires Delete to take exactly that.
TEST_F(WindowInput, WhatLooksSelectedAfterAPressDragIsWhatDeleteTakes) {
    addEntries({"A", "B", "C", "D"});
    QWidget* vp = view()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, rowCentre(1));
    // The press itself puts the drop highlight on the pressed row; without it the later check for
    // a leftover highlight would prove nothing.
    ASSERT_EQ(main->lvView->DropHighlight(), main->lvView->SelectedItem());
    for (int row : {2, 3})
        QTest::mouseMove(vp, rowCentre(row));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowCentre(3));
    const QList<ListItem*> selected = main->lvView->SelectedItems();
    ASSERT_FALSE(selected.isEmpty());
    // A drop highlight left behind is on a selected row: nothing else looks selected.
    ListItem* highlight = main->lvView->DropHighlight();
    EXPECT_TRUE(highlight == nullptr || selected.contains(highlight));
    QStringList shown;
    // Titles are kept instead of pointers, since the items are about to be deleted. The four
    // titles differ, so each identifies its row.
    for (const ListItem* item : selected)
        shown << item->Text();

    // The answer has to be queued before the command runs, because the question is asked inside
    // it.
    svc.messageAnswers = {IDYES};
    main->Menu_Edit_Delete();
    QStringList left;
    for (int i = 1; i <= items().Count(); ++i)
        left << items().Item(i)->Text();
    // The count and the loop below work together: with two rows shown selected, two must remain
    // and neither may be one of those two.
    EXPECT_EQ(left.size(), 4 - shown.size());
    for (const QString& title : std::as_const(shown))
        EXPECT_FALSE(left.contains(title)) << title.toStdString();
    // The pointer never reached the fourth row, so it must survive.
    EXPECT_TRUE(left.contains(QStringLiteral("D")));
}

// A long title in the small-icon view stays inside its cell, with its whole text in a
// tooltip; a short one has none.
TEST_F(WindowInput, LongTitlesAreCutToTheirCellWithTheWholeTextInATooltip) {
    const QString longTitle =
        QStringLiteral("とても長いタイトルの登録データはとなりの項目に重ならない");
    access().AddEntry(longTitle, 2, tmp.write(QStringLiteral("long.txt"), "x"));
    main->Menu_View_lvView(ViewMenu::SmallIcon);
    QCoreApplication::processEvents();
    auto* list = qobject_cast<QListView*>(view());
    ASSERT_NE(list, nullptr);
    const int cell = list->gridSize().width();
    // A view without a grid reports a width that is not positive, and the scan below would then
    // start in the wrong place.
    ASSERT_GT(cell, 0);
    QImage shot(list->viewport()->size(), QImage::Format_RGB32);
    list->viewport()->render(&shot);
    // With a single entry in the view, the bottom right corner is empty and gives the background
    // colour.
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    for (int y = 0; y < list->gridSize().height(); ++y)
        for (int x = cell; x < shot.width(); ++x)
            ASSERT_EQ(shot.pixel(x, y), background) << "drawn beyond its cell at " << x << "," << y;

    // Added only after the pixel scan, as its cell could lie in the area that had to be blank.
    access().AddEntry(QStringLiteral("短い"), 2, tmp.write(QStringLiteral("s.txt"), "x"));
    QCoreApplication::processEvents();
    // Sends the tooltip event directly, so there is no hover delay to wait for; an empty string
    // means that no tooltip is up.
    auto tooltipOf = [list](int row) {
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The short title is asked first: a tooltip still showing from the long one would be read as
    // its own.
    EXPECT_EQ(tooltipOf(1), QString());
    EXPECT_EQ(tooltipOf(0), longTitle);
    QToolTip::hideText();
}

TEST(StatusBarClick, IsALeftPressAndReleaseOnThePanel) {
    StatusBar bar;
    bar.resize(400, 24);
    bar.show();
    QCoreApplication::processEvents();
    QList<QLabel*> panels = bar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GE(panels.size(), 2);
    struct Case {
        const char* what;
        Qt::MouseButton button;
        int pressOn, releaseOn; // panels, 0-based; -1 releases outside the pressed panel
        int clicks;
    };
    const Case cases[] = {{"left press and release", Qt::LeftButton, 0, 0, 1},
                          {"right button", Qt::RightButton, 0, 0, 0},
                          {"middle button", Qt::MiddleButton, 1, 1, 0},
                          {"released away from the panel", Qt::LeftButton, 0, -1, 0},
                          {"released on another panel", Qt::LeftButton, 0, 1, 0}};
    for (const Case& c : cases) {
        // A new spy for each case starts the count at zero.
        QSignalSpy spy(&bar, &StatusBar::PanelClick);
        QLabel* pressed = panels[c.pressOn];
        QTest::mousePress(pressed, c.button, {}, pressed->rect().center());
        EXPECT_EQ(spy.count(), 0) << c.what << ": fired on the press";
        // The point is relative to the pressed panel, which still receives the release, as a
        // widget holding the mouse does.
        if (c.releaseOn < 0)
            QTest::mouseRelease(pressed, c.button, {}, QPoint(-20, -20));
        else
            QTest::mouseRelease(panels[c.releaseOn], c.button, {},
                                panels[c.releaseOn]->rect().center());
        ASSERT_EQ(spy.count(), c.clicks) << c.what;
        if (c.clicks) {
            // The signal counts panels from 1, so a click on `panels[0]` reports 1.
            EXPECT_EQ(spy.at(0).at(0).toInt(), c.pressOn + 1) << c.what;
        }
    }
}

// An unchecked item shows what an item without a check shows: no empty box.
TEST(ViewMenuMarks, OnlyACheckedItemShowsAMark) {
    // Both items carry the same text and only the first is checkable, so any difference between
    // their gutters comes from the mark.
    QWidget owner;
    MenuArray menu(QStringLiteral("表示"), {QStringLiteral("詳細"), QStringLiteral("詳細")},
                   &owner);
    menu.SetCheckable(1, true);
    QMenu* m = menu.Menu();
    m->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    auto gutter = [m](int item) {
        // The check column, inside the item and clear of the menu's frame.
        const QRect r = m->actionGeometry(m->actions().at(item - 1)).adjusted(2, 2, 0, -2);
        return m->grab(QRect(r.left(), r.top(), r.height() + 4, r.height())).toImage();
    };
    EXPECT_EQ(gutter(1), gutter(2)) << "an unchecked item draws a mark or a box";
    menu.Item(1)->setChecked(true);
    m->update();
    EXPECT_NE(gutter(1), gutter(2)) << "a checked item draws no mark";
    m->hide();
}

TEST(AboutBox, EscapeDoesNothingAndEnterCloses) {
    ScriptedServices svc;
    // A global, set here so that earlier tests cannot influence the box.
    HiddenOption = false;
    frm_About box;
    box.Form_Load();
    box.show();
    QCoreApplication::processEvents();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
}

TEST(Fonts, TheFormsJapaneseFacesComeFromAnInstalledJapaneseGothic) {
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    if (!japanese.contains(QStringLiteral("IPAPGothic")) &&
        !japanese.contains(QStringLiteral("IPAGothic")))
        GTEST_SKIP() << "no IPA Gothic font installed";
    // Must precede the fonts made below, which are resolved through the substitutions.
    InstallFontSubstitutions();
    for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "MS PGothic"}) {
        // QFontInfo names the family really used, whereas QFont would just repeat the one
        // requested.
        const QFontInfo used(QFont(QString::fromUtf8(face)));
        EXPECT_TRUE(japanese.contains(used.family(), Qt::CaseInsensitive))
            << face << " is drawn with " << used.family().toStdString();
    }
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ Ｐゴシック"))).family(),
              QStringLiteral("IPAPGothic"));
}

TEST(OwnerWindow, IsTheModalDialogElseTheMainWindow) {
    QMainWindow mainWindow;
    mainWindow.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(OwnerWindow(), &mainWindow);
    // Declared after its parent, so it is destroyed first and the parent never tries to delete it.
    QDialog dialog(&mainWindow);
    dialog.setModal(true);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(OwnerWindow(), &dialog);
    // Hiding the dialog, without destroying it, must be enough to hand ownership back to the main
    // window.
    dialog.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(OwnerWindow(), &mainWindow);
}

} // namespace
