// Saving the list without ever losing what is on disk: failed writes, files changed by
// another program since they were read, files that were not read completely, and the
// commands that replace or reread the list.

#include "mainwindow/frm_Main.h"
#include "platform/desktop/SafeFile.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"
#include "support/FullDisk.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Compared as a whole, line breaks included, so any change of wording in the program must be made
// here too.
const QString UnsavedText = QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？");

// The marker keeps a file that cannot be opened apart from an empty one, which matters where an
// empty file is the expected result. Don't use it on a pipe without a writer: the open would
// block.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Gives each test a one-record list file's bytes and the means to load and change a list. Tests
// here may set the fault hook without a guard, since TearDown clears it even after a failed
// assertion.
class SavingTest : public WindowFixture {
protected:
    SavingTest() : WindowFixture({.hiddenOption = true}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        memo = tmp.write(QStringLiteral("memo.txt"), "memo");
        // The path is encoded as file name bytes, so a list holding just this record can be
        // compared byte for byte after a save.
        listBytes = QByteArray("a,2,") + QFile::encodeName(memo) + "\r\n";
    }
    void TearDown() override {
        // Cleared before the base class tears down, so that neither its work nor the next test
        // meets a simulated failure.
        SetSafeFileFault({});
        WindowFixture::TearDown();
    }
    // Loads `path` as the current list, which then holds one entry more, "added", and has
    // unsaved changes.
    void openAndEdit(const QString& path) {
        // LoadData takes the path from this global, so it has to be set first.
        DataPath = path;
        main->LoadData();
        addAndChange();
    }
    void addAndChange() {
        // The entry points to an existing file, memo, and its name "added" is what later checks
        // search for in the saved bytes.
        access().AddEntry(QStringLiteral("added"), 2, memo);
        changeAndChangeBack();
    }
    int count() const { return items().Count(); }

    QString memo;
    QByteArray listBytes;
};

// A save that cannot be completed leaves the file, says why, and keeps the change mark.
void expectFailedSave(frm_Main& main, ScriptedServices& svc, const QString& path,
                      const QByteArray& before) {
    // Needs a changed list, a save that will fail for lack of space, and no message recorded so
    // far, since exactly one box is expected below.
    main.SaveData();
    EXPECT_TRUE(main.DataChanged);
    EXPECT_EQ(contentOf(path), before);
    const auto boxes = svc.messages();
    // A fatal check, because boxes[0] is read next. It leaves only this helper; the calling test
    // goes on.
    ASSERT_EQ(boxes.size(), 1u);
    // 0xF0 covers the icon bits of a message box style, so the check doesn't depend on which
    // buttons are shown.
    EXPECT_EQ(boxes[0].style & 0xF0, MB_ICONERROR);
    EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("No space left on device")))
        << boxes[0].text.toStdString();
    // The status bar must not announce success after the error box has been closed.
    EXPECT_NE(main.StatusBar1->PanelText(1), QStringLiteral("保存されました。"));
}

} // namespace

TEST_F(SavingTest, SaveOnAFullFileSystemKeepsTheOldFile) {
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("small.tbx"));
    disk.put(QStringLiteral("small.tbx"), listBytes);
    // Loaded before the disk is filled, so the only thing that meets the lack of space is the
    // save.
    openAndEdit(path);
    disk.fill();
    expectFailedSave(*main, svc, path, listBytes);
}

TEST_F(SavingTest, SaveWhoseWriteFailsKeepsTheOldFile) {
    const QString path = tmp.write(QStringLiteral("list.tbx"), listBytes);
    openAndEdit(path);
    // Failing at Sync means the data has already been written to the temporary file, yet the old
    // file must still not be replaced.
    SetSafeFileFault(
        [](SafeFileStep step, const QString&) { return step == SafeFileStep::Sync ? ENOSPC : 0; });
    expectFailedSave(*main, svc, path, listBytes);

    // Once there is room again the same save goes through.
    SetSafeFileFault({});
    // Drops the recorded error box; otherwise the check for no messages would see the one from the
    // failed save.
    svc.clear();
    main->SaveData();
    EXPECT_FALSE(main->DataChanged);
    EXPECT_TRUE(svc.messages().empty());
    // The loaded record is written back unchanged and in first place, and the added one follows
    // it.
    EXPECT_TRUE(contentOf(path).startsWith(listBytes));
    EXPECT_GT(contentOf(path).size(), listBytes.size());
}

