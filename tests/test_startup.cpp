/*
 * Runs StartUp against settings files of many shapes and checks the globals and the bytes it
 * leaves behind. The fixture redirects both places a settings file can live, beside the executable
 * and in the per-user folder, into one temporary folder, then restores the globals and the
 * environment. Most tests write a settings file, call StartUp, and compare IniPath, DataPath or
 * RecentPath and the file itself; whether a start file would really open is asked separately
 * through StartFileFound. A few call MakeIniFile or the typed readers directly and must then set
 * IniPath themselves.
 */
#include "mainwindow/RecentShelves.h"
#include "platform/desktop/Cp932.h"
#include "platform/runtime/AppInfo.h"
#include "startup/Globals.h"
#include "startup/Main.h"
#include "startup/Settings.h"
#include "startup/VBM_Profile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

// Compared as a whole with what is written, so the order of the keys, the CRLF line ends and the
// empty FilePath all count.
const QByteArray defaultIni = "[Option]\r\n"
                              "SaveWinLocate=0\r\n"
                              "WindowState=0\r\n"
                              "Top=0\r\n"
                              "Left=0\r\n"
                              "Height=0\r\n"
                              "Width=0\r\n"
                              "ToolBar=1\r\n"
                              "StatusBar=1\r\n"
                              "ViewMode=3\r\n"
                              "SubWidth1=0\r\n"
                              "SubWidth2=0\r\n"
                              "SubWidth3=0\r\n"
                              "FilePath=\r\n"
                              "AutoOpen=0\r\n";

// Points the executable's folder at a temporary one and puts the globals back after.
class StartUpTest : public ::testing::Test {
protected:
    // Everything is saved before the first redirection, since StartUp overwrites these globals and
    // the environment outlives the test.
    void SetUp() override {
        saved_ = {AppTitle, AppVersion, IniPath, DataPath, RecentPath};
        savedHidden_ = HiddenOption;
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // whether it was set is kept apart from its value.
        hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        // The per-user settings folder, kept out of the real home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file(QStringLiteral("config"))));
        OverrideAppLocationForTesting(dir.path(), QStringLiteral("Tanabx"));
    }
    // Undoes SetUp. A variable that was not set before is removed rather than set to an empty
    // value.
    void TearDown() override {
        OverrideAppLocationForTesting({}, {});
        if (hadConfig_)
            qputenv("XDG_CONFIG_HOME", savedConfig_);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // The indices follow the order of the list built in SetUp; a global added there needs its
        // line here.
        AppTitle = saved_[0];
        AppVersion = saved_[1];
        IniPath = saved_[2];
        DataPath = saved_[3];
        RecentPath = saved_[4];
        HiddenOption = savedHidden_;
    }
    // What the window's first load opens of what StartUp left.
    static QString opened() { return !DataPath.isEmpty() && StartFileFound(DataPath) ? DataPath : QString(); }
    QString ini() const { return dir.file(QStringLiteral("Tanabx.ini")); }
    // Where the settings live when they cannot live beside the executable.
    static QString userIni() {
        // Asked anew on each call, because the answer depends on XDG_CONFIG_HOME and on the
        // application's name as they are at that moment.
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("Tanabx.ini"));
    }
    // The bytes go in as given, so each test decides on line ends and encoding itself.
    void writeIni(const QByteArray& bytes) const { dir.write(QStringLiteral("Tanabx.ini"), bytes); }

    TempDir dir;

private:
    QStringList saved_;
    bool savedHidden_ = false;
    QByteArray savedConfig_;
    bool hadConfig_ = false;
};

} // namespace

TEST_F(StartUpTest, FirstStartCreatesSettingsWithDefaults) {
    // Both globals start with values StartUp must replace; otherwise the last two checks would
    // pass even if it left them untouched.
    HiddenOption = true;
    DataPath = QStringLiteral("left over");
    StartUp();
    EXPECT_EQ(AppTitle, QStringLiteral("タナボックス"));
    EXPECT_EQ(AppVersion, QStringLiteral("Version 0.17"));
    EXPECT_EQ(IniPath, ini());
    EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), defaultIni);
    EXPECT_FALSE(HiddenOption);
    EXPECT_TRUE(DataPath.isEmpty());

    // The defaults of the table read back through the typed readers.
    EXPECT_FALSE(GetIniBool(QStringLiteral("SaveWinLocate")));
    // The file holds ToolBar=1 and SaveWinLocate=0, which the reader turns into true and false.
    EXPECT_TRUE(GetIniBool(QStringLiteral("ToolBar")));
    EXPECT_EQ(GetIniLong(QStringLiteral("ViewMode")), 3);
    EXPECT_EQ(GetIniValue(IniPath, IniSection, QStringLiteral("FilePath")), QString());
}

