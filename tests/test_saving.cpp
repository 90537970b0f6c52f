// Saving the list without ever losing what is on disk: failed writes, files changed by
// another program since they were read, files that were not read completely, and the
// commands that replace or reread the list.

#include "mainwindow/frm_Main.h"
#include "platform/ListItems.h"
#include "platform/ListView.h"
#include "platform/SafeFile.h"
#include "platform/Services.h"
#include "platform/StatusBar.h"
#include "startup/Globals.h"
#include "startup/Main.h"
#include "support/FullDisk.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

namespace {

const QString UnsavedQuestion = QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？");

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class SavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        IniPath = tmp.file(QStringLiteral("Tanabx.ini"));
        MakeIniFile();
        DataPath.clear();
        HiddenOption = true;
        main = std::make_unique<frm_Main>();
        main->Form_Load();
        memo = tmp.write(QStringLiteral("memo.txt"), "memo");
        listBytes = QByteArray("a,2,") + QFile::encodeName(memo) + "\r\n";
    }
    void TearDown() override {
        SetSafeFileFault({});
        main->DataChanged = false;
        main.reset();
        HiddenOption = false;
    }
    // Loads `path` as the current list and adds one entry, as a user would.
    void openAndEdit(const QString& path) {
        DataPath = path;
        main->LoadData();
        main->DataChanged = false;
        main->AppendEntry(QStringLiteral("added"), 2, memo);
        main->DataChanged = true;
    }
    int count() const { return main->lvView->ListItems().Count(); }
    QString status() const { return main->StatusBar1->PanelText(1); }

    TempDir tmp;
    ScriptedServices svc;
    std::unique_ptr<frm_Main> main;
    QString memo;
    QByteArray listBytes;
};

// A save that cannot be completed leaves the file, says why, and keeps the change mark.
void expectFailedSave(frm_Main& main, ScriptedServices& svc, const QString& path,
                      const QByteArray& before) {
    main.SaveData();
    EXPECT_TRUE(main.DataChanged);
    EXPECT_EQ(contentOf(path), before);
    const auto boxes = svc.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style & 0xF0, MB_ICONERROR);
    EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("No space left on device")))
        << boxes[0].text.toStdString();
    EXPECT_NE(main.StatusBar1->PanelText(1), QStringLiteral("保存されました。"));
}

} // namespace

TEST_F(SavingTest, SaveOnAFullFileSystemKeepsTheOldFile) {
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("small.tbx"));
    disk.put(QStringLiteral("small.tbx"), listBytes);
    openAndEdit(path);
    disk.fill();
    expectFailedSave(*main, svc, path, listBytes);
}

TEST_F(SavingTest, SaveWhoseWriteFailsKeepsTheOldFile) {
    const QString path = tmp.write(QStringLiteral("list.tbx"), listBytes);
    openAndEdit(path);
    SetSafeFileFault([](SafeFileStep step, const QString&) {
        return step == SafeFileStep::Sync ? ENOSPC : 0;
    });
    expectFailedSave(*main, svc, path, listBytes);

    // Once there is room again the same save goes through.
    SetSafeFileFault({});
    svc.clear();
    main->SaveData();
    EXPECT_FALSE(main->DataChanged);
    EXPECT_TRUE(svc.messages().empty());
    EXPECT_TRUE(contentOf(path).startsWith(listBytes));
    EXPECT_GT(contentOf(path).size(), listBytes.size());
}
