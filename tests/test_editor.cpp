// The entry editor, driven as a person would: typing, clicking, Enter and Esc.

#include "mainwindow/frm_Editor.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Exercises the entry editor by itself, without the main window, and the ParentPath helper. The
// caller's side is played by two globals: EditBuffer carries title and path in and the outcome
// back, and MainRect says where the main window stands. A test normally opens the dialog through
// open(), works its boxes and buttons, waits with WaitForCheck and then reads EditBuffer, where
// Result is 6 after an accepted OK and 7 otherwise. Questions and file or folder choosers are
// answered from lists that the test fills beforehand.
const QString Confirm = QStringLiteral("更新しますか？");

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The buffer is global and outlives a test, so it is reset here. The stale title is put in
        // to show up if a dialog were loaded from old contents.
        EditBuffer = EditBufferData{};
        EditBuffer.Title = QStringLiteral("stale");
        EditBuffer.Kind = 0;
        // Left, top, right and bottom: a window of 800 by 600 whose centre is (500, 500).
        MainRect = RECT{100, 200, 900, 800};
    }

    // A shown editor, loaded the way the main window loads it.
    std::unique_ptr<frm_Editor> open(const QString& title = {}, const QString& path = {}) {
        // The buffer has to be filled before Form_Load, which copies it into the boxes. With the
        // default arguments both boxes start blank.
        EditBuffer.Title = title;
        EditBuffer.Path = path;
        auto dlg = std::make_unique<frm_Editor>();
        dlg->Form_Load();
        // Shown without exec, so control returns to the test while the dialog stays open.
        dlg->show();
        return dlg;
    }

    // Replaces the text by key events, so the box sees typing by a user, which setText would not
    // give it. The editor treats a typed title differently from a loaded one. An empty text leaves
    // the box just cleared.
    static void type(QLineEdit* box, const QString& text) {
        box->clear();
        QTest::keyClicks(box, text);
    }

    ScriptedServices svc;
    TempDir tmp;
};

// Whether `a` and `b` stand on one row: their vertical middles within two pixels.
bool sameRow(const QWidget* a, const QWidget* b) {
    // The small tolerance takes up rounding, since widgets of different heights can't always share
    // an exact middle pixel.
    return std::abs(a->geometry().center().y() - b->geometry().center().y()) <= 2;
}