TEST_F(StartUpTest, SettingsFileIsNamedAfterTheExecutable) {
    // Replaces the name SetUp gave, so the file must become Other.ini and no Tanabx.ini may
    // appear.
    OverrideAppLocationForTesting(dir.path(), QStringLiteral("Other"));
    StartUp();
    EXPECT_EQ(IniPath, dir.file(QStringLiteral("Other.ini")));
    EXPECT_EQ(dir.read(QStringLiteral("Other.ini")), defaultIni);
    EXPECT_FALSE(QFileInfo::exists(ini()));
}

TEST_F(StartUpTest, ExistingSettingsFileIsKept) {
    // The comment line and the bare LF line ends would be lost or changed by a rewrite, so
    // comparing bytes shows that the file was not touched.
    const QByteArray mine = "; mine\n[Option]\nViewMode=1\n";
    writeIni(mine);
    StartUp();
    EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), mine);
    // A key missing from a hand-edited file reads empty, and as its default converted.
    EXPECT_EQ(GetIniValue(IniPath, IniSection, QStringLiteral("ToolBar")), QString());
    // The raw reader has just given an empty string for the same key; the typed one puts the key's
    // default, true, in its place.
    EXPECT_TRUE(GetIniBool(QStringLiteral("ToolBar")));
    EXPECT_EQ(GetIniLong(QStringLiteral("ViewMode")), 1);
}

TEST_F(StartUpTest, HiddenSettingsFileIsKept) {
    // A copy named ".Tanabx" has a settings file the directory lookup does not see.
    OverrideAppLocationForTesting(dir.path(), QStringLiteral(".Tanabx"));
    // ViewMode=1 differs from the default 3, so a file wrongly taken for missing and written
    // afresh would show in both checks below.
    const QByteArray mine = "[Option]\r\nViewMode=1\r\n";
    dir.write(QStringLiteral(".Tanabx.ini"), mine);
    StartUp();
    EXPECT_EQ(IniPath, dir.file(QStringLiteral(".Tanabx.ini")));
    EXPECT_EQ(dir.read(QStringLiteral(".Tanabx.ini")), mine);
    EXPECT_EQ(GetIniLong(QStringLiteral("ViewMode")), 1);
}

// Called without StartUp, so IniPath has to be set first. Neither the foreign section nor Top=99
// survives: the file is replaced, not merged.
TEST_F(StartUpTest, MakeIniFileEmptiesAnExistingFile) {
    writeIni("[Other]\nx=1\n[Option]\nTop=99\n");
    IniPath = ini();
    MakeIniFile();
    EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), defaultIni);
}

