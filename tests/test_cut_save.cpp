// A save in place (a list whose folder the user may not write) killed at every step:
// the next load finds the complete old or the complete new list, never a mix, and says
// so whenever the save had begun to change the file.

#include "entries/EntryFile.h"
#include "platform/desktop/SafeFile.h"

#include "support/Child.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

QStringList copiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.old")}, QDir::Files | QDir::Hidden);
}

// The per-user settings folder of this test and of its children.
class ConfigHome {
public:
    explicit ConfigHome(const QString& folder) : saved_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", saved_); }

private:
    QByteArray saved_;
};

} // namespace

// args: the list, a file holding the new bytes, the number of the step to stop before,
// and "closed" when the list's folder is closed to it: run as root, it then gives up
// root first.
TANABX_CHILD(Save) {
    int argc = 1;
    char name[] = "tanabx_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (args.value(3) == QLatin1String("closed") && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    const QByteArray bytes = readAll(args.value(1));
    const int stopAt = args.value(2).toInt();
    int step = 0;
    SetSafeFileFault([&step, stopAt](SafeFileStep, const QString&) {
        if (++step == stopAt)
            ::raise(SIGSTOP);
        return 0;
    });
    QString error;
    if (!WriteFileAtomically(args.value(0), bytes, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    return 0;
}

struct CutCase {
    const char* name;
    QByteArray oldBytes;
    QByteArray newBytes;
};

class CutSaves : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutSaves, NextLoadHasTheOldOrTheNewListAndSaysSo) {
    const CutCase& c = GetParam();
    TempDir dir;
    // Open to the child, which may run as another user.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString config = dir.mkdir(QStringLiteral("config"));
    ::chmod(QFile::encodeName(config).constData(), 0777);
    const ConfigHome home(config);
    const QString copies = QDir(config).filePath(QCoreApplication::applicationName());
    const QString folder = dir.mkdir(QStringLiteral("closed"));
    const QString list = folder + QStringLiteral("/list.tbx");
    const QString source = dir.write(QStringLiteral("new.bytes"), c.newBytes);
    const bool asRoot = ::geteuid() == 0;

    int mixes = 0;
    int notices = 0;
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        ASSERT_LT(stopAt, 50);
        dir.write(QStringLiteral("closed/list.tbx"), c.oldBytes);
        if (asRoot)
            ::chmod(QFile::encodeName(list).constData(), 0666);
        else
            ::chmod(QFile::encodeName(folder).constData(), 0555);
        const ino_t inode = inodeOf(list);
        const ChildEnd end =
            RunChild(QStringLiteral("Save"), {list, source, QString::number(stopAt), "closed"});
        if (!asRoot)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        EXPECT_EQ(inodeOf(list), inode) << "the save was not made in place";
        if (!end.stopped) {
            // Every step has been cut once; this save ran to its end.
            ASSERT_TRUE(end.exited && end.code == 0) << end.code;
            EXPECT_EQ(readAll(list), c.newBytes);
            EXPECT_TRUE(copiesIn(copies).isEmpty());
            break;
        }
        const QByteArray left = readAll(list);
        const bool copyLeft = !copiesIn(copies).isEmpty();
        mixes += left != c.oldBytes && left != c.newBytes;

        const EntryFileRead read = TakeEntryFile(list);
        const QByteArray now = readAll(list);
        EXPECT_TRUE(now == c.oldBytes || now == c.newBytes) << now.toStdString();
        // Changed bytes are never found without a word.
        if (left != c.oldBytes) {
            EXPECT_TRUE(copyLeft);
        }
        EXPECT_EQ(!read.notice.isEmpty(), copyLeft) << read.notice.toStdString();
        notices += !read.notice.isEmpty();
        EXPECT_TRUE(read.complete) << read.error.toStdString();
        EXPECT_EQ(read.entries, ParseEntryFile(now));
        EXPECT_TRUE(copiesIn(copies).isEmpty());
    }
    // The dangerous moments were reached: a file partly new, the copy there to mend it.
    EXPECT_GT(mixes, 0);
    EXPECT_GT(notices, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CutSaves,
    ::testing::Values(
        // Shrinking: between the write and the truncate the old tail follows the new bytes.
        CutCase{"Shrinking", "alpha,1,/tmp\r\nbeta,2,/home/u/beta.txt\r\ngamma,2,/home/u/g\r\n",
                "delta,1,/var\r\n"},
        // Growing: the room reserved first reads as NUL bytes until written.
        CutCase{"Growing", "alpha,1,/tmp\r\n",
                "alpha,1,/tmp\r\nbeta,2,/home/u/beta.txt\r\ngamma,2,/home/u/g\r\n"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// A save killed at any step leaves no debris that stays: its temporary file has no name
// until it is complete, and one left named (a kill between naming it and the rename) is
// removed by the next save. A temporary file a running save holds is left alone.
TEST(CutSave, KilledSavesLeaveNoTemporaryFilesBehind) {
    TempDir dir;
    const QString config = dir.mkdir(QStringLiteral("config"));
    const ConfigHome home(config);
    const QString list = dir.write(QStringLiteral("list.tbx"), "alpha,1,/tmp\r\n");
    const QString source = dir.write(QStringLiteral("new.bytes"), "delta,2,/var\r\n");
    const QString folder = dir.mkdir(QStringLiteral("shelf"));
    const QString target = folder + QStringLiteral("/list.tbx");
    const QStringList alone{QStringLiteral("list.tbx")};
    auto names = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    int leftNamed = 0;
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        ASSERT_LT(stopAt, 50);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(list, target));
        const ChildEnd end =
            RunChild(QStringLiteral("Save"), {target, source, QString::number(stopAt)});
        if (!end.stopped) {
            ASSERT_TRUE(end.exited && end.code == 0) << end.code;
            EXPECT_EQ(names(), alone);
            break;
        }
        const QStringList left = names();
        leftNamed += left.size() > 1;
        EXPECT_LE(left.size(), 2) << left.join(' ').toStdString();
        // The next save, by another process, clears what the killed one left.
        ASSERT_TRUE(WriteFileAtomically(target, "omega,2,/o\r\n"));
        EXPECT_EQ(names(), alone);
    }
    EXPECT_GT(leftNamed, 0) << "no step left a named temporary file to clear";

    // One that a save still holds (its lock) stays; the unlocked one is debris.
    const QString held = dir.write(QStringLiteral("shelf/.list.tbx.held1.tmp"), "x");
    const QString stale = dir.write(QStringLiteral("shelf/.list.tbx.stale2.tmp"), "x");
    const QString other = dir.write(QStringLiteral("shelf/.list.tbx.Someone's.tmp"), "x");
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(WriteFileAtomically(target, "omega,2,/o\r\n"));
    ::close(fd);
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(other));
}
