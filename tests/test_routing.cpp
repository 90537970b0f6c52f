// Command routing: every menu item, toolbar button and key of the list reaches its
// operation, and the popup menu shows, enables and runs its items as the list stands.
// The operations are the real ones; what they did is read from the services they called,
// the dialogs they opened and the state they left.

#include "mainwindow/frm_Main.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/Toolbar.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

// Records every close event the window accepts.
class CloseWatch : public QObject {
public:
    // Set when a close event arrives and reset by effect() before each command.
    bool closed = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close)
            closed = true;
        // Returning false passes the event on, so the window still handles its own closing.
        return false;
    }
};

// Sets up a window with two entries that point to the same file. Tests run a command through
// effect(), which turns its outcome into one line of text to compare with a table or a literal.
class RoutingTest : public WindowFixture {
protected:
    // The option has to be known when the window fixture is built, so it is a constructor argument
    // and not something a test can switch later.
    explicit RoutingTest(bool hiddenOption = true)
        : WindowFixture({.hiddenOption = hiddenOption}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        main->Form_Resize(); // takes the minimum size now, not in the middle of a command
        file = tmp.write(QStringLiteral("memo.txt"), "memo");
        // Two entries let a test tell the selected item from another one and see a deletion in the
        // count.
        access().AddEntry(QStringLiteral("メモ"), 2, file);
        access().AddEntry(QStringLiteral("二番"), 2, file);
        main->installEventFilter(&watch);
    }

    // Calls the handler of a menu directly, by the number of its group. This is the route for the
    // popup's commands, and for indexes such as -1 that no menu item stands for.
    void dispatch(int menu, qint16 index) {
        switch (menu) {
        case 1000:
            main->Menu_Action1000(index);
            break;
        case 2000:
            main->Menu_Action2000(index);
            break;
        case 3000:
            main->Menu_Action3000(index);
            break;
        case 4000:
            main->Menu_Action4000(index);
            break;
        case 6000:
            main->Menu_Action6000(index);
            break;
        default:
            break;
        }
    }

    // Runs `command` and describes what it did: the services called, the dialogs opened,
    // and the changes to the view, the bars, the list and the status text.
    QString effect(const std::function<void()>& command) {
        // Whatever earlier steps left behind is cleared first, so that the text describes this
        // command alone. Answers queued before the call must outlive this, as the popup tests set
        // theirs ahead of effect().
        svc.clear();
        watch.closed = false;
        // An old status text would otherwise be reported as this command's.
        main->StatusBar1->SetPanelText(1, QString());
        const int before = items().Count();
        QStringList modals;
        // Each dialog the command opens is closed again as soon as it waits for input.
        QTimer closer;
        // A modal dialog blocks command() but runs an event loop of its own, in which the timer
        // still fires. With an interval of 0 it does so as soon as that loop has nothing else to
        // do.
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, &closer, [&modals] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The class name from the meta object identifies the dialog regardless of its
                // title, for example "modal:frm_Editor".
                modals << QString::fromLatin1(d->metaObject()->className());
                // Rejecting ends the dialog as if it had been cancelled, which returns control to
                // the command.
                d->reject();
            }
        });
        closer.start();
        command();
        closer.stop();

        // The parts have a fixed order: services, dialogs, view, bars, item count, status,
        // closing. It is not the order of events, so the expected texts must follow this one.
        QStringList out;
        for (const ServiceCall& c : svc.calls) {
            // Argument 1 holds the path to open. value() yields an empty string if the argument is
            // missing, where an index out of range would abort or be undefined.
            if (c.what == QLatin1String("ShellExecute"))
                out << QStringLiteral("ShellExecute:") + c.args.value(1);
            else if (c.what == QLatin1String("WinHelp"))
                out << c.what; // its file is checked on its own
            else
                out << c.what + (c.text.isEmpty() ? QString() : QStringLiteral(":") + c.text);
        }
        for (const QString& m : modals)
            out << QStringLiteral("modal:") + m;
        // The report view is taken as the normal state and not mentioned. A command that switches
        // to it therefore leaves no view entry.
        if (main->lvView->View() != lvwReport)
            out << QStringLiteral("view:%1").arg(main->lvView->View());
        if (main->Toolbar1->isHidden())
            out << QStringLiteral("toolbar:off");
        if (main->StatusBar1->isHidden())
            out << QStringLiteral("statusbar:off");
        // The new count is reported and not the difference: deleting one of two entries gives
        // "items:1".
        if (items().Count() != before)
            out << QStringLiteral("items:%1").arg(items().Count());
        if (!status().isEmpty())
            out << QStringLiteral("status:") + status();
        if (watch.closed)
            out << QStringLiteral("closed");
        // The temporary path differs from run to run, so it is replaced by a fixed mark that the
        // tables can contain.
        return out.join(QLatin1Char(' ')).replace(file, QStringLiteral("<file>"));
    }

    // The centre of item `index` in the list's own coordinates, pixels.
    QPoint itemCentre(int index, int column = 0) {
        // Item rectangles are valid only once the window is shown and laid out, hence the pending
        // events are processed before asking for one.
        main->show();
        QCoreApplication::processEvents();
        QAbstractItemView* v = main->lvView->CurrentView();
        const QRect r = v->visualRect(items().IndexOf(items().Item(index), column));
        // visualRect is relative to the viewport. The point is moved to the list's coordinates,
        // and callers map it back before clicking.
        return v->viewport()->mapTo(main->lvView, r.center());
    }
    // Takes a point in the list's coordinates and sends the press and release to the viewport, the
    // widget in which an item view receives its mouse events.
    void rightPress(QPoint inList) {
        QWidget* port = main->lvView->CurrentView()->viewport();
        const QPoint p = port->mapFrom(main->lvView, inList);
        QTest::mousePress(port, Qt::RightButton, {}, p);
        QTest::mouseRelease(port, Qt::RightButton, {}, p);
    }
    // Each recorded argument is read as text|shown|enabled. "開く|1|0" becomes "開く (off)", and an
    // item whose second field is not 1 is left out.
    QStringList shownPopupItems() {
        QStringList out;
        const auto popups = svc.callsOf(QStringLiteral("PopupMenu"));
        // Without a recorded popup the result is empty. This also guards back(), which must not be
        // called on an empty container.
        if (popups.empty())
            return out;
        for (const QString& a : popups.back().args)
            if (a.section(QLatin1Char('|'), 1, 1) == QLatin1String("1"))
                out << a.section(QLatin1Char('|'), 0, 0) +
                           (a.section(QLatin1Char('|'), 2, 2) == QLatin1String("1")
                                ? QString()
                                : QStringLiteral(" (off)"));
        return out;
    }

    CloseWatch watch;
    QString file;
};