TEST_F(StartUpTest, AutoOpenValues) {
    const QString entries = dir.write(QStringLiteral("list.tbx"), "メモ,2,C:\\memo.txt\r\n");
    // Whole numbers other than 0 and the word true, in any case and with blanks around it, turn
    // the option on; "yes", an empty value and "0.0" do not.
    const struct {
        const char* value;
        bool opens;
    } cases[] = {{"1", true},      {"2", true},      {"-1", true},   {"True", true},
                 {"true", true},   {" TRUE ", true}, {"0", false},   {"False", false},
                 {"false", false}, {"", false},      {"yes", false}, {"0.0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        writeIni("[Option]\r\nFilePath=" + entries.toUtf8() + "\r\nAutoOpen=" + c.value + "\r\n");
        // The globals carry over from one round to the next, so a value that is off must also
        // clear the path an earlier round left: "0" comes right after " TRUE ".
        StartUp();
        EXPECT_EQ(DataPath, c.opens ? entries : QString());
    }
}

TEST_F(StartUpTest, AutoOpenPaths) {
    const QString kept = dir.write(QStringLiteral("kept.tbx"), "");
    const QString hidden = dir.write(QStringLiteral(".hidden.tbx"), "");
    const QString gone = dir.write(QStringLiteral("gone.tbx"), "");
    // Written and then removed, so the path is well formed and only the file is lacking.
    QFile::remove(gone);
    const QString folder = dir.mkdir(QStringLiteral("folder.tbx"));
    // Longer than the 79 bytes the old fixed buffer held, with double-byte characters.
    const QString deep =
        dir.mkdir(QStringLiteral("ずっと深いフォルダー/") + QString(90, QLatin1Char('d')));
    // write takes a path relative to the temporary folder, so that folder and the slash after it
    // are cut from the front of deep.
    const QString longPath =
        dir.write(deep.mid(dir.path().size() + 1) + QStringLiteral("/長い名前.tbx"), "");
    // The 90 letters of the folder name alone pass 79 bytes, so this holds wherever the temporary
    // folder lies.
    ASSERT_GT(ToAnsi(longPath).size(), 79);
    ASSERT_TRUE(QFileInfo::exists(longPath));

    const struct {
        QString path;
        QString expected;
    } cases[] = {{kept, kept},
                 {hidden, hidden},
                 {longPath, longPath},
                 {gone, QString()},
                 {folder, QString()},
                 {QString(), QString()},
                 // The lookup would find some file in the folder for these.
                 {folder + QStringLiteral("/"), QString()},
                 {dir.path() + QStringLiteral("/"), QString()},
                 {dir.path() + QStringLiteral("/*.tbx"), QString()},
                 {dir.path() + QStringLiteral("/kept.tb?"), QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray bytes = "[Option]\r\nFilePath=" + ToAnsi(c.path) + "\r\nAutoOpen=1\r\n";
        writeIni(bytes);
        StartUp();
        // Asks opened() rather than DataPath: StartFileFound has its say before the path counts as
        // opened, and a refused path gives an empty string.
        EXPECT_EQ(opened(), c.expected);
        // What was dropped stays in the settings file as it was.
        EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), bytes);
    }
}

TEST_F(StartUpTest, AFileNamedAtStartTakesTheAutoOpenFilesPlace) {
    const QString autoOpen = dir.write(QStringLiteral("auto.tbx"), "");
    const QString named = dir.write(QStringLiteral("named list.tbx"), "");
    const QString folder = dir.mkdir(QStringLiteral("folder.tbx"));
    // The same for every round, with AutoOpen on and an existing file, so only the name given to
    // StartUp decides the outcome.
    const QByteArray bytes = "[Option]\r\nFilePath=" + ToAnsi(autoOpen) + "\r\nAutoOpen=1\r\n";
    const struct {
        QString named;
        QString expected;
    } cases[] = {{named, named},
                 {QString(), autoOpen},
                 // The same checks as the auto-open file, and no falling back to it.
                 {dir.file(QStringLiteral("gone.tbx")), QString()},
                 {folder, QString()},
                 {dir.path() + QStringLiteral("/*.tbx"), QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        writeIni(bytes);
        StartUp(c.named);
        // With no name the auto-open file is taken; with a name that cannot be opened the result
        // is empty, although auto.tbx is there and would open.
        EXPECT_EQ(opened(), c.expected);
        EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), bytes);
    }
}

TEST_F(StartUpTest, SettingsThatCannotLiveBesideTheExecutableLivePerUser) {
    // The executable's "folder" is a plain file: nothing can be created under it.
    const QString notAFolder = dir.write(QStringLiteral("file"), "x");
    OverrideAppLocationForTesting(notAFolder, QStringLiteral("Tanabx"));
    // Checked before StartUp runs, because it is about to write there: a per-user path outside the
    // temporary folder would touch real settings.
    ASSERT_TRUE(userIni().startsWith(dir.file(QStringLiteral("config/"))));
    StartUp();
    EXPECT_EQ(IniPath, userIni());
    // read wants a path relative to the temporary folder, hence the cut of its length plus the
    // slash.
    EXPECT_EQ(dir.read(userIni().mid(dir.path().size() + 1)), defaultIni);
    // Leaves a mark in the per-user file: the default is 3, so reading 1 after the next start
    // proves that the file was not made again.
    EXPECT_TRUE(PutIniValue(IniPath, IniSection, QStringLiteral("ViewMode"), QStringLiteral("1")));
    EXPECT_EQ(dir.read(QStringLiteral("file")), QByteArray("x"));
    // The recent shelves go beside it.
    EXPECT_EQ(RecentPath, QFileInfo(userIni()).dir().filePath(QStringLiteral("Tanabx.recent")));

    // The next start finds the per-user file and keeps it.
    StartUp();
    EXPECT_EQ(IniPath, userIni());
    EXPECT_EQ(GetIniLong(QStringLiteral("ViewMode")), 1);
}

