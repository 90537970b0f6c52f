// Undo and redo of the list's changes: each command is one step, the keys reach them,
// the Edit menu names them, and undoing back to the file's state clears DataChanged.

#include "entries/EntryChecks.h"
#include "mainwindow/frm_Editor.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QByteArray cp932(const char* utf8) {
    // Only the few characters these fixtures use.
    QByteArray out;
    const QString s = QString::fromUtf8(utf8);
    for (QChar c : s) {
        if (c == QChar(0x30E1)) // メ
            out += "\x83\x81";
        else if (c == QChar(0x30E2)) // モ
            out += "\x83\x82";
        else
            out += char(c.unicode());
    }
    return out;
}

class UndoTest : public WindowFixture {
public:
    // The steps of the case table act on these.
    using WindowFixture::main;
    using WindowFixture::select;
    using WindowFixture::svc;

    UndoTest() : WindowFixture({.load = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        memo = tmp.write(QStringLiteral("memo.txt"), "memo");
        other = tmp.write(QStringLiteral("other.txt"), "other");
        folder = tmp.mkdir(QStringLiteral("docs"));
        // A Japanese title, one with bytes code page 932 cannot decode and a character
        // it has two codes for (kept as they came), and a folder.
        original = cp932("メモ,2,") + memo.toUtf8() + "\r\n\"Caf\x85\x40, \xFA\x54\",2," +
                   other.toUtf8() + "\r\ndocs,1," + folder.toUtf8() + "\r\n";
        DataPath = tmp.write(QStringLiteral("list.tbx"), original);
        load().show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        ASSERT_EQ(items().Count(), 3);
    }
    void TearDown() override {
        // No look-up may outlive the list it answers.
        EXPECT_TRUE(WaitForEntryChecks(items()));
        WindowFixture::TearDown();
    }

    QByteArray onDisk() const { return tmp.read(QStringLiteral("list.tbx")); }
    // Real key presses on the window, as the user gives them.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        // Without a window manager nothing gives the window back its focus after a dialog.
        QApplication::setActiveWindow(main.get());
        main->lvView->setFocus();
        QTest::keyClick(main->lvView->CurrentView(), k, mods);
    }

    // Runs `command` and accepts the editor it opens with `path`.
    void withEditor(const std::function<void()>& command, const QString& path,
                    const QString& title) {
        QTimer::singleShot(0, main.get(), [&] {
            auto* editor = qobject_cast<frm_Editor*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->txt_Path->setText(path);
            editor->txt_Name->setText(title);
            svc.messageAnswers = {IDYES}; // 更新しますか？
            QTest::mouseClick(editor->cmd_OK, Qt::LeftButton);
            ASSERT_TRUE(editor->WaitForCheck());
        });
        command();
    }

    QString memo, other, folder;
    QByteArray original;
};

struct Step {
    const char* name;
    const char* undoCaption;
    std::function<void(UndoTest&)> change;
    int countAfter;
};

class UndoStepTest : public UndoTest, public ::testing::WithParamInterface<Step> {};

