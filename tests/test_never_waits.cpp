// Paths that do not answer never hold up the interface: the editor's look at a path, the
// read of an entry file to show, entries put back while their look-up was pending, and
// the end of the program while look-ups still hang.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/RecentShelves.h"
#include "mainwindow/frm_Editor.h"
#include "platform/desktop/BlockingCall.h"
#include "platform/runtime/PathProbe.h"
#include "platform/runtime/Screen.h"
#include "support/Latch.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <mutex>

using namespace platform;

namespace {

class NeverWaitsTest : public WindowFixture {
protected:
    NeverWaitsTest() : WindowFixture({.settingsFile = false}) {}
    void SetUp() override {
        latch.install();
        WindowFixture::SetUp();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        latch.uninstall();
    }

    QStringList titles() const {
        QStringList out;
        for (int i = 1; i <= items().Count(); ++i)
            out << items().Item(i)->Text();
        return out;
    }

    Latch latch;
};

TEST_F(NeverWaitsTest, EditorOkOnAPathThatDoesNotAnswerWaitsVisiblyAndEscGoesBackToEditing) {
    const QString path = tmp.write(QStringLiteral("memo.txt"), "x");
    latch.hold(path);
    EditBuffer = EditBufferData{};
    frm_Editor dlg;
    dlg.Form_Load();
    dlg.show();
    dlg.txt_Path->setText(path);
    QTest::keyClick(dlg.txt_Path, Qt::Key_Return);

    // The dialog answers meanwhile; after a moment it shows that it waits, and for what.
    ASSERT_TRUE(spinUntil([&] { return !dlg.cmd_OK->isEnabled(); }));
    EXPECT_TRUE(dlg.Checking());
    EXPECT_TRUE(latch.waiting(path));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.lbl_Busy->text().isEmpty());
    EXPECT_EQ(dlg.lbl_Busy->toolTip(), path);
    EXPECT_EQ(dlg.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(dlg.txt_Path->isReadOnly());

    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.Checking());
    EXPECT_TRUE(dlg.cmd_OK->isEnabled());
    EXPECT_TRUE(dlg.lbl_Busy->text().isEmpty());
    EXPECT_NE(dlg.cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(dlg.txt_Path->isReadOnly());
    EXPECT_EQ(EditBuffer.Result, 7);

    // The answer that comes after all finds nobody waiting for it.
    latch.release(path);
    ASSERT_TRUE(spinUntil([&] { return !latch.waiting(path); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(svc.messages().empty());
    EXPECT_TRUE(dlg.isVisible());

    // Asked again, the path answers and OK goes on as always.
    svc.messageAnswers = {IDYES};
    QTest::mouseClick(dlg.cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(dlg.WaitForCheck());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(EditBuffer.Result, 6);
    EXPECT_EQ(EditBuffer.Kind, KindFile);
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text, QStringLiteral("更新しますか？"));
}

TEST_F(NeverWaitsTest, EditorBrowsedNameThatDoesNotAnswerCanBeGivenUp) {
    const QString path = tmp.write(QStringLiteral("memo.txt"), "x");
    latch.hold(path);
    EditBuffer = EditBufferData{};
    frm_Editor dlg;
    dlg.Form_Load();
    dlg.show();
    svc.fileAnswers = {path};
    QTest::mouseClick(dlg.cmd_ShowFile, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return latch.waiting(path); }));
    EXPECT_TRUE(dlg.Checking());
    QTest::mouseClick(dlg.cmd_Cancel, Qt::LeftButton); // back to editing, not closed
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.Checking());
    latch.release(path);
    ASSERT_TRUE(spinUntil([&] { return !latch.waiting(path); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.txt_Path->text().isEmpty());
    EXPECT_TRUE(dlg.txt_Name->text().isEmpty());
}

// Each command that replaces the list by a file's entries, with that file not answering.
struct ReadCase {
    const char* name;
    bool sameFile; // the file read is the one shown (refresh)
    std::function<void(frm_Main&, ScriptedServices&, const QString& other)> command;
};

const ReadCase readCases[] = {
    {"entry-file entry", false,
     [](frm_Main& m, ScriptedServices&, const QString&) {
         m.lvView->SetSelectedItem(m.lvView->ListItems().Item(2));
         m.lvView_DblClick();
     }},
    {"open", false,
     [](frm_Main& m, ScriptedServices& svc, const QString& other) {
         svc.fileAnswers = {other};
         m.OpenData();
     }},
    {"refresh", true,
     [](frm_Main& m, ScriptedServices&, const QString&) { m.Menu_Action3000(ViewMenu::Refresh); }},
    {"recent shelf", false,
     [](frm_Main& m, ScriptedServices&, const QString& other) {
         RememberShelf(other);
         WindowAccess(m).RecentCommand(1).trigger();
     }},
};

class ReadTest : public NeverWaitsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, AFileThatDoesNotAnswerKeepsTheWindowAnsweringAndEscKeepsTheList) {
    const ReadCase& c = GetParam();
    const QString other = tmp.write(QStringLiteral("other.tbx"), "one,0,/nowhere/1\r\n");
    QByteArray shownBytes;
    ASSERT_TRUE(FormatEntryFile({{"mine", 2, tmp.path()}, {"other", 9, other}}, shownBytes));
    DataPath = tmp.write(QStringLiteral("shown.tbx"), shownBytes);
    const QString shown = DataPath;
    main->LoadData();
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("mine"), QStringLiteral("other")}));
    const QString waitedFor = c.sameFile ? shown : other;
    latch.hold(waitedFor);

    // While it waits, the window takes no command (Delete would ask, the menu key would
    // open a menu); Esc stops the wait.
    bool busyShown = false;
    QString busyStatus;
    int pointer = vbDefault;
    QObject::connect(&ListReading::Of(*main), &ListReading::BusyShown, main.get(), [&] {
        busyShown = true;
        busyStatus = status();
        pointer = MousePointer();
        QTest::keyClick(main->lvView, Qt::Key_Delete);
        QTest::keyClick(main->lvView, Qt::Key_Escape);
    });
    svc.clear();
    c.command(*main, svc, other);
    EXPECT_TRUE(busyShown) << c.name;
    EXPECT_EQ(busyStatus, ListReading::BusyText(waitedFor)) << c.name;
    EXPECT_EQ(pointer, vbHourglass) << c.name;
    EXPECT_EQ(MousePointer(), vbDefault);
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(DataPath, shown) << c.name;
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("mine"), QStringLiteral("other")}));
    EXPECT_FALSE(main->DataChanged);
    EXPECT_TRUE(svc.messages().empty()) << c.name;

    // The answer that comes later changes nothing; a read that answers is taken as ever.
    latch.release(waitedFor);
    ASSERT_TRUE(spinUntil([&] { return !latch.waiting(waitedFor); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("mine"), QStringLiteral("other")}));
    QObject::disconnect(&ListReading::Of(*main), &ListReading::BusyShown, nullptr, nullptr);
    c.command(*main, svc, other);
    EXPECT_EQ(titles(), c.sameFile ? (QStringList{QStringLiteral("mine"), QStringLiteral("other")})
                                   : QStringList{QStringLiteral("one")})
        << c.name;
    EXPECT_EQ(DataPath, waitedFor);
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadTest, ::testing::ValuesIn(readCases), [](const auto& info) {
    QString name = QString::fromUtf8(info.param.name);
    name.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    return name.toStdString();
});