// One command and the text effect() should give for it. The group number and index are the ones
// dispatch() takes.
struct MenuCase {
    int menu;
    qint16 index;
    const char* effect;
};

// These effects assume the start state: entry 1 selected, report view, unchanged data and no
// answers queued, which is why a delete ends as cancelled. An empty text means that nothing
// effect() looks at differs, as after choosing the report view while it is already shown.
const MenuCase menuCases[] = {
    {1000, 1, "GetSaveFileName:新しいファイルを作成"},
    {1000, 2, "GetOpenFileName:登録データを開く"},
    {1000, 3, ""},
    {1000, 4, "status:何も変わってないってば！"},
    {1000, 5, "GetSaveFileName:名前を付けて保存"},
    {1000, 6, ""},
    {1000, 7, "closed"},
    {1000, 8, ""},
    {2000, 1, "modal:frm_Editor"},
    {2000, 2, "modal:frm_Editor"},
    {2000, 3, "MessageBox:削除しますか？ status:削除はキャンセルされました。"},
    {2000, 4, ""},
    {2000, 5, "ShellExecute:<file>"},
    {2000, 6, ""},
    {2000, 7, ""},
    {3000, 1, "toolbar:off"},
    {3000, 2, "statusbar:off"},
    {3000, 3, ""},
    {3000, 4, "view:0"},
    {3000, 5, "view:1"},
    {3000, 6, "view:2"},
    {3000, 7, ""},
    {3000, 8, ""},
    {3000, 9, "modal:frm_Options"},
    {3000, 10, ""},
    {3000, 11, ""},
    {3000, 14, ""},
    {3000, 16, ""},
    {4000, 1, "WinHelp"},
    {4000, 2, ""},
    {4000, 3, "modal:frm_About"},
    {6000, 1, "ShellExecute:<file>"},
    {6000, 2, ""},
    {6000, 3, "modal:frm_Editor"},
    {6000, 4, "modal:frm_Editor"},
    {6000, 5, "MessageBox:削除しますか？ status:削除はキャンセルされました。"},
    {6000, 6, ""},
    {6000, 7, "ClipboardClear ClipboardSetText:<file>"},
    {6000, 8, ""},
    {6000, 9, ""},
    {6000, 10, ""},
    {6000, -1, ""},
    {6000, 0, ""},
};