TEST_F(EditorTest, ControlsStandInTheirRowsAndColumns) {
    // Neither loaded nor shown, so the layout checked below has to be complete once the
    // constructor is done.
    frm_Editor dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("登録エディタ"));
    // Equal minimum and maximum sizes mean that the user can't resize the dialog.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_FALSE(dlg.windowIcon().pixmap(16, 16).isNull());

    QLabel* title = dlg.lbl_Title(0);
    QLabel* path = dlg.lbl_Title(2);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(path, nullptr);
    // The label numbers have a gap: 0 and 2 exist, and asking for 1 gives null instead of a
    // neighbour.
    EXPECT_EQ(dlg.lbl_Title(1), nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("タイトル"));
    EXPECT_EQ(path->text(), QStringLiteral("パス"));
    EXPECT_EQ(dlg.cmd_ShowFolder->text(), QStringLiteral("フォルダ..."));
    EXPECT_EQ(dlg.cmd_ShowFile->text(), QStringLiteral("ファイル..."));
    EXPECT_EQ(dlg.cmd_OK->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.cmd_Cancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    // Being the default button is what lets Enter in a text box act as OK.
    EXPECT_TRUE(dlg.cmd_OK->isDefault());

    // Each label before its box; the folder button on the path's row, the file button
    // under it, Cancel under that and OK before Cancel.
    EXPECT_TRUE(sameRow(title, dlg.txt_Name));
    EXPECT_TRUE(sameRow(path, dlg.txt_Path));
    EXPECT_LT(title->geometry().right(), dlg.txt_Name->x());
    EXPECT_LT(path->geometry().right(), dlg.txt_Path->x());
    EXPECT_EQ(title->x(), path->x());
    EXPECT_EQ(dlg.txt_Name->geometry().left(), dlg.txt_Path->geometry().left());
    EXPECT_EQ(dlg.txt_Name->width(), dlg.txt_Path->width());
    EXPECT_LT(dlg.txt_Name->geometry().bottom(), dlg.txt_Path->y());
    EXPECT_TRUE(sameRow(dlg.cmd_ShowFolder, dlg.txt_Path));
    EXPECT_LT(dlg.txt_Path->geometry().right(), dlg.cmd_ShowFolder->x());
    for (QWidget* below :
         {static_cast<QWidget*>(dlg.cmd_ShowFile), static_cast<QWidget*>(dlg.cmd_Cancel)})
        EXPECT_EQ(below->x(), dlg.cmd_ShowFolder->x());
    EXPECT_LT(dlg.cmd_ShowFolder->geometry().bottom(), dlg.cmd_ShowFile->y());
    EXPECT_TRUE(sameRow(dlg.cmd_OK, dlg.cmd_Cancel));
    EXPECT_LT(dlg.cmd_OK->geometry().right(), dlg.cmd_Cancel->x());
    EXPECT_EQ(dlg.cmd_OK->size(), dlg.cmd_Cancel->size());

    // The separator: grey above white, across the form between the file button and the
    // bottom row.
    QFrame* grey = dlg.Line1(0);
    QFrame* white = dlg.Line1(1);
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(white, nullptr);
    // Two lines directly below one another, grey then white, look like a single engraved groove; a
    // gap or an overlap would spoil that.
    EXPECT_EQ(white->y(), grey->y() + 1);
    EXPECT_EQ(white->x(), grey->x());
    EXPECT_EQ(white->width(), grey->width());
    EXPECT_LE(grey->x(), title->x());
    EXPECT_GE(grey->geometry().right(), dlg.cmd_Cancel->geometry().right());
    EXPECT_LT(dlg.cmd_ShowFile->geometry().bottom(), grey->y());
    EXPECT_LT(white->geometry().bottom(), dlg.cmd_OK->y());
    EXPECT_EQ(white->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_NE(grey->palette().color(QPalette::Window), QColor(Qt::white));

    // The form is as large as its controls need, with a narrow margin on every side.
    const QRect used = dlg.childrenRect();
    EXPECT_GT(used.left(), 0);
    EXPECT_GT(used.top(), 0);
    // QRect::right() is the last pixel inside the rectangle, so the difference is one more than
    // the margin: a width of 400 with controls ending at 389 gives 11 for a margin of 10.
    EXPECT_LT(dlg.width() - used.right(), 16) << dlg.width();
    EXPECT_LT(dlg.height() - used.bottom(), 16) << dlg.height();
}

TEST_F(EditorTest, LoadCentresOnTheMainWindowAndFillsTheBoxes) {
    // Starts as "accepted", so finding 7 below proves that loading resets it. A dialog closed in
    // any unusual way then counts as cancelled.
    EditBuffer.Result = 6;
    auto dlg = open(QStringLiteral("メモ"), QStringLiteral("/x/memo.txt"));
    const QPoint centre = dlg->pos() + QPoint(dlg->width() / 2, dlg->height() / 2);
    // One pixel of slack, because halving odd widths and heights drops the remainder.
    EXPECT_LE(std::abs(centre.x() - (MainRect.left + MainRect.right) / 2), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - (MainRect.top + MainRect.bottom) / 2), 1) << centre.y();
    EXPECT_EQ(EditBuffer.Result, 7);
    EXPECT_EQ(dlg->txt_Name->text(), QStringLiteral("メモ"));
    EXPECT_EQ(dlg->txt_Path->text(), QStringLiteral("/x/memo.txt"));
}

