// The filter as you type: which entries a text finds, how the window hides the others
// (and only hides them), the count in the status bar and the keys that reach it.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryFilter.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "startup/Main.h"
#include "support/Latch.h"
#include "support/ScriptedServices.h"
#include "support/StartFixture.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct MatchCase {
    const char* typed;
    const char* title;
    const char* path;
    bool found;
};

const MatchCase matchCases[] = {
    {"ﾒﾓ", "メモ", "/home/me/a.txt", true}, // half-width kana finds full-width
    {"メモ", "ﾒﾓ帳", "/x", true},           // and the other way round
    {"ｶﾞｲﾄﾞ", "ガイド", "/x", true},        // voiced marks compose
    {"ﾊﾟｽ", "パス", "/x", true},            // semi-voiced too
    {"ＭＥＭＯ", "memo", "/x", true},       // full-width Latin, any case
    {"Memo", "ＭＥＭＯ帳", "/x", true},
    {"１２３", "No.123", "/x", true},            // full-width digits
    {"doc", "資料", "/home/me/Documents", true}, // the path counts as well
    {"ÄBC", "äbc", "/x", true},                  // case beyond ASCII
    {"めも", "メモ", "/x", false},               // hiragana is not katakana
    {"メモ ", "メモ", "/x", false},              // a blank is a character
    {"資料", "メモ", "/home/me/memo.txt", false},
};

TEST(FilterMatch, FullAndHalfWidthKanaAndLatinMatchEachOther) {
    for (const MatchCase& c : matchCases) {
        const QString needle = FoldForFilter(QString::fromUtf8(c.typed));
        EXPECT_EQ(EntryMatchesFilter(QString::fromUtf8(c.title), QString::fromUtf8(c.path), needle),
                  c.found)
            << c.typed << " / " << c.title;
    }
    EXPECT_TRUE(EntryMatchesFilter(QStringLiteral("any"), QStringLiteral("/x"), QString()));
}

