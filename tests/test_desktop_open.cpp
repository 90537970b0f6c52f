// Opening through the desktop: programs by content, launchers through GIO, and the
// opener's failures reported in an error box.

#include "entries/Entry.h"
#include "mainwindow/frm_Editor.h"
#include "mainwindow/frm_Main.h"
#include "platform/desktop/DesktopLaunch.h"
#include "platform/runtime/DesktopOpen.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/StringTable.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace platform;

namespace {

// Opens files, folders and launchers made in scratch folders through DesktopOpen and checks what
// was started and which error boxes came up. A script named xdg-open, placed first on PATH, writes
// its process id and arguments to a record file, which shows whether the opener ran and with which
// path. Boxes are read back from the scripted services. A failure to start gives false and a box
// at once, while an opener that fails later gives its box only after true was returned, so those
// tests wait for the script to end first.
constexpr int Patience = 20000; // ms; only a hung child ever comes near it

// The execute bits are added to the permissions the file already has, so it stays readable and
// writable as before.
QString executable(const TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.write(name, bytes);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                    QFile::ExeOther);
    return path;
}

// Puts `folder` first on PATH for the lifetime of the object.
class PathFirst {
public:
    explicit PathFirst(const QString& folder) : saved_(qgetenv("PATH")) {
        // The old PATH stays behind the new folder, so scripts still find commands such as sleep
        // while a program of the same name in the folder wins.
        qputenv("PATH", QFile::encodeName(folder) + ':' + saved_);
    }
    // This also undoes a change a test made to PATH and did not put back, for example after a
    // failed ASSERT.
    ~PathFirst() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

TEST(DesktopOpen, ProgramsAreToldByContentNotByModeBits) {
    TempDir dir;
    QFile elf(QStringLiteral("/bin/true"));
    ASSERT_TRUE(elf.open(QIODevice::ReadOnly));
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // Content and execute bit must both fit: the photo and the notes have the bit but no program
    // content, and script.sh has a script's first line but no bit.
    struct Case {
        QString path;
        bool program;
    } cases[] = {
        {executable(dir, QStringLiteral("tool"), elf.readAll()), true},
        {executable(dir, QStringLiteral("run me.sh"), "#!/bin/sh\necho hi\n"), true},
        {executable(dir, QStringLiteral("photo.png"), png), false},
        {executable(dir, QStringLiteral("notes"), "plain text with x bits\n"), false},
        {dir.write(QStringLiteral("script.sh"), "#!/bin/sh\n"), false}, // no execute bit
        {dir.mkdir(QStringLiteral("folder")), false},
        {dir.file(QStringLiteral("missing")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProgramFile(c.path), c.program) << c.path.toStdString();
}

class OpenerTest : public ::testing::Test {
protected:
    // A stand-in for xdg-open that writes down its arguments and its process id, then
    // exits with `status`.
    void standIn(int status) {
        // The braces send all output through one redirection, so a new run replaces the record.
        // Opening "/a b" leaves a process id line and then "arg=/a b". Both values go in with a
        // single arg call, so a percent sign in the record's path is not taken for a placeholder.
        executable(bin, QStringLiteral("xdg-open"),
                   QStringLiteral("#!/bin/sh\n{ echo $$; for a in \"$@\"; do echo \"arg=$a\"; done; } >'%1'\n"
                                  "exit %2\n")
                       .arg(record, QString::number(status))
                       .toUtf8());
    }
    // A record that does not exist gives an empty list, which is how the tests see that the opener
    // was not run. Otherwise entry 0 is the process id and the arguments follow.
    QStringList recorded() const {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until the stand-in has run and been reaped (the exit status is read then).
    void waitForStandIn() {
        // Two lines are the process id and the first argument; with the process id alone the
        // script is still writing.
        QTRY_VERIFY_WITH_TIMEOUT(recorded().size() >= 2, Patience);
        const pid_t pid = recorded().constFirst().toInt();
        // Signal 0 sends nothing and only asks whether the process exists. One that has exited but
        // is not yet reaped still counts, so the call fails only once its exit status has been
        // collected.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, Patience);
        // Lets events already queued by the child's end run before the caller looks at the
        // messages.
        QCoreApplication::processEvents();
    }

    // The order matters: record and path are initialised from bin, and destruction in reverse puts
    // PATH back before bin goes.
    TempDir bin;
    TempDir files;
    QString record = bin.file(QStringLiteral("record"));
    PathFirst path{bin.path()};
    ScriptedServices svc;
};

TEST_F(OpenerTest, AFailingOpenerGivesAnErrorBoxWithThePathAndTheReason) {
    // Spaces, a comma, quotes and a dash in the name show that the path arrives whole, as one
    // argument.
    const QString video = files.write(QStringLiteral("clip -one, \"two\".mp4"), "not a player's");
    // xdg-open exits with 3 when a required tool could not be found, and the last sentence of the
    // box says so.
    standIn(3);
    // True means only that the opener was started; its failure is known later.
    EXPECT_TRUE(DesktopOpen(video, QString()));
    waitForStandIn();
    EXPECT_EQ(recorded().mid(1), QStringList{QStringLiteral("arg=") + video});
    QTRY_COMPARE_WITH_TIMEOUT(svc.messages().size(), size_t(1), Patience);
    const ServiceCall box = svc.messages().front();
    EXPECT_EQ(box.style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(box.title, LoadResString(8000));
    EXPECT_EQ(box.text, video + QStringLiteral("\r\nを開けませんでした。\r\n\r\n"
                                               "このファイルを開くプログラムが見つかりません。"));
}

// Without a desktop session the opener runs the viewer in the foreground and passes on
// its exit status: a viewer closed (or killed) some seconds later opened the file.
TEST_F(OpenerTest, AViewerThatEndsSecondsLaterWithAFailureSaysNothing) {
    const QString text = files.write(QStringLiteral("memo.txt"), "memo");
    // The record is written before the sleep, so the first wait in waitForStandIn ends early and
    // the second lasts about four seconds, until the failing exit.
    executable(bin, QStringLiteral("xdg-open"),
               QStringLiteral("#!/bin/sh\n{ echo $$; echo \"arg=$1\"; } >'%1'\nsleep 4\nexit 4\n")
                   .arg(record)
                   .toUtf8());
    EXPECT_TRUE(DesktopOpen(text, QString()));
    waitForStandIn();
    EXPECT_TRUE(svc.messages().empty());
}

TEST_F(OpenerTest, AFolderGoesToTheOpenerAndSuccessSaysNothing) {
    const QString folder = files.mkdir(QStringLiteral("資料 2"));
    standIn(0);
    EXPECT_TRUE(DesktopOpen(folder, QString()));
    waitForStandIn();
    EXPECT_EQ(recorded().mid(1), QStringList{QStringLiteral("arg=") + folder});
    EXPECT_TRUE(svc.messages().empty());
}

TEST_F(OpenerTest, WhatCannotBeStartedAtAllIsReportedAtOnce) {
    const QString gone = files.file(QStringLiteral("gone.txt"));
    EXPECT_FALSE(DesktopOpen(gone, QString()));
    // No waiting here: the box must be there by the time the call returns.
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_TRUE(svc.messages().front().text.startsWith(gone + QStringLiteral("\r\n")));

    // No opener installed at all.
    svc.clear();
    const QByteArray saved = qgetenv("PATH");
    // PATH is replaced, not extended, since an xdg-open installed on the system would otherwise be
    // found behind the scratch folder.
    qputenv("PATH", QFile::encodeName(files.path()));
    const bool opened = DesktopOpen(files.write(QStringLiteral("a.txt"), "x"), QString());
    qputenv("PATH", saved);
    EXPECT_FALSE(opened);
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_TRUE(svc.messages().front().text.contains(QStringLiteral("xdg-open")));
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(OpenerTest, APictureWithExecuteBitsGoesToTheOpener) {
    const QString png = executable(files, QStringLiteral("p.png"),
                                   QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    standIn(0);
    EXPECT_TRUE(DesktopOpen(png, QString()));
    waitForStandIn();
    EXPECT_EQ(recorded().mid(1), QStringList{QStringLiteral("arg=") + png});
}

TEST_F(OpenerTest, AProgramIsStartedItself) {
    const QString marker = files.file(QStringLiteral("ran"));
    const QString program = executable(
        files, QStringLiteral("my tool"),
        QStringLiteral("#!/bin/sh\npwd > '%1'\n").arg(marker).toUtf8());
    standIn(0);
    EXPECT_TRUE(DesktopOpen(program, QString()));
    // The shell creates the file empty before pwd writes to it, so the wait is for content, not
    // for existence.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(marker).size() > 0, Patience);
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // The program must run with its own folder as the working directory.
    EXPECT_EQ(ran.readAll().trimmed(), QFile::encodeName(files.path()));
    EXPECT_TRUE(recorded().isEmpty());
}

// A launcher whose Exec writes into the folder its Path= names.
QByteArray launcher(const QString& workDir, const QByteArray& extra = {}) {
    // The extra lines follow Path= and so belong to the same group; each must end with a newline.
    // The file "ran" is named without a folder, so it lands in workDir only if Path= is followed.
    return "[Desktop Entry]\nType=Application\nName=Marker\nName[ja]=目印\n"
           "Exec=sh -c \"pwd > ran\"\nPath=" +
           QFile::encodeName(workDir) + "\n" + extra;
}

TEST_F(OpenerTest, ALauncherStartsItsApplicationInItsFolder) {
    const QString work = files.mkdir(QStringLiteral("work"));
    const QString app = files.write(QStringLiteral("marker.desktop"), launcher(work));
    standIn(0);
    EXPECT_TRUE(DesktopOpen(app, QString()));
    const QString marker = work + QStringLiteral("/ran");
    QTRY_VERIFY_WITH_TIMEOUT(QFile(marker).size() > 0, Patience);
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll().trimmed(), QFile::encodeName(work));
    EXPECT_TRUE(recorded().isEmpty()) << "a launcher is not handed to the opener";
    EXPECT_TRUE(svc.messages().empty());
}

TEST_F(OpenerTest, HiddenAndBrokenLaunchersGiveAnErrorBox) {
    const QString work = files.mkdir(QStringLiteral("work"));
    // A case with no reason checks only how the box begins, because the wording after that is left
    // open.
    struct Case {
        const char* name;
        QByteArray text;
        QString reason;
    } cases[] = {
        {"hidden", launcher(work, "Hidden=true\n"), QStringLiteral("Hidden=true")},
        {"tryexec", launcher(work, "TryExec=no-such-program-here\n"),
         QStringLiteral("no-such-program-here")},
        {"exec", "[Desktop Entry]\nType=Application\nName=x\nExec=no-such-program-here --x\n",
         QStringLiteral("no-such-program-here")},
        {"link", "[Desktop Entry]\nType=Link\nName=x\nURL=https://example.org/\n",
         QStringLiteral("Type=Link")},
        {"text", "just some text\n", QString()},
        {"noentry", "[Something Else]\nName=x\n", QStringLiteral("[Desktop Entry]")},
        {"nodir", launcher(files.file(QStringLiteral("no such folder"))), QString()},
    };
    for (const Case& c : cases) {
        svc.clear();
        const QString path = files.write(QString::fromLatin1(c.name) + ".desktop", c.text);
        EXPECT_FALSE(DesktopOpen(path, QString())) << c.name;
        ASSERT_EQ(svc.messages().size(), 1u) << c.name;
        const QString text = svc.messages().front().text;
        EXPECT_TRUE(text.startsWith(path + QStringLiteral("\r\nを開けませんでした。"))) << c.name;
        EXPECT_TRUE(text.contains(c.reason)) << c.name << ": " << text.toStdString();
        EXPECT_EQ(svc.messages().front().style, MB_OK | MB_ICONERROR);
    }
    // The hidden and tryexec launchers have an Exec that would work, so a missing file shows they
    // were held back and did not merely fail.
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/ran")));
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(OpenerTest, ATerminalLauncherRunsInATerminalOrSaysThereIsNone) {
    // PATH holds only what this test puts there: sh, and then a stand-in terminal.
    TempDir tools;
    // The launcher's Exec needs sh, so it must be found on the reduced PATH; otherwise the first
    // failure would not be about the terminal.
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sh"), tools.file(QStringLiteral("sh"))));
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools.path()));
    const QString work = files.mkdir(QStringLiteral("work"));
    const QString app = files.write(QStringLiteral("term.desktop"), launcher(work, "Terminal=true\n"));

    EXPECT_FALSE(DesktopOpen(app, QString()));
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_TRUE(svc.messages().front().text.contains(QStringLiteral("terminal"))) << svc.messages().front().text.toStdString();

    svc.clear();
    const QString args = tools.file(QStringLiteral("terminal-args"));
    // The script notes its arguments, drops the leading -e with shift and becomes the command that
    // follows. It needs nothing from PATH but sh, as echo, shift and exec are built into the
    // shell.
    executable(tools, QStringLiteral("xterm"),
               QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\nshift\nexec \"$@\"\n").arg(args).toUtf8());
    const bool started = DesktopOpen(app, QString());
    qputenv("PATH", saved);
    EXPECT_TRUE(started);
    QTRY_VERIFY_WITH_TIMEOUT(QFile(work + QStringLiteral("/ran")).size() > 0, Patience);
    QFile recordedArgs(args);
    ASSERT_TRUE(recordedArgs.open(QIODevice::ReadOnly));
    // The arguments are noted before the command runs, so they are complete once "ran" has
    // content. echo hides where one argument ends, but "ran" is written only if "pwd > ran"
    // reached sh as one argument.
    EXPECT_EQ(recordedArgs.readAll().trimmed(), QByteArray("-e sh -c pwd > ran"));
    EXPECT_TRUE(svc.messages().empty());
}

// A launcher has a name of its own, but an entry given no title is titled by its path,
// as every other entry: in the editor (browsed or on OK) and in a drop.
class LauncherTitle : public WindowFixture {
protected:
    LauncherTitle() : WindowFixture({.settingsFile = false}) {}
};

TEST_F(LauncherTitle, IsThePathInTheEditorAndInADrop) {
    // Both names differ from the path, so a title taken from either would fail the comparisons.
    const QString app = tmp.write(QStringLiteral("editor.desktop"),
                                  "[Desktop Entry]\nType=Application\nName=Editor\n"
                                  "Name[ja]=テキストエディタ\nExec=true\n");
    main->lvView_OLEDragDrop(DataObject({app}));
    ASSERT_EQ(items().Count(), 1);
    EXPECT_EQ(items().Item(1)->Text(), app);
    EXPECT_EQ(items().Item(1)->SubItems(2), app);
    EXPECT_TRUE(svc.messages().empty());

    // EditBuffer is shared by the editors, so it is emptied before each one loads.
    EditBuffer = EditBufferData{};
    frm_Editor browsed;
    browsed.Form_Load();
    browsed.show();
    // The answer has to be in place before the click that asks for a file.
    svc.fileAnswers = {app};
    QTest::mouseClick(browsed.cmd_ShowFile, Qt::LeftButton);
    // The name is read only after the editor's check has finished.
    ASSERT_TRUE(browsed.WaitForCheck());
    EXPECT_EQ(browsed.txt_Name->text(), app);

    EditBuffer = EditBufferData{};
    // Only the path is given, so the title has to be filled in when OK is pressed.
    EditBuffer.Path = app;
    frm_Editor typed;
    typed.Form_Load();
    typed.show();
    svc.messageAnswers = {IDYES};
    QTest::mouseClick(typed.cmd_OK, Qt::LeftButton);
    ASSERT_TRUE(typed.WaitForCheck());
    EXPECT_EQ(EditBuffer.Result, IDYES);
    EXPECT_EQ(EditBuffer.Title, app);
}

} // namespace