TEST_F(EditorTest, OkDecidesTheKindFromThePath) {
    struct Case {
        const char* name;
        bool folder;
        qint16 kind;
    };
    // Kind 1 is a folder, 2 a file and 9 a data file. A directory without a leading dot is a
    // folder whatever its extension; otherwise a final ".tbx" in any case gives 9. "tbx" has no
    // dot and "a.tbx.txt" ends differently, so both are 2.
    const Case cases[] = {
        {"plain", true, 1},       {"x.tbx", true, 1},     {".hidden", true, 2},
        {".hidden.TbX", true, 9}, {"list.tbx", false, 9}, {"LIST.TBX", false, 9},
        {"memo.txt", false, 2},   {"tbx", false, 2},      {"a.tbx.txt", false, 2},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString path = c.folder ? tmp.mkdir(name) : tmp.write(name, "x");
        // The record isn't cleared between rounds, so the nine cases must add up to nine questions
        // at the end.
        svc.messageAnswers = {IDYES};
        auto dlg = open(QStringLiteral("題"), {});
        type(dlg->txt_Path, path);
        QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
        // The outcome is settled once the check has finished; reading EditBuffer or the visibility
        // before this wait could still find the old state.
        ASSERT_TRUE(dlg->WaitForCheck());
        EXPECT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_EQ(EditBuffer.Result, 6) << c.name;
        EXPECT_EQ(EditBuffer.Kind, c.kind) << c.name;
        EXPECT_EQ(EditBuffer.Path, path);
        EXPECT_EQ(EditBuffer.Title, QStringLiteral("題"));
    }
    const auto asked = svc.messages();
    ASSERT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked[0].text, Confirm);
    EXPECT_EQ(asked[0].style, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

TEST_F(EditorTest, BlankTitleBecomesThePathAndBlanksAroundThePathStay) {
    // A name ending in a blank is an ordinary file name here.
    const QString path = tmp.write(QStringLiteral("memo.txt "), "x");
    svc.messageAnswers = {IDYES};
    auto dlg = open(QStringLiteral("   "), {});
    type(dlg->txt_Path, path);
    QTest::keyClick(dlg->txt_Path, Qt::Key_Return); // Enter is OK
    ASSERT_TRUE(dlg->WaitForCheck());
    EXPECT_EQ(EditBuffer.Result, 6);
    EXPECT_EQ(EditBuffer.Path, path);
    EXPECT_EQ(EditBuffer.Title, path);

    svc.messageAnswers = {IDYES};
    // The title is loaded and never typed in, so its surrounding blanks stay. The next test types
    // one and sees them dropped.
    dlg = open(QStringLiteral(" メモ "), path);
    QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    EXPECT_EQ(EditBuffer.Title, QStringLiteral(" メモ "));
}

TEST_F(EditorTest, BlanksTypedAroundATitleAreDropped) {
    const QString path = tmp.write(QStringLiteral("memo.txt"), "x");
    svc.messageAnswers = {IDYES};
    auto dlg = open(QStringLiteral(" メモ "), path);
    // Typing marks the difference: the loaded title had blanks too, but the blanks are removed
    // here because the user entered this text.
    type(dlg->txt_Name, QStringLiteral("  my memo  "));
    QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    EXPECT_EQ(EditBuffer.Result, 6);
    EXPECT_EQ(EditBuffer.Title, QStringLiteral("my memo"));
}

TEST_F(EditorTest, TitleReadWithUndecodableBytesIsKeptWhenOnlyThePathChanges) {
    const QString path = tmp.write(QStringLiteral("new.txt"), "x");
    svc.messageAnswers = {IDYES};
    // U+FFFD has no Shift_JIS form, so a check of this title would refuse it. As the box isn't
    // touched, the title has to pass unchanged, with the confirmation as the sole message.
    auto dlg = open(QStringLiteral("Caf\uFFFD"), tmp.file(QStringLiteral("gone.txt")));
    type(dlg->txt_Path, path);
    QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    EXPECT_EQ(EditBuffer.Result, 6);
    EXPECT_EQ(EditBuffer.Title, QStringLiteral("Caf\uFFFD"));
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text, Confirm);
}

