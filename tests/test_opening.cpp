// Opening entries by kind, and copying an entry's path.

#include "entries/Entry.h"
#include "entries/EntryChecks.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The question expected before a changed list is replaced, compared character for character, line
// breaks included.
const QString AskSave = QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？");

class OpeningTest : public WindowFixture {
protected:
    OpeningTest() : WindowFixture({.settingsFile = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        // Drops whatever the window's start recorded, so each test counts just its own calls.
        svc.clear();
    }

    ListItem* add(const QString& title, qint16 kind, const QString& path) {
        access().AddEntry(title, kind, path);
        // Items count from 1, so Count() is the index of the entry just appended. It is selected
        // because the commands under test act on the selection.
        ListItem* item = items().Item(items().Count());
        main->lvView->SetSelectedItem(item);
        return item;
    }

    // Loads `lines` as the current entry file and selects entry `selected`.
    void load(const QByteArray& lines, int selected) {
        DataPath = tmp.write(QStringLiteral("shown.tbx"), lines);
        main->LoadData();
        // The kind shown for an entry can change once its path has been looked up: a file entry
        // whose path is missing ends up as KindBroken. Tests must not act before that is settled.
        ASSERT_TRUE(WaitForEntryChecks(items()));
        select(selected);
        svc.clear();
    }

    QStringList titles() const {
        QStringList out;
        for (int i = 1; i <= items().Count(); ++i)
            out << items().Item(i)->Text();
        return out;
    }
};

TEST_F(OpeningTest, FoldersAndFilesGoToTheShellWithThePathUnchanged) {
    // Spaces, a comma, a leading dash and quotes are characters that splitting, option parsing or
    // quoting would disturb.
    const QString paths[] = {
        tmp.file(QStringLiteral("My Documents")),
        tmp.file(QStringLiteral("a,b")),
        QStringLiteral("-rf"),
        tmp.file(QStringLiteral("\"quoted\" name")),
    };
    for (const QString& path : paths) {
        svc.clear();
        add(QStringLiteral("folder"), KindFolder, path);
        main->lvView_DblClick();
        add(QStringLiteral("file"), KindFile, path);
        main->lvView_DblClick();

        // A folder is passed as an argument to ExplorerProgram, a file as the thing to open. For
        // "-rf" the folder's argument is "/n,/e,-rf", while the file's target is plain "-rf".
        const auto shell = svc.callsOf(QStringLiteral("ShellExecute"));
        ASSERT_EQ(shell.size(), 2u) << path.toStdString();
        EXPECT_EQ(shell[0].args, (QStringList{QStringLiteral("open"), ExplorerProgram,
                                              QStringLiteral("/n,/e,") + path, QString()}));
        EXPECT_EQ(shell[1].args, (QStringList{QStringLiteral("open"), path, QString(), QString()}));
        for (const auto& call : shell) {
            EXPECT_EQ(call.owner, GetDesktopWindow());
            EXPECT_EQ(call.style, SW_SHOWNORMAL);
        }
        EXPECT_TRUE(svc.messages().empty());
    }
    EXPECT_EQ(ExplorerProgram, QStringLiteral("C:\\WINDOWS\\EXPLORER.EXE"));
}

TEST_F(OpeningTest, BrokenLinksAndUnknownKindsAreReported) {
    const QString gone = tmp.file(QStringLiteral("gone.txt"));
    const QString here = tmp.write(QStringLiteral("here.txt"), "x");
    // The first entry has a known kind but no file behind it, the second an existing file but the
    // unknown kind 5. They must give different messages: a warning that names the path, and a
    // general error.
    load(("gone,2," + gone + "\r\nodd,5," + here + "\r\n").toUtf8(), 1);

    main->lvView_DblClick();
    auto said = svc.messages();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, gone + QStringLiteral("\r\nこのファイルは存在していません。"));
    EXPECT_EQ(said[0].style, MB_ICONWARNING | MB_OK);

    svc.clear();
    select(2);
    main->lvView_DblClick();
    said = svc.messages();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, QStringLiteral("リンク切れが発生しています！"));
    EXPECT_EQ(said[0].style, MB_ICONERROR | MB_OK);
    EXPECT_TRUE(svc.callsOf(QStringLiteral("ShellExecute")).empty());
    // Reporting a broken entry does not remove it from the list.
    EXPECT_EQ(items().Count(), 2);
}

