// Adding, changing and deleting entries through the real editor dialog.

#include "entries/Entry.h"
#include "entries/EntryChecks.h"
#include "entries/Presets.h"
#include "mainwindow/frm_Editor.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"
#include "support/ImageLists.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs the New, Edit and Delete commands on a main window and checks the entries, pictures, status
// text and change flag they leave. New and Edit open a modal editor that blocks the command until
// it closes, so withEditor queues a callback that runs inside the editor's own event loop, and
// accept builds the callback that fills in the boxes and presses OK. Delete opens no editor and
// asks its question through the scripted services. SetUp writes "before" into the status panel, so
// a text left alone can be told from one that was cleared.
class EditingTest : public WindowFixture {
protected:
    // The status texts appear only with the hidden option on, so it is set here for the tests that
    // check them.
    EditingTest() : WindowFixture({.settingsFile = false, .hiddenOption = true}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        main->StatusBar1->SetPanelText(1, QStringLiteral("before"));
        svc.clear();
    }

    // Runs `command` with `act` driving the editor it opens. The editor is closed
    // (cancelled) afterwards if `act` left it open, so a test never hangs on it.
    // Returns how many editors were shown.
    int withEditor(const std::function<void()>& command,
                   const std::function<void(frm_Editor&)>& act) {
        int shown = 0;
        // Queued before the command runs, because the command doesn't return while the editor is
        // open. The timer fires once an event loop turns, normally the editor's.
        QTimer::singleShot(0, main.get(), [&] {
            // Null when the command opened no dialog; the count then stays 0, which is how a test
            // sees that nothing was shown.
            auto* editor = qobject_cast<frm_Editor*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            ++shown;
            act(*editor);
            if (editor->isVisible())
                editor->reject();
        });
        command();
        // The callback refers to locals of this function. Left in the queue, it would run after
        // they are gone or act on the editor of a later call.
        QCoreApplication::processEvents(); // a timer that found no editor is spent
        return shown;
    }

    // Accepts the editor with `path` (and `title` when given).
    std::function<void(frm_Editor&)> accept(const QString& path, const QString& title = {}) {
        // Path and title are captured by value, because the returned function runs after accept
        // has ended.
        return [this, path, title](frm_Editor& e) {
            e.txt_Path->setText(path);
            // A null title means "leave the box as loaded", so accept(path) on an existing entry
            // keeps its title.
            if (!title.isNull())
                e.txt_Name->setText(title);
            // The answer must be in place before the click, as the question can come up while OK
            // is being handled.
            svc.messageAnswers = {IDYES};
            QTest::mouseClick(e.cmd_OK, Qt::LeftButton);
            // OK goes through a check that may still be running after the click. If this assertion
            // fails it leaves just this callback, and withEditor then closes the editor.
            ASSERT_TRUE(e.WaitForCheck());
        };
    }
};

TEST_F(EditingTest, NewAppendsTheEntryByKind) {
    const QString file = tmp.write(QStringLiteral("memo.txt"), "x");
    const QString folder = tmp.mkdir(QStringLiteral("docs"));
    const QString data = tmp.write(QStringLiteral("list.Tbx"), "");
    struct Case {
        QString path;
        QString title;
        qint16 kind;
        int image;
        QString kindText;
    };
    // Only the plain file gets a picture of its own, number 6; the other two use presets, so the
    // list still holds 6 pictures after all three. The null title of the last case leaves the box
    // blank, and the path becomes the title.
    const Case cases[] = {
        {file, QStringLiteral("メモ"), KindFile, 6, QStringLiteral("ファイル")},
        {folder, QStringLiteral("文書"), KindFolder, PresetFolder, QStringLiteral("フォルダ")},
        {data, QString(), KindDataFile, PresetDataFile, QStringLiteral("TBXファイル")},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        // Planted so that a New command which failed to blank the shared buffer would show this
        // text in the editor.
        EditBuffer.Title = QStringLiteral("left over");
        QString shownTitle = QStringLiteral("?");
        EXPECT_EQ(withEditor([&] { main->Menu_Edit_New(); },
                             [&](frm_Editor& e) {
                                 shownTitle = e.txt_Name->text();
                                 accept(c.path, c.title)(e);
                             }),
                  1);
        EXPECT_EQ(shownTitle, QString()); // New starts blank
        ASSERT_EQ(items().Count(), n);
        const ListItem* item = items().Item(n);
        EXPECT_EQ(item->Key(), QStringLiteral("KEY@%1").arg(n));
        EXPECT_EQ(item->Text(), c.title.isEmpty() ? c.path : c.title);
        EXPECT_EQ(item->Tag(), c.kind);
        EXPECT_EQ(item->SubItems(1), c.kindText);
        EXPECT_EQ(item->SubItems(2), c.path);
        EXPECT_EQ(item->Icon(), c.image);
        EXPECT_EQ(item->SmallIcon(), c.image);
        EXPECT_EQ(status(), QStringLiteral("追加されました。"));
        EXPECT_TRUE(main->DataChanged);
        expectImagesInStep();
    }
    EXPECT_EQ(main->img_Icon16->Count(), 6);
    EXPECT_EQ(main->img_Icon16->Key(6), QStringLiteral("KEY6"));
    EXPECT_EQ(main->LastItemNo, 3);
}