namespace {

// What a second process does to the open entry file before the save.
enum class Outside { Nothing, Touch, Append, RewriteSameSize };

// One outside change, the answer given to the question it raises, and the outcome. An answer of 0
// stands for two things: nothing is queued, and any box at all is a failure.
struct DiskCase {
    const char* name;
    Outside outside;
    int answer;   // to the overwrite question; 0 when none may come
    bool written; // the list replaced the file
};

// The suite names its tests by position, case0 to case4, so a row put in the middle renames those
// after it.
const DiskCase diskCases[] = {
    {"untouched file is saved without a question", Outside::Nothing, 0, true},
    {"a touch alone is no change", Outside::Touch, 0, true},
    {"appended entry, No keeps the file", Outside::Append, IDNO, false},
    {"appended entry, Yes overwrites it", Outside::Append, IDYES, true},
    {"same size, other bytes, No keeps the file", Outside::RewriteSameSize, IDNO, false},
};

class ChangedOnDiskTest : public SavingTest, public ::testing::WithParamInterface<DiskCase> {};

// The word "sh" becomes $0 and the path $1, so the path needs no escaping inside the script. A
// nonzero exit fails the check, so a change that never happened is not mistaken for a passed case.
void runShell(const QString& script, const QString& path) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), script, QStringLiteral("sh"), path}),
              0);
}

} // namespace

TEST_P(ChangedOnDiskTest, AsksBeforeOverwritingAnotherProgramsChange) {
    const DiskCase& c = GetParam();
    const QString path = tmp.write(QStringLiteral("list.tbx"), listBytes);
    openAndEdit(path);
    switch (c.outside) {
    case Outside::Nothing:
        break;
    case Outside::Touch:
        // Only the times move, far into the past; the bytes stay, so the content comparison must
        // find no change.
        runShell(QStringLiteral("touch -d '2001-01-01' \"$1\""), path);
        break;
    case Outside::Append:
        // Adds the 14 bytes of one complete record, so the size differs from what was loaded.
        runShell(QStringLiteral("printf 'other,1,/tmp\\r\\n' >> \"$1\""), path);
        break;
    case Outside::RewriteSameSize:
        // Turns the record's name from a to b, one letter for one, so a comparison of sizes would
        // miss it.
        runShell(QStringLiteral("sed -i 's/^a,/b,/' \"$1\""), path);
        break;
    }
    // Read after the outside change: when the answer is No, the other program's bytes must
    // survive, not the ones that were loaded.
    const QByteArray onDisk = contentOf(path);
    if (c.answer)
        svc.messageAnswers = {c.answer};

    main->SaveData();

    const auto boxes = svc.messages();
    if (c.answer) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(path + QStringLiteral("\r\n\r\n")));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("ほかのプログラムで変更されています")));
        // The second button, No, is the default, so pressing Enter without reading keeps the other
        // program's data.
        EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    } else {
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    }
    EXPECT_EQ(main->DataChanged, !c.written);
    if (c.written) {
        // Two records: the loaded one and "added". In the Append case the file also had two
        // before, so the search for "added" below is what proves the overwrite.
        EXPECT_EQ(contentOf(path).count("\r\n"), 2);
        EXPECT_TRUE(contentOf(path).endsWith("\r\n"));
        EXPECT_TRUE(contentOf(path).contains("added,2,"));
        // What was just written is this program's own: the next save asks nothing.
        changeAndChangeBack();
        svc.clear();
        main->SaveData();
        EXPECT_TRUE(svc.messages().empty());
    } else {
        EXPECT_EQ(contentOf(path), onDisk);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedOnDiskTest, ::testing::ValuesIn(diskCases),
                         [](const ::testing::TestParamInfo<DiskCase>& info) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the descriptive texts of the table.
                             return "case" + std::to_string(info.index);
                         });

