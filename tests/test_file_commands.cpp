// The entry file commands: new, open, save and save as, with the names they choose, the
// questions they ask, the status texts and what ends up on disk.

#include "mainwindow/frm_Main.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs the window's file commands in a temporary folder with scripted dialog and message answers,
// then compares the outcome with what is expected. Each row of a table becomes one parameterized
// test: the fixture gives the list a single entry, the test body sets up the row's state, queues
// the answers, runs the command and checks the path, change mark, status text and files. Tests
// after the table cover runs of several commands and failed writes. DataPath is global state
// shared with the window, so it has to be set before a command runs.
enum class Command { Save, Make, Open, Rename };

const QString OverwriteQuestion =
    QStringLiteral("ファイルが既に存在しています。\r\n\r\n上書きしますか？");

// File names are relative to the temporary folder and at() completes them. Text fields must not be
// null, because the test recognises an empty one by reading its first character.
struct Case {
    const char* name;
    Command command;
    bool changed;         // the user has changed the list before
    const char* dataPath; // file name in the temporary folder, or "" for none
    const char* existing; // a file already there, holding "old"
    const char* answer;   // typed into the dialog (a file name there), or "" to cancel
    int confirm;          // answer to the overwrite question, 0 when none is expected
    // Expected:
    const char* dialogTitle; // "" when no dialog is shown
    const char* endPath;     // DataPath afterwards
    bool endChanged;
    const char* status;
    const char* written; // a file that now holds the list, or ""
    int entries;         // entries in the list afterwards
};

// Rows expect the overwrite question only where the added extension leads to an existing file.
// Typing "list" reaches list.tbx, so IDNO leaves DataPath empty, the change mark set and "old" on
// disk. The existing a.TbX is typed in full and brings no question.
const Case cases[] = {
    {"save unchanged shows no dialog", Command::Save, false, "", "", "", 0, "", "", false,
     "何も変わってないってば！", "", 1},
    {"save unchanged with a file writes nothing", Command::Save, false, "list.tbx", "list.tbx", "",
     0, "", "list.tbx", false, "何も変わってないってば！", "", 1},
    {"save without a file appends the extension", Command::Save, true, "", "", "list", 0,
     "名前を付けて保存", "list.tbx", false, "保存されました。", "list.tbx", 1},
    {"save: existing name declined", Command::Save, true, "", "list.tbx", "list", IDNO,
     "名前を付けて保存", "", true, "", "", 1},
    {"save: existing name confirmed", Command::Save, true, "", "list.tbx", "list", IDYES,
     "名前を付けて保存", "list.tbx", false, "保存されました。", "list.tbx", 1},
    {"save: any case of .tbx is kept and not asked about", Command::Save, true, "", "a.TbX",
     "a.TbX", 0, "名前を付けて保存", "a.TbX", false, "保存されました。", "a.TbX", 1},
    {"save: another extension gets .tbx after it", Command::Save, true, "", "", "notes.txt", 0,
     "名前を付けて保存", "notes.txt.tbx", false, "保存されました。", "notes.txt.tbx", 1},
    {"save: dialog cancelled", Command::Save, true, "", "", "", 0, "名前を付けて保存", "", true, "",
     "", 1},
    {"save to the open file", Command::Save, true, "list.tbx", "list.tbx", "", 0, "", "list.tbx",
     false, "保存されました。", "list.tbx", 1},
    {"new empties an existing file", Command::Make, false, "", "old.tbx", "old", IDYES,
     "新しいファイルを作成", "old.tbx", false, "ロードされました。", "", 0},
    {"new: overwrite declined", Command::Make, false, "", "old.tbx", "old", IDNO,
     "新しいファイルを作成", "", false, "新規作成はキャンセルされました。", "", 1},
    {"new: dialog cancelled", Command::Make, false, "", "", "", 0, "新しいファイルを作成", "",
     false, "", "", 1},
    {"open a missing file", Command::Open, true, "list.tbx", "", "gone.tbx", 0, "登録データを開く",
     "list.tbx", true, "", "", 1},
    {"open: dialog cancelled", Command::Open, false, "", "", "", 0, "登録データを開く", "", false,
     "", "", 1},
    {"save as of a changed list", Command::Rename, true, "list.tbx", "", "copy", 0,
     "名前を付けて保存", "copy.tbx", false, "変更されました。", "copy.tbx", 1},
    {"save as of an unchanged list still writes it", Command::Rename, false, "list.tbx", "",
     "copy.tbx", 0, "名前を付けて保存", "copy.tbx", false, "変更されました。", "copy.tbx", 1},
    {"save as: existing name declined", Command::Rename, true, "list.tbx", "copy.tbx", "copy", IDNO,
     "名前を付けて保存", "list.tbx", true, "", "", 1},
};

