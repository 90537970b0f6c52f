// Keyboard use of the main window: Enter opens, the Menu key and Shift+F10 open the
// list's popup at the selected item, Ctrl+N/O/S run the file commands, and the list's
// own keys run once although their menu items show them. All through real key events.

#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class KeyboardTest : public WindowFixture {
protected:
    // The hidden option's status texts show what the commands did.
    KeyboardTest() : WindowFixture({.hiddenOption = true}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        first = tmp.write(QStringLiteral("first.txt"), "1");
        second = tmp.write(QStringLiteral("second.txt"), "2");
        access().AddEntry(QStringLiteral("一番"), 2, first);
        access().AddEntry(QStringLiteral("二番"), 2, second);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        list()->setFocus();
    }

    QAbstractItemView* list() const { return main->lvView->CurrentView(); }
    ListItem* item(int i) const { return items().Item(i); }
    void select(int i) { main->lvView->SetSelectedItem(i ? item(i) : nullptr); }
    // Where item `i` shows on the screen.
    QRect onScreen(int i) const {
        const QRect r = list()->visualRect(items().IndexOf(item(i), 0));
        return QRect(list()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QString first, second;
};

TEST_F(KeyboardTest, EnterOpensTheSelectedEntryAsADoubleClickDoes) {
    select(2);
    QTest::keyClick(list(), Qt::Key_Return);
    QTest::keyClick(list(), Qt::Key_Enter, Qt::KeypadModifier);
    const auto opened = svc.callsOf(QStringLiteral("ShellExecute"));
    ASSERT_EQ(opened.size(), 2u);
    for (const ServiceCall& c : opened)
        EXPECT_EQ(c.args.value(1), second);

    // Nothing selected, or a modifier held: nothing opens.
    svc.clear();
    QTest::keyClick(list(), Qt::Key_Return, Qt::ShiftModifier);
    select(0);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(svc.calls.empty());
}

TEST_F(KeyboardTest, MenuKeyAndShiftF10OpenThePopupAtTheSelectedItem) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    for (const Case& c :
         {Case{Qt::Key_Menu, Qt::NoModifier}, Case{Qt::Key_F10, Qt::ShiftModifier}}) {
        svc.clear();
        select(2);
        svc.popupAnswers = {ListPopup::Delete};
        svc.messageAnswers = {IDNO}; // 削除しますか？
        QTest::keyClick(list(), c.key, c.mods);
        const auto popups = svc.callsOf(QStringLiteral("PopupMenu"));
        ASSERT_EQ(popups.size(), 1u) << c.key;
        EXPECT_TRUE(onScreen(2).contains(popups[0].at)) << c.key;
        EXPECT_EQ(main->lvView->SelectedItem(), item(2));
        // The popup's commands act on that item, all enabled.
        ASSERT_EQ(svc.messages().size(), 1u);
        EXPECT_EQ(svc.messages()[0].text, QStringLiteral("削除しますか？"));
        for (const QString& a : popups[0].args) {
            if (a.section(QLatin1Char('|'), 1, 1) == QLatin1String("1")) {
                EXPECT_TRUE(a.endsWith(QLatin1String("|1"))) << a.toStdString();
            }
        }
    }
}

TEST_F(KeyboardTest, PopupFromTheKeyboardWithoutASelectionOffersOnlyTheListCommands) {
    select(0);
    QTest::keyClick(list(), Qt::Key_Menu);
    const auto popups = svc.callsOf(QStringLiteral("PopupMenu"));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(
        list()->viewport()->rect().contains(list()->viewport()->mapFromGlobal(popups[0].at)));
    for (int i : {ListPopup::Open, ListPopup::Edit, ListPopup::Delete, ListPopup::CopyPath})
        EXPECT_FALSE(main->mnu_600x->Item(i)->isEnabled()) << i;
    EXPECT_TRUE(main->mnu_600x->Item(ListPopup::New)->isEnabled());

    // Other keys near them do not open it.
    svc.clear();
    select(1);
    QTest::keyClick(list(), Qt::Key_F10);
    QTest::keyClick(list(), Qt::Key_Menu, Qt::ControlModifier);
    QTest::keyClick(list(), Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(svc.callsOf(QStringLiteral("PopupMenu")).empty());
}

TEST_F(KeyboardTest, CtrlNOAndSRunTheFileCommands) {
    struct Case {
        Qt::Key key;
        const char* what;  // the service the command called
        const char* title; // its dialog's title, or the status text
    };
    const Case cases[] = {
        {Qt::Key_N, "GetSaveFileName", "新しいファイルを作成"},
        {Qt::Key_O, "GetOpenFileName", "登録データを開く"},
        {Qt::Key_S, "", "何も変わってないってば！"},
    };
    for (const Case& c : cases) {
        svc.clear();
        main->StatusBar1->SetPanelText(1, QString());
        QTest::keyClick(list(), c.key, Qt::ControlModifier);
        if (*c.what) {
            const auto dialogs = svc.callsOf(QString::fromLatin1(c.what));
            ASSERT_EQ(dialogs.size(), 1u) << c.what;
            EXPECT_EQ(dialogs[0].text, QString::fromUtf8(c.title));
        } else {
            EXPECT_TRUE(svc.calls.empty());
            EXPECT_EQ(status(), QString::fromUtf8(c.title));
        }
    }
    // Shown beside their items as the platform writes shortcuts.
    EXPECT_EQ(main->mnu_100x->Item(FileMenu::New)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(main->mnu_100x->Item(FileMenu::Open)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(main->mnu_100x->Item(FileMenu::Save)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST_F(KeyboardTest, TheListsOwnKeysRunOnceAndOnlyInTheList) {
    // Delete: one question, not one from the list and one from the menu.
    select(1);
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(svc.messages().size(), 1u);
    // Not shortcuts of the window: pressed elsewhere in it they do nothing.
    svc.clear();
    QTest::keyClick(main->StatusBar1, Qt::Key_Delete);
    QTest::keyClick(main->StatusBar1, Qt::Key_F2);
    QTest::keyClick(main->StatusBar1, Qt::Key_Insert);
    EXPECT_TRUE(svc.calls.empty());
    // Nor while the menu bar has the keyboard, where a shortcut of its items would run.
    main->menuBar()->setFocus();
    QTest::keyClick(main->menuBar(), Qt::Key_Delete);
    EXPECT_TRUE(svc.calls.empty());
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
    // They are shown beside 登録, 変更 and 削除 all the same.
    EXPECT_EQ(main->mnu_200x->Item(EditMenu::New)->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(main->mnu_200x->Item(EditMenu::Edit)->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(main->mnu_200x->Item(EditMenu::Delete)->shortcut(), QKeySequence(Qt::Key_Delete));
}

} // namespace