TEST_F(EditorTest, OkThatCannotGoOnKeepsTheDialogOpen) {
    const QString file = tmp.write(QStringLiteral("memo.txt"), "x");
    struct Case {
        QString path;
        bool asks; // reaches the question (answered No)
    };
    // A blank path, one of blanks and a missing file all stop without any message. The existing
    // file gets as far as the question, where No has the same effect: the dialog stays open and
    // Result stays 7.
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false},
        {tmp.file(QStringLiteral("missing.txt")), false},
        {file, true},
    };
    for (const auto& c : cases) {
        svc.clear();
        // Supplied in every round, although the first three cases must never use it; the message
        // count shows whether the question came up.
        svc.messageAnswers = {IDNO};
        auto dlg = open(QStringLiteral("題"), {});
        type(dlg->txt_Path, c.path);
        QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
        ASSERT_TRUE(dlg->WaitForCheck());
        EXPECT_TRUE(dlg->isVisible()) << c.path.toStdString();
        EXPECT_EQ(EditBuffer.Result, 7);
        // What was typed must remain, so that the user can correct it instead of starting over.
        EXPECT_EQ(dlg->txt_Path->text(), c.path);
        EXPECT_EQ(dlg->txt_Name->text(), QStringLiteral("題"));
        ASSERT_EQ(svc.messages().size(), c.asks ? 1u : 0u) << c.path.toStdString();
        if (c.asks) {
            EXPECT_EQ(svc.messages()[0].text, Confirm);
        }
    }
}

TEST_F(EditorTest, NameTheEntryFileCannotHoldIsRefusedWithAReason) {
    // The file really exists, so the refusal comes from the comma and quotes in its name and not
    // from a failed lookup.
    const QString path = tmp.write(QStringLiteral("a,\"b\".txt"), "x");
    auto dlg = open(QStringLiteral("題"), {});
    type(dlg->txt_Path, path);
    QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(EditBuffer.Result, 7);
    const auto said = svc.messages();
    ASSERT_EQ(said.size(), 1u);
    // A warning with a lone OK button tells this notice from the Yes/No question, which must not
    // appear at all.
    EXPECT_EQ(said[0].style, MB_ICONWARNING | MB_OK);
    EXPECT_NE(said[0].text, Confirm);

    // A storable path with a title that starts with a double quote.
    svc.clear();
    // The title is what offends this time; the path alone would be accepted.
    dlg = open(QStringLiteral("題"), tmp.write(QStringLiteral("ok.txt"), "x"));
    type(dlg->txt_Name, QStringLiteral("\"quoted"));
    QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].style, MB_ICONWARNING | MB_OK);
}

TEST_F(EditorTest, UnreadablePathClosesAsCancelledWithoutAMessage) {
    tmp.write(QStringLiteral("memo.txt"), "x");
    svc.messageAnswers = {IDYES};
    // The lookup finds memo.txt through the wildcard, reading the attributes then fails.
    auto dlg = open(QStringLiteral("題"), tmp.file(QStringLiteral("*.txt")));
    QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    // Unlike a refused name or a missing file, a failure after the confirmation closes the dialog.
    // The caller sees 7, the same as after Cancel.
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(EditBuffer.Result, 7);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    ASSERT_EQ(svc.messages().size(), 1u); // only the question before it
    EXPECT_EQ(svc.messages()[0].text, Confirm);
}