namespace {

// Expects the question to be the only box on record, so callers clear the service before saving.
// The style equals that of the question about changed files; only the wording tells them apart.
void expectIncompleteQuestion(ScriptedServices& svc, const QString& path) {
    const auto boxes = svc.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(path + QStringLiteral("\r\n\r\n")));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("最後まで読み込めませんでした")));
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

} // namespace

// Records the reader had to drop (one cut short at the end, lines holding NUL bytes)
// make the read incomplete: the load says so, and a save asks before overwriting.
TEST_F(SavingTest, DroppedRecordsAreNotWrittenOverWithoutAsking) {
    // In the first, beta lacks its third field; in the second, NUL bytes stand where a name
    // belongs. QByteArrayLiteral takes the length from the literal, whereas a plain char pointer
    // would end at the first NUL. Both load alpha alone.
    const QByteArray files[] = {QByteArrayLiteral("alpha,1,/tmp\r\nbeta,2\r\n"),
                                QByteArrayLiteral("alpha,1,/tmp\r\n\0\0\0\0\0\0,2,/x\r\n")};
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        svc.clear();
        const QString path = tmp.write(QStringLiteral("cut.tbx"), bytes);
        DataPath = path;
        main->LoadData();
        const auto load = svc.messages();
        ASSERT_EQ(load.size(), 1u);
        EXPECT_TRUE(load[0].text.contains(QStringLiteral("最後まで読み込めませんでした")))
            << load[0].text.toStdString();
        ASSERT_EQ(count(), 1);
        // Deleting alpha and saving would leave an empty file.
        select(1);
        // Queued for the delete command, so that alpha really goes and the list becomes empty.
        svc.messageAnswers = {IDYES};
        main->Menu_Edit_Delete();
        ASSERT_EQ(count(), 0);

        svc.clear();
        svc.messageAnswers = {IDNO};
        main->SaveData();
        expectIncompleteQuestion(svc, path);
        EXPECT_TRUE(main->DataChanged);
        // After No the dropped record is still in the file, where it can be rescued by other
        // means.
        EXPECT_EQ(contentOf(path), bytes);

        // The refusal must not use up the warning: the same save asks again as long as the list
        // stems from an incomplete read.
        svc.clear();
        svc.messageAnswers = {IDYES};
        main->SaveData();
        expectIncompleteQuestion(svc, path);
        EXPECT_FALSE(main->DataChanged);
        // An empty list saves as zero bytes, so the dropped record is now gone for good; without
        // the question this would have happened at the first save.
        EXPECT_EQ(contentOf(path), QByteArray());
    }
}

// A list whose file could not be read is not silently written over that file.
TEST_F(SavingTest, ReadOnlyUnreadableFileIsOverwrittenOnlyWhenTheUserSaysSo) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running with rights that ignore file permissions";
    // Mode 0200, set next, forbids reading but allows writing: the load fails while a save could
    // succeed and wipe out three records.
    const QString path = tmp.write(QStringLiteral("list.tbx"), listBytes + listBytes + listBytes);
    ::chmod(QFile::encodeName(path).constData(), 0200);
    openAndEdit(path);
    const auto load = svc.messages();
    ASSERT_EQ(load.size(), 1u);
    EXPECT_TRUE(load[0].text.contains(QStringLiteral("最後まで読み込めませんでした")));
    // Only "added" is in the list; none of the file's three records got in.
    EXPECT_EQ(count(), 1);

    svc.clear();
    svc.messageAnswers = {IDNO};
    main->SaveData();
    expectIncompleteQuestion(svc, path);
    EXPECT_TRUE(main->DataChanged);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // Possible only after the chmod to 0600 above; before it, contentOf would return its marker.
    EXPECT_EQ(contentOf(path), listBytes + listBytes + listBytes);

    svc.clear();
    svc.messageAnswers = {IDYES};
    main->SaveData();
    // The file is readable by now, yet the question still comes: what counts is that the load
    // failed, not the present permissions.
    expectIncompleteQuestion(svc, path);
    EXPECT_FALSE(main->DataChanged);
    EXPECT_TRUE(contentOf(path).contains("added,2,"));
}