TEST_F(NeverWaitsTest, ClosingWhileAFileIsReadStopsTheWaitAndCloses) {
    const QString other = tmp.write(QStringLiteral("other.tbx"), "one,0,/nowhere/1\r\n");
    latch.hold(other);
    main->show();
    QObject::connect(&ListReading::Of(*main), &ListReading::BusyShown, main.get(),
                     [&] { main->close(); });
    svc.fileAnswers = {other};
    main->OpenData();
    EXPECT_TRUE(main->isVisible()); // the close comes once the command has returned
    ASSERT_TRUE(spinUntil([&] { return !main->isVisible(); }));
    EXPECT_TRUE(DataPath.isEmpty());
}

TEST_F(NeverWaitsTest, AnEntryPutBackWhileItsLookUpWasPendingIsLookedUpAgain) {
    const QString file = tmp.write(QStringLiteral("memo.txt"), "x");
    const QString folder = tmp.path();
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile({{"memo", 2, file}, {"here", 1, folder}}, bytes));
    DataPath = tmp.write(QStringLiteral("list.tbx"), bytes);
    latch.hold(file);
    main->LoadData();
    ASSERT_TRUE(items().Item(1)->Pending());

    // Deleted while pending; its answer comes while it is out of the list.
    select(1);
    svc.messageAnswers = {IDYES};
    main->Menu_Edit_Delete();
    ASSERT_EQ(titles(), QStringList{QStringLiteral("here")});
    latch.release(file);
    ASSERT_TRUE(WaitForEntryChecks(items()));

    access().UndoCommand().trigger();
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("memo"), QStringLiteral("here")}));
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_FALSE(items().Item(1)->Pending());
    EXPECT_EQ(items().Item(1)->Tag(), KindFile);
}