class MenuRouting : public RoutingTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuRouting, ReachesItsCommand) {
    const MenuCase& c = GetParam();
    // The edit, delete and open commands work on the selected entry, so one has to be selected
    // before the command runs.
    select(1);
    // Through the menu bar's item itself where there is one, as a click on it; the
    // popup's items and indexes without an item straight to the dispatcher.
    MenuArray* arrays[] = {main->mnu_100x, main->mnu_200x, main->mnu_300x, main->mnu_400x};
    // The group number gives the array slot, for example 3000 / 1000 - 1 = 2 for mnu_300x. 6000
    // would give slot 5, beyond the four arrays, so it is sorted out first.
    QAction* item = c.menu == 6000 ? nullptr : arrays[c.menu / 1000 - 1]->Item(c.index);
    const QString got =
        item ? effect([&] { item->trigger(); }) : effect([&] { dispatch(c.menu, c.index); });
    EXPECT_EQ(got, QString::fromUtf8(c.effect));
}

INSTANTIATE_TEST_SUITE_P(EveryItem, MenuRouting, ::testing::ValuesIn(menuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                             // Test names may hold only letters, digits and underscores, so a
                             // minus sign is spelled out: index -1 of group 6000 becomes
                             // "Menu6000_Minus1".
                             const int i = info.param.index;
                             return "Menu" + std::to_string(info.param.menu) + "_" +
                                    (i < 0 ? "Minus" + std::to_string(-i) : std::to_string(i));
                         });

TEST_F(RoutingTest, ViewMenuChecksAreTheCommandsToChange) {
    // Choosing a checked item does not untick it on its own: the command does.
    QAction* toolbar = main->mnu_300x->Item(ViewMenu::ToolBar);
    // The first trigger hides the toolbar and the second brings it back. The check mark and the
    // visible state are compared each time, so they cannot drift apart.
    toolbar->trigger();
    EXPECT_FALSE(toolbar->isChecked());
    EXPECT_TRUE(main->Toolbar1->isHidden());
    toolbar->trigger();
    EXPECT_TRUE(toolbar->isChecked());
    EXPECT_FALSE(main->Toolbar1->isHidden());
    QAction* icons = main->mnu_300x->Item(ViewMenu::Icon);
    icons->trigger();
    EXPECT_TRUE(icons->isChecked());
    // Choosing the current view again must leave it checked. A plain toggle would clear the mark
    // here.
    icons->trigger();
    EXPECT_TRUE(icons->isChecked());
}

// effect() reduces this call to its name, so the file, command, data and owner window are checked
// here.
TEST_F(RoutingTest, HelpTopicOpensTheHelpFileBesideTheProgram) {
    main->Menu_Help_Topic();
    const auto calls = svc.callsOf(QStringLiteral("WinHelp"));
    // Stops the test if the call is missing, as the lines below read element 0.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, AppPath() + PathSeparator() + QStringLiteral("Tanabx.hlp"));
    EXPECT_EQ(calls[0].style, int(HELP_FINDER));
    EXPECT_EQ(calls[0].args, QStringList{QStringLiteral("0")});
    EXPECT_EQ(calls[0].owner, main.get());
}

// position is the index passed to Buttons(). effect has the same form as in the menu table.
struct ButtonCase {
    int position;
    const char* effect;
};

const ButtonCase buttonCases[] = {
    {2, "GetSaveFileName:新しいファイルを作成"},
    {3, "GetOpenFileName:登録データを開く"},
    {4, "status:何も変わってないってば！"},
    {6, "modal:frm_Editor"},
    {7, "MessageBox:削除しますか？ status:削除はキャンセルされました。"},
    {9, "view:0"},
    {10, "view:1"},
    {11, "view:2"},
    {12, ""},
};