TEST_F(EditorTest, CancelEscAndTheCloseBoxLeaveItCancelled) {
    const QString file = tmp.write(QStringLiteral("memo.txt"), "x");
    auto dlg = open(QStringLiteral("題"), file);
    QTest::mouseClick(dlg->cmd_Cancel, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(EditBuffer.Result, 7);

    dlg = open(QStringLiteral("題"), file);
    QTest::keyClick(dlg->txt_Name, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(EditBuffer.Result, 7);

    dlg = open(QStringLiteral("題"), file);
    // QDialog turns a close into a rejection, so the close box takes the same way out as Esc.
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(EditBuffer.Result, 7);
    // Leaving by any of the three ways asks nothing, even with a valid title and path in the
    // boxes.
    EXPECT_TRUE(svc.messages().empty());
}

TEST_F(EditorTest, BrowsingForAFileFillsThePathAndABlankTitle) {
    const QString dir = tmp.mkdir(QStringLiteral("docs"));
    const QString file = tmp.write(QStringLiteral("docs/memo.txt"), "x");
    const QString other = tmp.write(QStringLiteral("other.txt"), "x");

    // Typed path: the dialog starts in its folder; the blank title takes the chosen path.
    svc.fileAnswers = {file};
    // "typed.txt" doesn't exist and needn't: only the folder part of the path is used to start the
    // chooser.
    auto dlg = open(QStringLiteral("  "), dir + QStringLiteral("/typed.txt"));
    QTest::mouseClick(dlg->cmd_ShowFile, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    auto asked = svc.callsOf(QStringLiteral("GetOpenFileName"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("ファイルを選択"));
    // In order: the filter's label, the folder to start in and the pattern.
    EXPECT_EQ(asked[0].args,
              (QStringList{QStringLiteral("すべてのファイル(*.*)"), dir, QStringLiteral("*.*")}));
    // Owned by the editor, so the chooser belongs to the dialog that opened it and not to the main
    // window.
    EXPECT_EQ(asked[0].owner, dlg.get());
    EXPECT_EQ(dlg->txt_Path->text(), file);
    EXPECT_EQ(dlg->txt_Name->text(), file);

    // A title already there is kept; an empty path starts in the program's folder.
    svc.clear();
    svc.fileAnswers = {other};
    dlg = open(QStringLiteral("題"), {});
    QTest::mouseClick(dlg->cmd_ShowFile, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    asked = svc.callsOf(QStringLiteral("GetOpenFileName"));
    ASSERT_EQ(asked.size(), 1u);
    // Entry 1 is the starting folder. value() gives an empty string when the list is too short, so
    // a mismatch fails the test instead of ending it by a bad index.
    EXPECT_EQ(asked[0].args.value(1), AppPath());
    EXPECT_EQ(dlg->txt_Path->text(), other);
    EXPECT_EQ(dlg->txt_Name->text(), QStringLiteral("題"));

    // Cancelled, or a name that no longer exists: nothing changes.
    for (const QString& answer : {QString(), tmp.file(QStringLiteral("gone.txt"))}) {
        svc.fileAnswers = {answer};
        dlg = open(QString(), file);
        QTest::mouseClick(dlg->cmd_ShowFile, Qt::LeftButton);
        ASSERT_TRUE(dlg->WaitForCheck());
        EXPECT_EQ(dlg->txt_Path->text(), file);
        EXPECT_EQ(dlg->txt_Name->text(), QString());
    }
}

TEST_F(EditorTest, BrowsingForAFolderFillsThePathAndABlankTitle) {
    const QString dir = tmp.mkdir(QStringLiteral("photos"));
    svc.folderAnswers = {dir};
    // Both boxes start blank, so the chosen folder has to fill the path and also the title.
    auto dlg = open();
    QTest::mouseClick(dlg->cmd_ShowFolder, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    const auto asked = svc.callsOf(QStringLiteral("BrowseForFolder"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("フォルダを選択して下さい..."));
    EXPECT_EQ(asked[0].owner, dlg.get());
    EXPECT_EQ(dlg->txt_Path->text(), dir);
    EXPECT_EQ(dlg->txt_Name->text(), dir);

    svc.messageAnswers = {IDYES};
    // A path put in by the chooser, without any typing, must be as good for OK as a typed one, and
    // gives kind 1 for a folder.
    QTest::mouseClick(dlg->cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg->WaitForCheck());
    EXPECT_EQ(EditBuffer.Kind, 1);
}

TEST(ParentPath, CutsAtTheLastSeparator) {
    // The separator itself is cut off as well, so a file in the root gives an empty string and not
    // "/". Just one separator goes: "a//b" keeps its first slash. A name without a separator has
    // no parent and gives an empty string too.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/memo.txt", "/home/u"},
        {"/home/u/", "/home/u"},
        {"/memo.txt", ""},
        {"memo.txt", ""},
        {"", ""},
        {"a//b", "a/"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ParentPath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