TEST_P(UndoStepTest, IsOneStepAndUndoingItSavesTheBytesOfBefore) {
    const Step& step = GetParam();
    EXPECT_FALSE(access().UndoCommand().isEnabled());
    step.change(*this);
    ASSERT_EQ(items().Count(), step.countAfter);
    EXPECT_TRUE(main->DataChanged);
    EXPECT_EQ(access().UndoCommand().text(), QString::fromUtf8(step.undoCaption));

    // Saved with the change, then undone: the list differs from its file again.
    main->SaveData();
    const QByteArray changed = onDisk();
    ASSERT_NE(changed, original);
    key(Qt::Key_Z);
    EXPECT_EQ(items().Count(), 3);
    EXPECT_TRUE(main->DataChanged);
    main->SaveData();
    EXPECT_EQ(onDisk(), original);

    // Redo by either key brings the change back, byte for byte.
    key(step.countAfter % 2 ? Qt::Key_Y : Qt::Key_Z,
        step.countAfter % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(items().Count(), step.countAfter);
    EXPECT_TRUE(main->DataChanged);
    main->SaveData();
    EXPECT_EQ(onDisk(), changed);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoStepTest,
    ::testing::Values(Step{.name = "AddThroughTheEditor",
                           .undoCaption = "登録を元に戻す(&Z)",
                           .change =
                               [](UndoTest& t) {
                                   t.withEditor([&] { t.main->Menu_Edit_New(); }, t.memo, "新規");
                               },
                           .countAfter = 4},
                      Step{.name = "ADropOfTwoNames",
                           .undoCaption = "登録を元に戻す(&Z)",
                           .change =
                               [](UndoTest& t) {
                                   t.main->lvView_OLEDragDrop(DataObject({t.memo, t.folder}));
                               },
                           .countAfter = 5},
                      Step{.name = "EditThroughTheEditor",
                           .undoCaption = "変更を元に戻す(&Z)",
                           .change =
                               [](UndoTest& t) {
                                   t.select(2);
                                   t.withEditor([&] { t.main->Menu_Edit_Edit(); }, t.memo,
                                                "変えた");
                               },
                           .countAfter = 3},
                      Step{.name = "Delete",
                           .undoCaption = "削除を元に戻す(&Z)",
                           .change =
                               [](UndoTest& t) {
                                   t.select(2);
                                   t.svc.messageAnswers = {IDYES}; // 削除しますか？
                                   t.main->Menu_Edit_Delete();
                               },
                           .countAfter = 2}),
    [](const ::testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

TEST_F(UndoTest, UndoingBackToTheLoadedListClearsDataChangedAndTheQuestion) {
    select(1);
    svc.messageAnswers = {IDYES};
    main->Menu_Edit_Delete();
    main->lvView_OLEDragDrop(DataObject({other}));
    EXPECT_EQ(access().UndoCommand().text(), QStringLiteral("登録を元に戻す(&Z)"));
    key(Qt::Key_Z);
    EXPECT_TRUE(main->DataChanged); // the delete is still there
    EXPECT_EQ(access().UndoCommand().text(), QStringLiteral("削除を元に戻す(&Z)"));
    EXPECT_EQ(access().RedoCommand().text(), QStringLiteral("登録をやり直し(&Y)"));
    key(Qt::Key_Z);
    EXPECT_FALSE(main->DataChanged);
    EXPECT_FALSE(access().UndoCommand().isEnabled());
    EXPECT_EQ(access().UndoCommand().text(), QStringLiteral("元に戻す(&Z)"));
    // The deleted entry is back where it was, under its own key.
    EXPECT_EQ(items().Item(1)->Key(), QStringLiteral("KEY@1"));
    EXPECT_EQ(items().Item(1)->Text(), QStringLiteral("メモ"));

    svc.clear();
    bool cancel = false;
    main->Form_Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(svc.messages().empty()); // nothing to ask about
    EXPECT_EQ(onDisk(), original);

    // Redone, the list differs from its file again and closing asks.
    key(Qt::Key_Y);
    EXPECT_TRUE(main->DataChanged);
    svc.messageAnswers = {IDNO};
    main->Form_Unload(cancel);
    ASSERT_EQ(svc.messages().size(), 1u);
}

TEST_F(UndoTest, LoadingAnotherListForgetsTheSteps) {
    select(1);
    svc.messageAnswers = {IDYES};
    main->Menu_Edit_Delete();
    ASSERT_TRUE(access().UndoSteps().canUndo());
    main->LoadData();
    EXPECT_FALSE(access().UndoSteps().canUndo());
    EXPECT_FALSE(access().UndoCommand().isEnabled());
    // LoadData leaves DataChanged alone: the reloaded list still counts as changed.
    EXPECT_TRUE(main->DataChanged);
    key(Qt::Key_Z);
    EXPECT_EQ(items().Count(), 3);
}

TEST_F(UndoTest, TheEditMenuListsTheNewItemsAfterItsOwn) {
    QStringList captions;
    for (QAction* a : main->mnu_200x->Menu()->actions())
        if (a->isVisible())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions,
              (QStringList{"登録(&A)", "変更(&U)", "削除(&D)", "-", "開く", "-", "元に戻す(&Z)",
                           "やり直し(&Y)", "-", "ファイルの場所を開く(&I)", "絞り込み(&L)"}));
    EXPECT_EQ(access().UndoCommand().shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(access().RedoCommand().shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                   QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
}

} // namespace