class ButtonRouting : public RoutingTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonRouting, ReachesItsCommand) {
    const ButtonCase& c = GetParam();
    // A deletion needs a selected entry, just as it does through the menu.
    select(1);
    // Away from the view the button stands for, so that pressing it changes something.
    if (c.position == ToolbarButton::ViewReport)
        main->Menu_View_lvView(ViewMenu::Icon);
    // Triggering the button's own action goes through the signal connection as well, which a
    // direct call of the handler would skip.
    QAction* button = main->Toolbar1->Buttons(c.position).Action();
    const QString got = effect([&] { button->trigger(); });
    EXPECT_EQ(got, QString::fromUtf8(c.effect));
    // The view buttons, from ViewIcon on, stay pressed to show the current view, while the others
    // spring back. For the report button this adds to the empty effect: had the press done
    // nothing, the icon view would have been reported.
    EXPECT_EQ(main->Toolbar1->Buttons(c.position).Value(),
              c.position >= ToolbarButton::ViewIcon ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(EveryButton, ButtonRouting, ::testing::ValuesIn(buttonCases),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) {
                             return "Button" + std::to_string(info.param.position);
                         });

// The handler gets the button's key as text. Neither of these spellings may run a command, so the
// effect stays empty for both.
TEST_F(RoutingTest, ButtonKeysAreComparedAsWritten) {
    EXPECT_EQ(effect([&] { main->Toolbar1_ButtonClick(QStringLiteral("new")); }), QString());
    EXPECT_EQ(effect([&] { main->Toolbar1_ButtonClick(QStringLiteral("Other")); }), QString());
}

// name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* effect;
};

// The first three keys with a command appear again with Shift, Ctrl or Alt and must then do
// nothing. The plain letter checks that ordinary typing triggers no command.
const KeyCase keyCases[] = {
    {"Delete", Qt::Key_Delete, Qt::NoModifier,
     "MessageBox:削除しますか？ status:削除はキャンセルされました。"},
    {"Insert", Qt::Key_Insert, Qt::NoModifier, "modal:frm_Editor"},
    {"F2", Qt::Key_F2, Qt::NoModifier, "modal:frm_Editor"},
    {"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier, ""},
    {"CtrlInsert", Qt::Key_Insert, Qt::ControlModifier, ""},
    {"AltF2", Qt::Key_F2, Qt::AltModifier, ""},
    {"Return", Qt::Key_Return, Qt::NoModifier, "ShellExecute:<file>"},
    {"A", Qt::Key_A, Qt::NoModifier, ""},
};

// The list's keys reach their commands without modifiers and nothing with them.
class KeyRouting : public RoutingTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyRouting, ReachesItsCommandOnlyWithoutModifiers) {
    const KeyCase& c = GetParam();
    select(1);
    main->show();
    // The key goes to the inner view and not to the list control around it, so the test also
    // covers the way from one to the other.
    QWidget* list = main->lvView->CurrentView();
    const QString got = effect([&] { QTest::keyClick(list, c.key, c.mods); });
    EXPECT_EQ(got, QString::fromUtf8(c.effect));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyRouting, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// TEST_F needs a fixture with a default constructor, so turning the option off takes a class of
// its own.
class RoutingWithoutOption : public RoutingTest {
protected:
    RoutingWithoutOption() : RoutingTest(false) {}
};

TEST_F(RoutingWithoutOption, PopupOnEmptySpaceDisablesTheItemCommands) {
    // In the icon view, two entries leave the lower right corner free for a press that hits no
    // item.
    main->lvView->SetView(lvwIcon);
    // Something has to be selected first, or the check for a cleared selection below would prove
    // nothing.
    select(1);
    main->show();
    QCoreApplication::processEvents();
    const QRect port = main->lvView->CurrentView()->viewport()->geometry();
    // The viewport's geometry is relative to the view, so the point is mapped from there. Five
    // pixels in from the corner keeps it inside.
    const QPoint empty =
        main->lvView->CurrentView()->mapTo(main->lvView, port.bottomRight() - QPoint(5, 5));
    svc.popupAnswers = {ListPopup::New};
    const QString got = effect([&] { rightPress(empty); });
    EXPECT_EQ(main->lvView->SelectedItem(), nullptr);
    EXPECT_EQ(main->lvView->DropHighlight(), nullptr);
    // With nothing selected, opening, changing and deleting are shown disabled, while adding and
    // cancelling stay available. The copy command is absent because the option is off.
    EXPECT_EQ(shownPopupItems(), (QStringList{"開く (off)", "-", "登録(&A)", "変更(&U) (off)",
                                              "削除(&D) (off)", "-", "キャンセル"}));
    // The text also contains the popup call itself, so only the dialog is looked for.
    EXPECT_TRUE(got.contains(QStringLiteral("modal:frm_Editor"))) << got.toStdString();
}

TEST_F(RoutingTest, PopupOnAnItemSelectsItFirstAndActsOnIt) {
    // Entry 1 is selected but entry 2 gets the press. If the press did not move the selection
    // first, the wrong entry would be deleted.
    select(1);
    svc.popupAnswers = {ListPopup::Delete};
    svc.messageAnswers = {IDYES}; // 削除しますか？
    // The key is taken beforehand, since the item no longer exists after the command.
    const QString second = items().Item(2)->Key();
    const QString got = effect([&] { rightPress(itemCentre(2)); });
    EXPECT_TRUE(got.contains(QStringLiteral("MessageBox:削除しますか？"))) << got.toStdString();
    EXPECT_EQ(items().Count(), 1);
    // The count alone would not show which of the two entries is gone.
    EXPECT_EQ(items().Find(second), nullptr);
    // The hidden option is on: the copy command and its separator are shown and enabled.
    EXPECT_EQ(shownPopupItems(), (QStringList{"開く", "-", "登録(&A)", "変更(&U)", "削除(&D)", "-",
                                              "パスをクリップボードにコピー", "-", "キャンセル"}));
}

// Dismissed (0) or closed through キャンセル.
class PopupDismissed : public RoutingTest, public ::testing::WithParamInterface<int> {};

TEST_P(PopupDismissed, KeepsTheDropHighlightAndRunsNothing) {
    const int answer = GetParam();
    svc.popupAnswers = {answer};
    const QString got = effect([&] { rightPress(itemCentre(1)); });
    // Comparing the whole text, and not a part of it, proves that no command ran after the popup
    // closed.
    EXPECT_EQ(got, QStringLiteral("PopupMenu:ポプメニュー"));
    // A popup dismissed without a choice answers 0, which is recorded as -1, while キャンセル is an
    // ordinary item and keeps its own index.
    EXPECT_EQ(main->PopupChoice, answer == 0 ? -1 : ListPopup::Cancel);
    // The press has already selected the item by the time the popup opens, and closing the popup
    // does not undo that.
    EXPECT_EQ(main->lvView->SelectedItem(), items().Item(1));
    EXPECT_EQ(main->lvView->DropHighlight(), items().Item(1));
}

INSTANTIATE_TEST_SUITE_P(Popup, PopupDismissed, ::testing::Values(0, int(ListPopup::Cancel)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Dismissed")
                                                    : std::string("Cancelled");
                         });

TEST_F(RoutingTest, PressOnARowsPathSelectsTheRowInTheDetailsView) {
    // Column 2 is the path column, so the press lands away from the entry's name in column 0.
    const QPoint onPath = itemCentre(2, 2);
    QWidget* port = main->lvView->CurrentView()->viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, port->mapFrom(main->lvView, onPath));
    EXPECT_EQ(main->lvView->SelectedItem(), items().Item(2));
    EXPECT_TRUE(svc.callsOf(QStringLiteral("PopupMenu")).empty());
    // A left click on an item removes the drop highlight the press set.
    EXPECT_EQ(main->lvView->DropHighlight(), nullptr);
}