TEST_F(EditingTest, CancelledEditorChangesNothingButClearsTheStatus) {
    const QString file = tmp.write(QStringLiteral("memo.txt"), "x");
    withEditor([&] { main->Menu_Edit_New(); }, [](frm_Editor& e) { e.cmd_Cancel->click(); });
    EXPECT_EQ(items().Count(), 0);
    EXPECT_FALSE(main->DataChanged);
    EXPECT_EQ(status(), QString());

    // AddEntry doesn't set DataChanged, so the flag checked below can only tell about the
    // cancelled edit.
    access().AddEntry(QStringLiteral("メモ"), KindFile, file);
    select(1);
    main->StatusBar1->SetPanelText(1, QStringLiteral("before"));
    withEditor([&] { main->Menu_Edit_Edit(); },
               [&](frm_Editor& e) {
                   e.txt_Name->setText(QStringLiteral("changed"));
                   QTest::keyClick(e.txt_Name, Qt::Key_Escape);
               });
    EXPECT_EQ(items().Item(1)->Text(), QStringLiteral("メモ"));
    EXPECT_FALSE(main->DataChanged);
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(main->img_Icon16->Count(), 6);
}

TEST_F(EditingTest, EditKeepsKeyAndPlaceAndChoosesTheImage) {
    const QString memo = tmp.write(QStringLiteral("memo.txt"), "x");
    const QString other = tmp.write(QStringLiteral("other.png"), "x");
    const QString folder = tmp.mkdir(QStringLiteral("docs"));
    access().AddEntry(QStringLiteral("first"), KindFile, memo); // image 6
    access().AddEntry(QStringLiteral("second"), KindFolder, folder);
    access().AddEntry(QStringLiteral("third"), KindFile, memo); // image 7

    // Same path: the old image is reused, nothing is added.
    select(1);
    QString shownPath;
    withEditor([&] { main->Menu_Edit_Edit(); },
               [&](frm_Editor& e) {
                   shownPath = e.txt_Path->text();
                   accept(memo, QStringLiteral("renamed"))(e);
               });
    EXPECT_EQ(shownPath, memo);
    const ListItem* item = items().Item(1);
    EXPECT_EQ(item->Key(), QStringLiteral("KEY@1"));
    EXPECT_EQ(item->Text(), QStringLiteral("renamed"));
    EXPECT_EQ(item->Icon(), 6);
    // Five presets and one picture for each of the two files make 7; renaming the entry must not
    // append an eighth.
    EXPECT_EQ(main->img_Icon16->Count(), 7);
    EXPECT_TRUE(main->DataChanged);
    EXPECT_EQ(status(), QStringLiteral("変更されました。"));

    // Another file: a new image at the end, in both lists.
    select(3);
    // No title is given, so "third" has to survive the change of path. The new picture goes to the
    // end as number 8, and picture 7 is not reused.
    withEditor([&] { main->Menu_Edit_Edit(); }, accept(other));
    item = items().Item(3);
    EXPECT_EQ(item->Key(), QStringLiteral("KEY@3"));
    EXPECT_EQ(item->Text(), QStringLiteral("third"));
    EXPECT_EQ(item->SubItems(2), other);
    EXPECT_EQ(item->Icon(), 8);
    EXPECT_EQ(item->SmallIcon(), 8);
    EXPECT_EQ(main->img_Icon32->Key(8), QStringLiteral("KEY8"));
    expectImagesInStep();

    // A folder turned into a file under the same path would keep the folder picture;
    // it gets a picture of its own instead. Back to a folder: preset 1.
    select(2);
    withEditor([&] { main->Menu_Edit_Edit(); }, accept(memo));
    EXPECT_EQ(items().Item(2)->Tag(), KindFile);
    EXPECT_EQ(items().Item(2)->Icon(), 9);
    EXPECT_EQ(items().Item(2)->SubItems(1), QStringLiteral("ファイル"));
    // Entry 2 is still selected after the first edit, so the second command works on it without
    // another select.
    withEditor([&] { main->Menu_Edit_Edit(); }, accept(folder));
    EXPECT_EQ(items().Item(2)->Tag(), KindFolder);
    EXPECT_EQ(items().Item(2)->Icon(), PresetFolder);
    EXPECT_EQ(items().Item(2)->SubItems(1), QStringLiteral("フォルダ"));
    EXPECT_EQ(items().Count(), 3);
    expectImagesInStep();
}