TEST_F(SavingTest, FileThatCouldNotBeLoadedIsNotReplacedWithoutAsking) {
    const QString path = tmp.file(QStringLiteral("list.tbx"));
    // A pipe exists at the path but has no content to load. Loading must return without waiting
    // for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    openAndEdit(path);
    svc.clear();
    svc.messageAnswers = {IDNO};
    main->SaveData();
    expectIncompleteQuestion(svc, path);
    EXPECT_TRUE(main->DataChanged);
    // Shows that the pipe was not replaced by a regular file. Reading it through contentOf would
    // block.
    EXPECT_FALSE(QFileInfo(path).isFile());
}

namespace {

enum class Replacing { Make, Open };

// A list without a file has to ask for a name when saved, so saveCancelled makes sense only with
// hasFile false.
struct ReplaceCase {
    const char* name;
    Replacing command;
    bool hasFile;       // the changed list has a file of its own
    int answer;         // to "保存しますか？"
    bool saveCancelled; // Yes, then the save's name dialog cancelled
    // Expected:
    bool replaced;   // the list is the new file's
    bool savedFirst; // the old list was written before
};

// For both commands the same three paths: drop the changes, save them first, or break off because
// the save was cancelled.
const ReplaceCase replaceCases[] = {
    {"new, No: replaced, changes dropped", Replacing::Make, true, IDNO, false, true, false},
    {"new, Yes: saved, then replaced", Replacing::Make, true, IDYES, false, true, true},
    {"new, Yes, save cancelled: nothing replaced", Replacing::Make, false, IDYES, true, false,
     false},
    {"open, No: replaced, changes dropped", Replacing::Open, true, IDNO, false, true, false},
    {"open, Yes: saved, then replaced", Replacing::Open, true, IDYES, false, true, true},
    {"open, Yes, save cancelled: nothing replaced", Replacing::Open, false, IDYES, true, false,
     false},
};

class ReplaceChangedListTest : public SavingTest,
                               public ::testing::WithParamInterface<ReplaceCase> {};

} // namespace