TEST_F(RoutingTest, RefreshWritesTheListBeforeReadingItBack) {
    // With a path set, the refresh can save without asking for a file name.
    DataPath = tmp.file(QStringLiteral("list.tbx"));
    // Leaves the same two entries but marks the data as changed, which makes the refresh write
    // before it reads.
    changeAndChangeBack();
    main->Menu_Action3000(ViewMenu::Refresh);
    EXPECT_FALSE(main->DataChanged);
    EXPECT_EQ(items().Count(), 2);
    // One line per entry: had the file been read without writing first, both entries would be
    // lost.
    EXPECT_EQ(tmp.read(QStringLiteral("list.tbx")).count("\r\n"), 2);

    // Unchanged: nothing is written, and the list is read from the file as it is now.
    tmp.write(QStringLiteral("list.tbx"), QByteArray("a,2,") + file.toUtf8() + "\r\n");
    // Had the refresh written first, the one line put into the file would have been overwritten by
    // the two old entries, and the count would stay 2.
    main->Menu_Action3000(ViewMenu::Refresh);
    EXPECT_EQ(items().Count(), 1);
    EXPECT_EQ(items().Item(1)->Text(), QStringLiteral("a"));
}

TEST_F(RoutingTest, RefreshWithoutAFileAndTheSaveCancelledKeepsTheList) {
    changeAndChangeBack();
    // An empty answer stands for a cancelled file dialog, which appears because there is no path
    // to save to yet.
    svc.fileAnswers = {QString()};
    main->Menu_Action3000(ViewMenu::Refresh);
    // Reading after the cancelled save would throw away unsaved entries, so the refresh has to
    // stop. The change mark stays too, so the data still counts as unsaved.
    EXPECT_EQ(items().Count(), 2);
    EXPECT_TRUE(DataPath.isEmpty());
    EXPECT_TRUE(main->DataChanged);
}

} // namespace