TEST_F(EditingTest, EditingABrokenLinkWhoseFileCameBackMakesItAFile) {
    const QString path = tmp.file(QStringLiteral("later.txt"));
    // The line holds title, kind and path. Kind 2 is a file, but the file doesn't exist yet, so
    // the check after loading turns the entry into a broken link.
    DataPath = tmp.write(QStringLiteral("list.tbx"), ("later,2," + path + "\r\n").toUtf8());
    main->LoadData();
    // The entries are checked apart from loading, so the tag can be relied on only after this
    // wait.
    ASSERT_TRUE(WaitForEntryChecks(items()));
    ASSERT_EQ(items().Item(1)->Tag(), KindBroken);
    // Created after the check has finished; the entry is therefore still tagged as broken when the
    // editor opens.
    tmp.write(QStringLiteral("later.txt"), "x");
    select(1);
    withEditor([&] { main->Menu_Edit_Edit(); }, accept(path));
    EXPECT_EQ(items().Item(1)->Tag(), KindFile);
    EXPECT_EQ(items().Item(1)->Icon(), 6);
    expectImagesInStep();
}

TEST_F(EditingTest, DeleteAsksAndKeysKeepGrowing) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        access().AddEntry(QString::fromLatin1(name), KindFile,
                          tmp.write(QString::fromLatin1(name), "x"));
    select(3);

    svc.messageAnswers = {IDNO};
    main->Menu_Edit_Delete();
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text, QStringLiteral("削除しますか？"));
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter by reflex deletes nothing.
    EXPECT_EQ(svc.messages()[0].style, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    EXPECT_EQ(items().Count(), 3);
    EXPECT_FALSE(main->DataChanged);
    EXPECT_EQ(status(), QStringLiteral("削除はキャンセルされました。"));

    svc.messageAnswers = {IDYES};
    // No second select: the declined deletion must have left entry 3 selected.
    main->Menu_Edit_Delete();
    EXPECT_EQ(items().Count(), 2);
    EXPECT_EQ(items().Find(QStringLiteral("KEY@3")), nullptr);
    EXPECT_TRUE(main->DataChanged);
    EXPECT_EQ(status(), QStringLiteral("削除しました。"));
    // Five presets and three file pictures. Entries refer to pictures by number, so taking one out
    // could shift the numbers that others use.
    EXPECT_EQ(main->img_Icon16->Count(), 8); // its image stays

    withEditor([&] { main->Menu_Edit_New(); }, accept(tmp.file(QStringLiteral("a.txt"))));
    ASSERT_EQ(items().Count(), 3);
    // Keys come from a running number, not from the count: with two entries left the new one is
    // KEY@4, and the deleted KEY@3 isn't given out again.
    EXPECT_EQ(items().Item(3)->Key(), QStringLiteral("KEY@4"));
    EXPECT_EQ(items().Item(3)->Icon(), 9);
}

TEST_F(EditingTest, WithoutASelectionEditAndDeleteDoNothing) {
    access().AddEntry(QStringLiteral("a"), KindFolder, tmp.mkdir(QStringLiteral("a")));
    // Cleared explicitly, so the test doesn't depend on whether adding an entry selects it.
    main->lvView->SetSelectedItem(nullptr);
    EXPECT_EQ(withEditor([&] { main->Menu_Edit_Edit(); }, [](frm_Editor&) {}), 0);
    main->Menu_Edit_Delete();
    EXPECT_TRUE(svc.calls.empty());
    EXPECT_EQ(items().Count(), 1);
    EXPECT_EQ(status(), QStringLiteral("before"));
}

TEST_F(EditingTest, StatusTextsNeedTheHiddenOption) {
    HiddenOption = false;
    withEditor([&] { main->Menu_Edit_New(); }, accept(tmp.mkdir(QStringLiteral("d"))));
    EXPECT_EQ(items().Count(), 1);
    // The entry was added, yet the panel keeps its old text: without the option the command
    // neither clears nor writes it.
    EXPECT_EQ(status(), QStringLiteral("before"));
}

} // namespace