// The end of the program while work still hangs: a child process of this suite ends in
// the middle of a list's look-ups, an editor's look and a blocking read, with them held
// for good or let go while the program ends. It must end at once and cleanly, which the
// sanitizer build checks for freed objects touched and leaks.
TEST(ExitSafety, TheProgramEndsPromptlyWhileWorkStillHangs) {
    for (const char* child : {"DISABLED_HeldForGood", "DISABLED_LetGoAtTheEnd"}) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_also_run_disabled_tests"),
                       QStringLiteral("--gtest_filter=ExitChild.") + QLatin1String(child)});
        ASSERT_TRUE(process.waitForStarted());
        const bool ended = process.waitForFinished(60000);
        const QByteArray out = process.readAll();
        if (!ended)
            process.kill();
        ASSERT_TRUE(ended) << child << " did not end:\n" << out.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << child << out.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << child << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << child << out.toStdString();
    }
}

// Never destroyed: workers still wait on it as the child ends.
Latch& childLatch() {
    static auto* latch = new Latch;
    return *latch;
}

void leaveWorkHanging(const TempDir& tmp) {
    Latch& latch = childLatch();
    latch.install();
    const QString stalled = tmp.file(QStringLiteral("stalled"));
    for (const QString& name :
         {QStringLiteral("/a.txt"), QStringLiteral("/b.png"), QStringLiteral("/list.tbx")})
        latch.hold(stalled + name);
    latch.hold(tmp.path());

    IniPath = tmp.file(QStringLiteral("Tanabx.ini"));
    MakeIniFile();
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile(
        {{"a", 2, stalled + "/a.txt"}, {"b", 2, stalled + "/b.png"}, {"here", 1, tmp.path()}},
        bytes));
    DataPath = tmp.write(QStringLiteral("list.tbx"), bytes);
    auto main = std::make_unique<frm_Main>();
    main->LoadData();
    ASSERT_TRUE(spinUntil([&] { return latch.waiting(stalled + "/a.txt"); }));

    EditBuffer = EditBufferData{};
    auto editor = std::make_unique<frm_Editor>();
    editor->Form_Load();
    editor->txt_Path->setText(stalled + "/a.txt");
    editor->Cmd_OK_Click();
    ASSERT_TRUE(editor->Checking());

    auto* call = new BlockingCall;
    call->Run<EntryFileRead>(
        stalled + "/list.tbx", [path = stalled + "/list.tbx"] { return TakeEntryFile(path); },
        [](EntryFileRead) {});
    ASSERT_TRUE(spinUntil([&] { return latch.waiting(stalled + "/list.tbx"); }));

    // Their owners go first; the work hangs on.
    editor.reset();
    main.reset();
    delete call;
    DataPath.clear();
}

TEST(ExitChild, DISABLED_HeldForGood) {
    TempDir tmp;
    leaveWorkHanging(tmp);
}

TEST(ExitChild, DISABLED_LetGoAtTheEnd) {
    TempDir tmp;
    leaveWorkHanging(tmp);
    // Let go as the application object goes, so the work comes back while the program
    // ends.
    qAddPostRoutine([] { childLatch().releaseAll(); });
}

} // namespace
