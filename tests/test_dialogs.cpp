// The file and folder dialogs: the records handed to the platform and the results.

#include "common/cls_Dialog.h"
#include "platform/runtime/Services.h"
#include "support/ScriptedServices.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs cls_Dialog against ScriptedServices, which hands back queued answers in place of real
// dialogs and records each request. The tests queue answers, call the Show methods, then check
// both the returned path and the recorded title, style, arguments and owner. Answers are used up
// in call order, so the queue must match the sequence of calls.
TEST(DialogTest, FileDialogsFillTheirRecords) {
    ScriptedServices svc;
    QWidget owner;
    cls_Dialog dlg;
    const QString filter = QStringLiteral("登録データ(*.tbx)");
    // One queue serves both dialogs: the open call takes the first path, the save call the second.
    svc.fileAnswers = {QStringLiteral("/home/u/リスト.tbx"), QStringLiteral("/home/u/new")};
    EXPECT_EQ(dlg.ShowOpenFile(&owner, filter, QStringLiteral("/opt/tanabx"),
                               QStringLiteral("*.tbx"), QStringLiteral("登録データを開く")),
              QStringLiteral("/home/u/リスト.tbx"));
    // A typed name comes back as typed: no extension is added here.
    EXPECT_EQ(dlg.ShowSaveFile(&owner, filter, QStringLiteral("/opt/tanabx"),
                               QStringLiteral("*.tbx"), QStringLiteral("名前を付けて保存")),
              QStringLiteral("/home/u/new"));
    ASSERT_EQ(svc.calls.size(), 2u);
    const ServiceCall& open = svc.calls[0];
    EXPECT_EQ(open.what, QStringLiteral("GetOpenFileName"));
    EXPECT_EQ(open.style, 0x81804);
    EXPECT_EQ(open.text, QStringLiteral("登録データを開く"));
    // The recorded order is filter, starting folder, initial name, which differs from no argument
    // order of ShowOpenFile.
    EXPECT_EQ(open.args,
              (QStringList{filter, QStringLiteral("/opt/tanabx"), QStringLiteral("*.tbx")}));
    EXPECT_EQ(open.owner, &owner);
    const ServiceCall& save = svc.calls[1];
    EXPECT_EQ(save.what, QStringLiteral("GetSaveFileName"));
    EXPECT_EQ(save.style, 0x80E);
    EXPECT_EQ(save.text, QStringLiteral("名前を付けて保存"));
}

// With no answers queued, the scripted services act as a user who cancels.
TEST(DialogTest, CancelsAndBuffers) {
    ScriptedServices svc;
    cls_Dialog dlg;
    // Cancelled dialogs give the empty text.
    EXPECT_EQ(dlg.ShowOpenFile(nullptr, {}, {}, {}, {}), QString());
    EXPECT_EQ(dlg.ShowSaveFile(nullptr, {}, {}, {}, {}), QString());
    EXPECT_EQ(dlg.ShowOpenFolder(nullptr, QStringLiteral("フォルダの選択")), QString());

    // The initial name fills a buffer of 256 characters; the result ends at its first NUL.
    const QString longName(300, QLatin1Char('n'));
    // Drops the calls recorded above, so that calls[0] below is the request with the long name.
    svc.clear();
    svc.fileAnswers = {QStringLiteral("/tmp/a.tbx") + QChar(0) + QStringLiteral("junk")};
    EXPECT_EQ(dlg.ShowOpenFile(nullptr, {}, {}, longName, {}), QStringLiteral("/tmp/a.tbx"));
    // Argument 2 is the initial name: of the 300 characters passed, the first 256 reach the
    // platform.
    EXPECT_EQ(svc.calls[0].args.value(2), longName.left(256));
}

TEST(DialogTest, FolderDialog) {
    ScriptedServices svc;
    QWidget owner;
    cls_Dialog dlg;
    // Three answers for three calls: a plain path comes back unchanged, one of blanks alone counts
    // as no choice and gives the empty text, and "/srv" followed by two NULs is cut to "/srv".
    svc.folderAnswers = {QStringLiteral("/home/u/書類"), QStringLiteral("   "),
                         QStringLiteral("/srv") + QChar(0) + QChar(0)};
    EXPECT_EQ(dlg.ShowOpenFolder(&owner, QStringLiteral("フォルダの選択")),
              QStringLiteral("/home/u/書類"));
    EXPECT_EQ(dlg.ShowOpenFolder(&owner, QStringLiteral("x")), QString());
    EXPECT_EQ(dlg.ShowOpenFolder(&owner, QStringLiteral("x")), QStringLiteral("/srv"));
    const auto calls = svc.callsOf(QStringLiteral("BrowseForFolder"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, QStringLiteral("フォルダの選択"));
    EXPECT_EQ(calls[0].style, int(BIF_RETURNONLYFSDIRS));
    EXPECT_EQ(calls[0].owner, &owner);
}

} // namespace