class FileCommandsTest : public WindowFixture, public ::testing::WithParamInterface<Case> {
protected:
    FileCommandsTest() : WindowFixture({.hiddenOption = true}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        main->Form_Resize();
        memo = tmp.write(QStringLiteral("memo.txt"), "memo");
        // The single entry behind the expected count of 1. Adding it must not set the change mark,
        // since rows with changed false rely on a clean start.
        access().AddEntry(QStringLiteral("メモ"), 2, memo);
    }
    // An empty name stays an empty string instead of becoming a path in the folder, so it can
    // stand for both a cancelled dialog and no open file.
    QString at(const char* name) const {
        return *name ? tmp.file(QString::fromUtf8(name)) : QString();
    }
    // There is no default branch: a new Command value needs its own case here, or its rows would
    // run nothing.
    void run(Command c) {
        switch (c) {
        case Command::Save:
            main->SaveData();
            break;
        case Command::Make:
            main->MakeData();
            break;
        case Command::Open:
            main->OpenData();
            break;
        case Command::Rename:
            main->RenData();
            break;
        }
    }

    QString memo;
};

TEST_P(FileCommandsTest, Runs) {
    const Case& c = GetParam();
    DataPath = at(c.dataPath);
    // Sets the change mark but leaves the list with its one entry, so the same count and file
    // start can be expected in changed and unchanged rows.
    if (c.changed)
        changeAndChangeBack();
    // "old" is not what a saved list starts with, so a file that was written can be told from one
    // left alone.
    if (*c.existing)
        tmp.write(QString::fromUtf8(c.existing), "old");
    // Queued even when no dialog is expected; the check on recorded calls then shows that none was
    // opened.
    svc.fileAnswers = {at(c.answer)};
    if (c.confirm)
        svc.messageAnswers = {c.confirm};
    // Cleared after the setup, so that an expected empty status means the command itself announced
    // nothing.
    main->StatusBar1->SetPanelText(1, QString());

    run(c.command);

    // Only Open uses the open dialog; the other three commands choose their file through the save
    // dialog.
    const auto dialogs =
        svc.callsOf(c.command == Command::Open ? QStringLiteral("GetOpenFileName")
                                               : QStringLiteral("GetSaveFileName"));
    if (*c.dialogTitle) {
        // Must stop the test on failure, because the next lines read the first element.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].text, QString::fromUtf8(c.dialogTitle));
        EXPECT_EQ(dialogs[0].args, (QStringList{QStringLiteral("登録データ(*.tbx)"), AppPath(),
                                                QStringLiteral("*.tbx")}));
        EXPECT_EQ(dialogs[0].owner, main.get());
    } else {
        EXPECT_TRUE(dialogs.empty());
    }
    // Open with a file name is left out of the check for no messages, as it may ask about unsaved
    // changes or report a missing file. The edge tests check those texts.
    const auto boxes = svc.messages();
    if (c.confirm) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, OverwriteQuestion);
    } else if (c.command != Command::Open || !*c.answer) {
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    }
    EXPECT_EQ(DataPath, at(c.endPath));
    EXPECT_EQ(main->DataChanged, c.endChanged);
    EXPECT_EQ(status().toStdString(), std::string(c.status));
    if (*c.written) {
        // The bytes are the title メモ in code page 932, followed by the entry's number 2. Only the
        // start is compared, as the path after it depends on the temporary folder.
        EXPECT_TRUE(tmp.read(QString::fromUtf8(c.written)).startsWith("\x83\x81\x83\x82,2,"));
    }
    // A file the command did not write keeps what it held.
    if (*c.existing && QString::fromUtf8(c.existing) != QString::fromUtf8(c.written) &&
        c.command != Command::Make) {
        EXPECT_EQ(tmp.read(QString::fromUtf8(c.existing)), QByteArray("old"));
    }
    EXPECT_EQ(items().Count(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCommandsTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, which the
                             // row names do not keep to. The index is used instead, so the first
                             // row is case0.
                             return "case" + std::to_string(info.index);
                         });

// A suite of its own for plain tests that reuse the fixture's setup. They have no parameter, so
// GetParam() must not be called in them.
class FileCommandEdgesTest : public FileCommandsTest {};