class FilterTest : public WindowFixture {
protected:
    FilterTest() : WindowFixture({.load = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        memo = tmp.write(QStringLiteral("memo.txt"), "memo");
        DataPath = tmp.write(QStringLiteral("list.tbx"), listBytes());
        load().show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override {
        // No look-up may outlive the list it answers.
        EXPECT_TRUE(WaitForEntryChecks(main->lvView->ListItems()));
        WindowFixture::TearDown();
    }

    // メモ, 資料, ﾒﾓ帳 (code page 932), all on the same file.
    QByteArray listBytes() const {
        const QByteArray p = memo.toUtf8();
        return QByteArray("\x83\x81\x83\x82,2,") + p + "\r\n\x8E\x91\x97\xBF,2," + p +
               "\r\n\xD2\xD3\x92\xA0,2," + p + "\r\n";
    }
    QStringList shownTitles() const {
        QStringList shown;
        const ListItems& items = main->lvView->ListItems();
        for (int i = 1; i <= items.Count(); ++i)
            if (!main->lvView->RowHidden(*items.Item(i)))
                shown << items.Item(i)->Text();
        return shown;
    }
    QString count() const {
        return access().FilterCount().isVisible() ? access().FilterCount().toolTip() : QString();
    }

    QString memo;
};

TEST_F(FilterTest, TypingFiltersEveryViewAndEscShowsAllAgain) {
    QTest::keyClick(main->lvView->CurrentView(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(access().FilterField().hasFocus());
    // Kana arrive as key events carrying their text, one character each.
    for (QChar c : QStringLiteral("ﾒﾓ"))
        QTest::sendKeyEvent(QTest::Click, &access().FilterField(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    EXPECT_EQ(shownTitles(), (QStringList{"メモ", "ﾒﾓ帳"}));
    EXPECT_EQ(count(), QStringLiteral("全 3 件中 2 件を表示"));
    // Beside the field, right of it, both shown at the window's narrowest too; the status
    // bar shows its four panels and no more.
    QCoreApplication::processEvents();
    EXPECT_EQ(access().FilterCount().text(), QStringLiteral("2/3 件"));
    EXPECT_EQ(access().FilterCount().parentWidget(), access().FilterField().parentWidget());
    EXPECT_TRUE(access().FilterField().isVisible());
    EXPECT_GE(access().FilterCount().x(), access().FilterField().geometry().right());
    EXPECT_LE(access().FilterCount().geometry().right(),
              access().FilterCount().parentWidget()->rect().right());
    int panels = 0;
    for (const QWidget* w : main->StatusBar1->findChildren<QWidget*>())
        if (w->isVisible() && w->parentWidget() == main->StatusBar1 && !w->inherits("QSizeGrip"))
            ++panels;
    EXPECT_EQ(panels, StatusBar::PanelCount);
    // The other views hide the same rows: the icon view has one row index per item.
    for (int view : {lvwIcon, lvwSmallIcon, lvwList, lvwReport}) {
        main->Menu_View_lvView(ViewMenuItem(view));
        auto* shown = main->lvView->CurrentView();
        int visible = 0;
        for (int row = 0; row < 3; ++row)
            if (shown->visualRect(shown->model()->index(row, 0)).isValid())
                ++visible;
        EXPECT_EQ(visible, 2) << view;
    }

    QTest::keyClick(&access().FilterField(), Qt::Key_Escape);
    EXPECT_EQ(access().FilterField().text(), QString());
    EXPECT_EQ(shownTitles(), (QStringList{"メモ", "資料", "ﾒﾓ帳"}));
    EXPECT_EQ(count(), QString());

    // Esc in the list ends a filter too.
    access().FilterField().setText(QStringLiteral("資"));
    EXPECT_EQ(shownTitles(), QStringList{"資料"});
    QTest::keyClick(main->lvView->CurrentView(), Qt::Key_Escape);
    EXPECT_EQ(shownTitles().size(), 3);
}

TEST_F(FilterTest, TheCountFollowsAFilterWorkedOutBetweenKeys) {
    main->lvView->SetFilterSlice(1);
    access().FilterField().setText(QStringLiteral("メ"));
    access().FilterField().setText(QStringLiteral("メモ"));
    EXPECT_TRUE(main->lvView->FilterPending());
    for (int turns = 0; main->lvView->FilterPending() && turns < 100; ++turns)
        QCoreApplication::processEvents();
    EXPECT_EQ(shownTitles(), (QStringList{"メモ", "ﾒﾓ帳"}));
    EXPECT_EQ(count(), QStringLiteral("全 3 件中 2 件を表示"));
}

TEST_F(FilterTest, HiddenEntriesStaySavedNumberedAndUnselectable) {
    main->lvView->SetSelectedItem(main->lvView->ListItems().Item(2)); // 資料
    access().FilterField().setText(QStringLiteral("メモ"));
    // A hidden entry cannot stay the target of the commands.
    EXPECT_EQ(main->lvView->SelectedItem(), nullptr);
    svc.messageAnswers = {IDYES};
    main->Menu_Edit_Delete();
    EXPECT_EQ(main->lvView->ListItems().Count(), 3);

    // A new entry goes to the end, numbered after every entry, and the filter decides
    // whether it shows.
    main->lvView_OLEDragDrop(DataObject({memo}));
    const ListItems& items = main->lvView->ListItems();
    ASSERT_EQ(items.Count(), 4);
    EXPECT_EQ(items.Item(4)->Key(), QStringLiteral("KEY@4"));
    EXPECT_EQ(main->LastItemNo, 4);
    EXPECT_TRUE(main->lvView->RowHidden(*items.Item(4))); // its title is the path
    EXPECT_EQ(count(), QStringLiteral("全 4 件中 2 件を表示"));
    access().FilterField().setText(QStringLiteral("MEMO"));
    EXPECT_EQ(shownTitles(), (QStringList{"メモ", "資料", "ﾒﾓ帳", memo})); // all by path

    // Saving while filtered writes every entry.
    access().FilterField().setText(QStringLiteral("資料"));
    main->SaveData();
    EXPECT_FALSE(main->DataChanged);
    const QByteArray p = memo.toUtf8();
    EXPECT_EQ(tmp.read(QStringLiteral("list.tbx")), listBytes() + p + ",2," + p + "\r\n");

    // Reloading keeps the filter on the new items.
    main->LoadData();
    EXPECT_EQ(shownTitles(), QStringList{"資料"});
    EXPECT_EQ(count(), QStringLiteral("全 4 件中 1 件を表示"));
}

// The program's own start with an entry file that does not answer yet.
using FilterAtStartTest = StartFixture;

// While the start's read runs, the filter field takes its keys without waiting for the
// read: Esc in it clears it and leaves it for the list, as it always does, and the read
// goes on; a filter typed meanwhile shows its part of the list once it is read.
TEST_F(FilterAtStartTest, TheFilterFieldTakesItsKeysWhileTheStartsReadRuns) {
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile({{"mine", 2, tmp.path()}, {"yours", 2, tmp.path()}}, bytes));
    const QString list = tmp.write(QStringLiteral("list.tbx"), bytes);
    autoOpen(list);
    latch.hold(list);
    Main();
    ASSERT_TRUE(MainWindow());
    frm_Main& window = *MainWindow();
    ASSERT_TRUE(spinUntil([&] { return latch.waiting(list); }));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const ListReading& reading = ListReading::Of(window);
    QLineEdit& field = WindowAccess(window).FilterField();
    // Were a key to wait for the read, the read ends here, and the checks below fail
    // instead of the test hanging.
    QTimer::singleShot(5000, &window, [&] { latch.release(list); });

    QTest::keyClick(window.lvView->CurrentView(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(field.hasFocus());
    QTest::keyClicks(&field, QStringLiteral("mi"));
    EXPECT_TRUE(reading.Loading()) << "the key waited for the read";
    EXPECT_EQ(field.text(), QStringLiteral("mi"));
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_TRUE(reading.Loading()) << "Esc in the filter field gave the read up";
    EXPECT_EQ(field.text(), QString());
    EXPECT_TRUE(window.lvView->CurrentView()->hasFocus());

    QTest::keyClick(window.lvView->CurrentView(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(&field, QStringLiteral("you"));
    EXPECT_TRUE(reading.Loading());
    latch.release(list);
    ASSERT_TRUE(spinUntil([&] { return !reading.Loading(); }));
    const ListItems& items = window.lvView->ListItems();
    ASSERT_EQ(items.Count(), 2);
    EXPECT_TRUE(window.lvView->RowHidden(*items.Item(1)));
    EXPECT_FALSE(window.lvView->RowHidden(*items.Item(2)));
    EXPECT_EQ(WindowAccess(window).FilterCount().toolTip(), QStringLiteral("全 2 件中 1 件を表示"));
    EXPECT_EQ(DataPath, list);
}

} // namespace