TEST_F(OpeningTest, NothingSelectedOpensAndCopiesNothing) {
    add(QStringLiteral("file"), KindFile, tmp.file(QStringLiteral("a.txt")));
    // add() has selected the new entry, so the selection is cleared again. The list then has an
    // entry but no current one, and neither command may make a single service call, not even a
    // message.
    main->lvView->SetSelectedItem(nullptr);
    main->lvView_DblClick();
    main->Menu_Edit_CopyPath();
    EXPECT_TRUE(svc.calls.empty());
}

TEST_F(OpeningTest, EntryFileReplacesTheList) {
    const QString other =
        tmp.write(QStringLiteral("other.TBX"), "one,0,/nowhere/1\r\ntwo,0,/nowhere/2\r\n");
    struct Case {
        const char* name;
        bool changed;
        std::deque<int> answers;
        QString savedPath; // DataPath before opening; empty: no file yet
        bool loads;
        bool changedAfter;
        bool saves;
    };
    const QString shown = tmp.file(QStringLiteral("shown.tbx"));
    // Answering No still opens the other file and leaves DataChanged set. Answering Yes saves
    // first when a path is known. With no path, Yes leads to the save dialog, whose cancelling
    // also cancels the opening and keeps the list.
    const Case cases[] = {
        {"unchanged", false, {}, shown, true, false, false},
        {"changed, not saved", true, {IDNO}, shown, true, true, false},
        {"changed, saved", true, {IDYES}, shown, true, false, true},
        {"changed, save cancelled", true, {IDYES}, QString(), false, true, false},
    };
    for (const auto& c : cases) {
        // Empties shown.tbx and the list, so text found in that file later can only come from this
        // row's save.
        load("", 1);
        // Must follow load(), which sets DataPath itself.
        DataPath = c.savedPath;
        add(QStringLiteral("mine"), KindDataFile, other);
        // Adding the entry through add() does not count as a change, as the first row shows by
        // expecting no question. The changed rows therefore need a real edit that leaves the list
        // as it was.
        if (c.changed)
            changeAndChangeBack();
        svc.messageAnswers = c.answers;
        svc.fileAnswers = {QString()}; // a save dialog, if any, is cancelled

        main->lvView_DblClick();

        const auto said = svc.messages();
        // Stops the test before said[0] is read if the expected question never came.
        ASSERT_GE(said.size(), c.changed ? 1u : 0u) << c.name;
        if (c.changed) {
            EXPECT_EQ(said[0].text, AskSave) << c.name;
            EXPECT_EQ(said[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        } else {
            EXPECT_TRUE(said.empty()) << c.name;
        }
        EXPECT_EQ(main->DataChanged, c.changedAfter) << c.name;
        if (c.loads) {
            EXPECT_EQ(DataPath, other) << c.name;
            EXPECT_EQ(titles(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}))
                << c.name;
        } else {
            EXPECT_EQ(DataPath, c.savedPath) << c.name;
            EXPECT_EQ(titles(), QStringList{QStringLiteral("mine")}) << c.name;
        }
        EXPECT_TRUE(svc.callsOf(QStringLiteral("ShellExecute")).empty());
        // A saved list went to its own file before the other one was opened.
        EXPECT_EQ(tmp.read(QStringLiteral("shown.tbx")),
                  c.saves ? "mine,9," + other.toUtf8() + "\r\n" : QByteArray())
            << c.name;
    }
}

TEST_F(OpeningTest, CopyPathPutsTheStoredPathOnTheClipboard) {
    // The blanks around the file name are there to show whether the path is altered on its way to
    // the clipboard.
    const QString gone = tmp.file(QStringLiteral("gone dir/ a.txt "));
    load(("broken,2," + gone + "\r\n").toUtf8(), 1);
    ASSERT_EQ(main->lvView->SelectedItem()->Tag(), KindBroken);
    svc.clipboard = QStringLiteral("old");
    main->Menu_Edit_CopyPath();
    // Exactly two calls, clear and then set, also mean that copying a broken entry's path raises
    // no message.
    ASSERT_EQ(svc.calls.size(), 2u);
    EXPECT_EQ(svc.calls[0].what, QStringLiteral("ClipboardClear"));
    EXPECT_EQ(svc.calls[1].what, QStringLiteral("ClipboardSetText"));
    EXPECT_EQ(svc.clipboard, main->lvView->SelectedItem()->SubItems(2));
    EXPECT_TRUE(svc.clipboard.startsWith(tmp.file(QStringLiteral("gone dir/"))));
}

} // namespace