// What an earlier version kept in the settings file joins the recent shelves' own file,
// after what that holds, once; every other byte of the settings file stays.
TEST_F(StartUpTest, ARecentSectionMovesToItsOwnFileOnce) {
    // A section after the recent one shows where the removal has to stop: the blank line goes with
    // the recent section, and this one stays byte for byte.
    const QByteArray other = "[Other]\r\nKey=1\r\n";
    writeIni(defaultIni + "[Recent]\r\nFile1=/s/a.tbx\r\nFile2=/s/c.tbx\r\n\r\n" + other);
    dir.write(QStringLiteral("Tanabx.recent"), "[Recent]\r\nFile1=/s/c.tbx\r\n");
    StartUp();
    EXPECT_EQ(RecentPath, dir.file(QStringLiteral("Tanabx.recent")));
    // c.tbx is in both files and is listed once, in the place its own file gave it; a.tbx, known
    // only from the settings file, is added behind it.
    EXPECT_EQ(RecentShelves(), (QStringList{"/s/c.tbx", "/s/a.tbx"}));
    EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), defaultIni + other);
    const QByteArray moved = dir.read(QStringLiteral("Tanabx.recent"));
    // A second start finds no recent section left, so neither file may change.
    StartUp();
    EXPECT_EQ(dir.read(QStringLiteral("Tanabx.recent")), moved);
    EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), defaultIni + other);
}