TEST_F(FileCommandEdgesTest, NewEmptiesTheChosenFileAtOnce) {
    tmp.write(QStringLiteral("old.tbx"), "a,2,C:\\a.txt\r\n");
    svc.fileAnswers = {tmp.file(QStringLiteral("old.tbx"))};
    main->MakeData();
    EXPECT_TRUE(QFile::exists(tmp.file(QStringLiteral("old.tbx"))));
    // The old line is gone from disk without any save: MakeData itself cuts the file to zero
    // bytes.
    EXPECT_EQ(QFile(tmp.file(QStringLiteral("old.tbx"))).size(), 0);
    EXPECT_EQ(items().Count(), 0);
    EXPECT_EQ(DataPath, tmp.file(QStringLiteral("old.tbx")));
    // The item counter starts over together with the emptied list.
    EXPECT_EQ(main->LastItemNo, 0);
}

TEST_F(FileCommandEdgesTest, OpenReplacesTheListAndKeepsTheChangeMark) {
    tmp.write(QStringLiteral("other.tbx"),
              QByteArray("a,2,") + memo.toUtf8() + "\r\nb,2," + memo.toUtf8() + "\r\n");
    changeAndChangeBack();
    svc.fileAnswers = {tmp.file(QStringLiteral("other.tbx"))};
    main->OpenData();
    EXPECT_EQ(DataPath, tmp.file(QStringLiteral("other.tbx")));
    EXPECT_EQ(items().Count(), 2);
    // Loading does not clear the mark, even though the list now comes straight from its file.
    EXPECT_TRUE(main->DataChanged);
    // The changes were given up by answering No to the question closing asks too.
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text,
              QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？"));

    // Saved, the list is unchanged again.
    main->SaveData();
    ASSERT_FALSE(main->DataChanged);
    // Drops the recorded question, so the single message counted below can only come from the
    // second OpenData.
    svc.clear();
    svc.fileAnswers = {tmp.file(QStringLiteral("gone.tbx"))};
    main->OpenData();
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text, QStringLiteral("ファイルが見つかりませんでした。"));
    EXPECT_EQ(svc.messages()[0].style, MB_ICONWARNING);
    // A failed open leaves the path on the file that was loaded before.
    EXPECT_EQ(DataPath, tmp.file(QStringLiteral("other.tbx")));
}

TEST_F(FileCommandEdgesTest, SaveShowsTheBusyPointerOnlyWhileWriting) {
    DataPath = tmp.file(QStringLiteral("list.tbx"));
    changeAndChangeBack();
    main->SaveData();
    EXPECT_FALSE(main->DataChanged);
    // Read after SaveData has returned, by which time the pointer must be back to the default.
    EXPECT_EQ(MousePointer(), vbDefault);
}

TEST_F(FileCommandEdgesTest, FilesThatCannotBeWrittenAreReportedAndNothingIsLost) {
    // The test never creates the parent folder, so a write to this path fails. The name already
    // ends in .tbx and is used as it stands.
    const QString nowhere = tmp.file(QStringLiteral("no-such-folder/list.tbx"));
    // Save: told, still changed, and the next save asks for a name again.
    changeAndChangeBack();
    main->StatusBar1->SetPanelText(1, QString());
    svc.fileAnswers = {nowhere};
    main->SaveData();
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].style, MB_ICONERROR);
    EXPECT_TRUE(main->DataChanged);
    // The chosen name must not be kept when the write fails; otherwise the next save would go to
    // the same bad path without a dialog.
    EXPECT_TRUE(DataPath.isEmpty());
    EXPECT_EQ(status(), QString());

    // Save as: the list stays with its file and no success is announced.
    svc.clear();
    DataPath = tmp.file(QStringLiteral("list.tbx"));
    // The failed save left the change mark set, so this call really writes, and to list.tbx
    // without a dialog.
    main->SaveData(); // unchanged again
    ASSERT_FALSE(main->DataChanged);
    svc.clear();
    svc.fileAnswers = {nowhere};
    main->RenData();
    EXPECT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(DataPath, tmp.file(QStringLiteral("list.tbx")));
    EXPECT_FALSE(main->DataChanged);
    // The status is not cleared in this part and may still show the text of the earlier save, so
    // only the success text of RenData is ruled out.
    EXPECT_NE(status(), QStringLiteral("変更されました。"));

    // New: told, naming the file; the list and its file stay as they were.
    svc.clear();
    svc.fileAnswers = {nowhere};
    main->MakeData();
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].style, MB_ICONERROR);
    EXPECT_TRUE(svc.messages()[0].text.contains(nowhere));
    EXPECT_EQ(DataPath, tmp.file(QStringLiteral("list.tbx")));
    // The entry survives only if MakeData creates the new file before it empties the list.
    EXPECT_EQ(items().Count(), 1);
}

} // namespace