TEST_P(ReplaceChangedListTest, AsksTheUnsavedQuestionFirst) {
    const ReplaceCase& c = GetParam();
    const QString mine = tmp.write(QStringLiteral("mine.tbx"), listBytes);
    // Three records, so a count of 3 afterwards can only come from this file and not from the
    // changed list.
    const QString other = tmp.write(QStringLiteral("other.tbx"), listBytes + listBytes + listBytes);
    if (c.hasFile) {
        openAndEdit(mine);
    } else {
        // No path is set in this branch, so a Yes to saving leads to the name dialog.
        addAndChange();
    }
    const int before = count();
    svc.messageAnswers = {c.answer};
    if (c.saveCancelled)
        svc.fileAnswers = {QString()};
    if (c.command == Replacing::Make) {
        // Goes behind the empty answer, if there is one: the save's dialog comes first and takes
        // that, which is a cancel. The command must then stop and leave this one unused.
        svc.fileAnswers.push_back(tmp.file(QStringLiteral("new.tbx")));
        main->MakeData();
    } else {
        svc.fileAnswers.push_back(other);
        main->OpenData();
    }

    const auto boxes = svc.messages();
    ASSERT_FALSE(boxes.empty());
    // Only the first box is examined, because the order is the point: the question has to come
    // before anything is replaced.
    EXPECT_EQ(boxes[0].text, UnsavedText);
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // In the rows without a file, mine.tbx was never opened, so it can't contain the added entry
    // and savedFirst is false.
    EXPECT_EQ(contentOf(mine).contains("added,2,"), c.savedFirst);
    if (c.replaced) {
        EXPECT_EQ(count(), c.command == Replacing::Make ? 0 : 3);
        // No keeps the mark, as the commands always have; after a save it is clear.
        EXPECT_EQ(main->DataChanged, c.answer == IDNO);
    } else {
        // The count includes "added", so a cancelled save must lose neither the entry nor the
        // change mark.
        EXPECT_EQ(count(), before);
        EXPECT_TRUE(main->DataChanged);
        EXPECT_TRUE(DataPath.isEmpty());
        // The command's own dialog never opened.
        EXPECT_EQ(svc.callsOf(QStringLiteral("GetSaveFileName")).size() +
                      svc.callsOf(QStringLiteral("GetOpenFileName")).size(),
                  1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceChangedListTest, ::testing::ValuesIn(replaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

namespace {

// What happened to the saved entry file before the refresh.
enum class Gone { Deleted, ReplacedByAPipe, ReadOnlyUnreadable };

class RefreshTest : public SavingTest, public ::testing::WithParamInterface<Gone> {};

} // namespace

TEST_P(RefreshTest, KeepsTheListWhenTheFileCannotBeReread) {
    if (GetParam() == Gone::ReadOnlyUnreadable && ::geteuid() == 0)
        GTEST_SKIP() << "running with rights that ignore file permissions";
    const QString path = tmp.write(QStringLiteral("list.tbx"), listBytes);
    const QByteArray name = QFile::encodeName(path);
    openAndEdit(path);
    // Saving first clears the change mark, so the refresh below has nothing to save and goes
    // straight to reading the file that was tampered with.
    main->SaveData();
    ASSERT_FALSE(main->DataChanged);
    switch (GetParam()) {
    case Gone::Deleted:
        ASSERT_TRUE(QFile::remove(path));
        break;
    case Gone::ReplacedByAPipe:
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        break;
    case Gone::ReadOnlyUnreadable:
        ASSERT_EQ(::chmod(name.constData(), 0200), 0);
        break;
    }
    svc.clear();

    main->Menu_Action3000(ViewMenu::Refresh);
    // The saved record and "added" are both still there, so the list was not emptied before the
    // read had succeeded.
    EXPECT_EQ(count(), 2);
    // The list was clean a moment ago, but it may now be the only copy of the data, so it is
    // marked as needing a save.
    EXPECT_TRUE(main->DataChanged);
    const auto boxes = svc.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style & 0xF0, MB_ICONWARNING);
    EXPECT_TRUE(boxes[0].text.startsWith(path + QStringLiteral("\r\n\r\n")));

    // The next refresh writes the file again (after asking, where something else is
    // there now) and reads it back.
    svc.clear();
    if (GetParam() == Gone::ReadOnlyUnreadable) {
        // The file still holds the bytes this program wrote, so once it can be read again it
        // counts as unchanged and no question follows.
        ASSERT_EQ(::chmod(name.constData(), 0600), 0);
    }
    if (GetParam() == Gone::ReplacedByAPipe)
        svc.messageAnswers = {IDYES};
    main->Menu_Action3000(ViewMenu::Refresh);
    // A deleted file asks nothing either, as there is nothing to overwrite; only the pipe, which
    // is something else at that path, needs a Yes.
    EXPECT_EQ(svc.messages().size(), GetParam() == Gone::ReplacedByAPipe ? 1u : 0u);
    EXPECT_FALSE(main->DataChanged);
    // Saved and then read back: still two entries, so the round trip neither lost nor doubled any.
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(contentOf(path).contains("added,2,"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshTest,
                         ::testing::Values(Gone::Deleted, Gone::ReplacedByAPipe,
                                           Gone::ReadOnlyUnreadable),
                         [](const ::testing::TestParamInfo<Gone>& info) -> std::string {
                             // The names are spelled out so that a failing test shows which case
                             // it was.
                             switch (info.param) {
                             case Gone::Deleted:
                                 return "Deleted";
                             case Gone::ReplacedByAPipe:
                                 return "ReplacedByAPipe";
                             case Gone::ReadOnlyUnreadable:
                                 return "ReadOnlyUnreadable";
                             }
                             return "";
                         });

// With unsaved changes a refresh saves before it reads, and must stop when that save fails. Going
// on would load the old file's single record, giving a count of 1 instead of 2 and losing "added".
TEST_F(SavingTest, RefreshWhoseSaveFailedKeepsTheList) {
    const QString path = tmp.write(QStringLiteral("list.tbx"), listBytes);
    openAndEdit(path);
    SetSafeFileFault(
        [](SafeFileStep step, const QString&) { return step == SafeFileStep::Rename ? EIO : 0; });
    main->Menu_Action3000(ViewMenu::Refresh);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(main->DataChanged);
    EXPECT_EQ(contentOf(path), listBytes);
}