TEST_F(StartUpTest, OddSettingsFileIsLeftAloneAndTheUserGetsTheDefaults) {
    const QString fifo = ini();
    // A FIFO exists under the right name but is no regular file. Opening it for reading in the
    // usual blocking way would wait for a writer that never comes, so a start that tried would
    // hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    StartUp();
    EXPECT_EQ(IniPath, userIni());
    EXPECT_EQ(dir.read(userIni().mid(dir.path().size() + 1)), defaultIni);
    struct stat st {};
    // Looks at the entry itself without opening it, to show that the FIFO was not replaced by a
    // regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Runs only where permissions bind (not as root): the test command runs it as an
// ordinary user.
TEST_F(StartUpTest, ReadOnlyInstallKeepsSettingsPerUser) {
    const QString folder = dir.mkdir(QStringLiteral("ro"));
    const QByteArray installedOptions = "[Option]\r\nViewMode=1\r\nToolBar=False\r\n";
    const QByteArray installed = installedOptions + "[Recent]\r\nFile1=/s/a.tbx\r\n";
    // Written while the folder still allows it; the rights are taken away below.
    dir.write(QStringLiteral("ro/Tanabx.ini"), installed);
    // The execute right stays, as without it the files inside the folder could not be reached at
    // all.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(folder + QStringLiteral("/Tanabx.ini"), QFile::ReadOwner);
    // Tries the rights instead of asking for the user: if a file can be created here, the folder
    // is not really read-only and the test would prove nothing. Write permission is given back
    // before skipping, so that the folder's contents can be removed.
    if (QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    OverrideAppLocationForTesting(folder, QStringLiteral("Tanabx"));
    StartUp();
    // The per-user file starts from the installed values; the recent shelves among them
    // move to their own file beside it, and the installed file stays as it is.
    EXPECT_EQ(IniPath, userIni());
    // Equal to the installed options without the recent section, so ViewMode=1 and ToolBar=False
    // were carried over instead of the defaults.
    EXPECT_EQ(dir.read(userIni().mid(dir.path().size() + 1)), installedOptions);
    EXPECT_EQ(RecentPath, QFileInfo(userIni()).dir().filePath(QStringLiteral("Tanabx.recent")));
    EXPECT_EQ(RecentShelves(), QStringList{"/s/a.tbx"});
    EXPECT_EQ(GetIniLong(QStringLiteral("ViewMode")), 1);
    // The change goes to the per-user copy only; the installed file is compared once more below.
    EXPECT_TRUE(PutIniValue(IniPath, IniSection, QStringLiteral("ViewMode"), QStringLiteral("2")));
    EXPECT_EQ(GetIniLong(QStringLiteral("ViewMode")), 2);
    EXPECT_EQ(dir.read(QStringLiteral("ro/Tanabx.ini")), installed);

    // Without a file beside the executable, the per-user one starts from the defaults.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(folder + QStringLiteral("/Tanabx.ini"));
    // The per-user file has to go too, or the next start would keep it with its ViewMode=2.
    QFile::remove(userIni());
    // Read-only again before the start, otherwise the settings could be created beside the
    // executable.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    StartUp();
    EXPECT_EQ(IniPath, userIni());
    EXPECT_EQ(dir.read(userIni().mid(dir.path().size() + 1)), defaultIni);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Tanabx.ini")));
    // The folder needs write permission again before its contents can be removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(StartUpTest, TypedReadersFallBackToDefaults) {
    writeIni("[Option]\r\n"
             "SaveWinLocate=maybe\r\n"
             "WindowState=2\r\n"
             "Top=1725.5\r\n"
             "Left=left\r\n"
             "ToolBar=False\r\n"
             "ViewMode=99999999999\r\n"
             "SubWidth1=40000\r\n"
             "SubWidth2= 1440 \r\n");
    // StartUp is not called, so the readers are pointed at the file by hand.
    IniPath = ini();
    EXPECT_FALSE(GetIniBool(QStringLiteral("SaveWinLocate")));
    // The second argument takes the place of the key's own default when the text does not convert:
    // "maybe" reads as false without it and as true with it.
    EXPECT_TRUE(GetIniBool(QStringLiteral("SaveWinLocate"), true));
    EXPECT_EQ(GetIniInt(QStringLiteral("WindowState")), 2);
    // Read with its fraction, and 1725.5 is exact in a float, so comparing for equality is sound.
    EXPECT_EQ(GetIniSingle(QStringLiteral("Top")), 1725.5f);
    EXPECT_EQ(GetIniSingle(QStringLiteral("Left")), 0.0f);
    EXPECT_EQ(GetIniSingle(QStringLiteral("Left"), 7.5f), 7.5f);
    EXPECT_FALSE(GetIniBool(QStringLiteral("ToolBar")));
    EXPECT_TRUE(GetIniBool(QStringLiteral("StatusBar"))); // missing
    // 99999999999 is beyond a 32-bit number, so the default 3 is given rather than a cut-off
    // value.
    EXPECT_EQ(GetIniLong(QStringLiteral("ViewMode")), 3);
    // 40000 is above 32767, the largest 16-bit number, so the default 0 comes back; 1440 fits, and
    // the blanks around it do no harm.
    EXPECT_EQ(GetIniInt(QStringLiteral("SubWidth1")), 0);
    EXPECT_EQ(GetIniInt(QStringLiteral("SubWidth2")), 1440);
    // Each read goes to the file afresh.
    PutIniValue(IniPath, IniSection, QStringLiteral("subwidth2"), QStringLiteral("720"));
    // The key was written in lower case and still replaced the 1440 of SubWidth2, so key names
    // match whatever their case.
    EXPECT_EQ(GetIniInt(QStringLiteral("SubWidth2")), 720);
}

TEST(AppInfo, VersionText) {
    // Minor and revision are joined with nothing between them: 1, 2 and 15 give 1.215.
    EXPECT_EQ(VersionText(1, 2, 15), QStringLiteral("Version 1.215"));
    EXPECT_EQ(VersionText(0, 1, 7), QStringLiteral("Version 0.17"));
    EXPECT_EQ(VersionText(AppMajor(), AppMinor(), AppRevision()), QStringLiteral("Version 0.17"));
}
