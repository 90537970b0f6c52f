/*
 * Runs WriteFileAtomically, ChangedSince, IdentityOf and FileLock against real files and compares
 * the folder, bytes, mode, group and inode afterwards. Failures come from two sources: real ones,
 * such as a full disk or closed permissions, and a hook set through SetSafeFileFault that hands an
 * errno to a chosen step. That hook is shared state which the next writes would also meet, so the
 * tests here set it through a guard that clears it at scope end. The inode tells the two ways of
 * writing apart: a rename brings a new one, writing in place keeps it.
 */
#include "platform/desktop/SafeFile.h"

#include "support/FullDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// The length is given because the leading bytes are not ASCII text to be decoded; comparisons are
// byte for byte.
const QByteArray OldBytes("\x83\x81\x83\x82,2,/home/u/memo.txt\r\n", 24);
const QByteArray NewBytes("new,2,/home/u/new.txt\r\nsecond,1,/home/u\r\n");

// Declare the guard after any local its hook captures by reference: locals die in reverse order,
// so the hook is gone before the counter it refers to.
struct FaultGuard {
    explicit FaultGuard(SafeFileFault f) { SetSafeFileFault(std::move(f)); }
    ~FaultGuard() { SetSafeFileFault({}); }
};

// Hidden and System entries are listed too, so a leftover temporary file shows up even if its name
// starts with a dot. QDir sorts by name by default, which lets callers compare with a fixed list.
QStringList namesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Follows symbolic links. The struct starts zeroed, so a failed stat gives mode 0 and inode 0
// rather than stray values.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

TEST(SafeFile, ReplacesAndCreatesFilesLeavingNothingBehind) {
    TempDir dir;
    const QString old = dir.write(QStringLiteral("a.tbx"), OldBytes);
    ::chmod(QFile::encodeName(old).constData(), 0640);
    QString error;
    ASSERT_TRUE(WriteFileAtomically(old, NewBytes, &error)) << error.toStdString();
    EXPECT_EQ(dir.read(QStringLiteral("a.tbx")), NewBytes);
    // The mask 07777 drops the file type bits and leaves the permissions. 0640 differs from the
    // usual 0644 or 0600 of a new file, so a mode that was not carried over would show.
    EXPECT_EQ(statOf(old).st_mode & 07777, 0640u);

    const QString fresh = dir.file(QStringLiteral("b.tbx"));
    // No error pointer is passed here: the argument is optional. Empty content still has to create
    // the file.
    ASSERT_TRUE(WriteFileAtomically(fresh, QByteArray()));
    EXPECT_TRUE(QFileInfo(fresh).isFile());
    EXPECT_EQ(QFileInfo(fresh).size(), 0);
    EXPECT_EQ(namesIn(dir.path()), (QStringList{QStringLiteral("a.tbx"), QStringLiteral("b.tbx")}));
}

TEST(SafeFile, FollowsASymbolicLinkAndKeepsIt) {
    TempDir dir;
    const QString real = dir.write(QStringLiteral("real.tbx"), OldBytes);
    const QString link = dir.file(QStringLiteral("link.tbx"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(WriteFileAtomically(link, NewBytes));
    // Renaming onto the link's own name would have put a regular file there and left real.tbx with
    // the old bytes; this check and the next catch both halves.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(dir.read(QStringLiteral("real.tbx")), NewBytes);
}

TEST(SafeFile, KeepsTheOldFilesGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another group needs root";
    TempDir dir;
    const QString path = dir.write(QStringLiteral("shared.tbx"), OldBytes);
    const QByteArray name = QFile::encodeName(path);
    // chown takes a bare number, so no group with this id has to exist on the machine.
    ASSERT_EQ(::chown(name.constData(), 0, 4321), 0);
    ASSERT_EQ(::chmod(name.constData(), 0660), 0);
    ASSERT_TRUE(WriteFileAtomically(path, NewBytes));
    EXPECT_EQ(statOf(path).st_gid, 4321u);
    EXPECT_EQ(statOf(path).st_mode & 07777, 0660u);
}

// Every step that can fail leaves the old file as it was, removes the temporary file
// and reports the system's reason.
class SafeFileFaults : public ::testing::TestWithParam<SafeFileStep> {};

TEST_P(SafeFileFaults, LeaveTheOldFileAndSayWhy) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.tbx"), OldBytes);
    const SafeFileStep failing = GetParam();
    // The hook is asked at each step: 0 lets the step run, any other value is taken as its errno.
    // Only the parameter's step fails, so the steps before it have really happened and must be
    // undone.
    FaultGuard guard(
        [failing](SafeFileStep step, const QString&) { return step == failing ? ENOSPC : 0; });
    QString error;
    EXPECT_FALSE(WriteFileAtomically(path, NewBytes, &error));
    // This is the system's text for ENOSPC, so the errno must reach the caller unchanged and not
    // be overwritten by the cleanup.
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    EXPECT_EQ(dir.read(QStringLiteral("a.tbx")), OldBytes);
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("a.tbx")});
}

INSTANTIATE_TEST_SUITE_P(EveryStep, SafeFileFaults,
                         ::testing::Values(SafeFileStep::Create, SafeFileStep::Write,
                                           SafeFileStep::Sync, SafeFileStep::Close,
                                           SafeFileStep::Rename));

// Here the kernel itself refuses the space, where the parameterised cases only simulate it.
TEST(SafeFile, FullFileSystemLeavesTheOldFile) {
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("small.tbx"));
    // The old content must be stored before fill(), while there is still room for it.
    disk.put(QStringLiteral("small.tbx"), OldBytes);
    disk.fill();
    QString error;
    EXPECT_FALSE(WriteFileAtomically(path, NewBytes, &error));
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), OldBytes);
}

// Renaming over a file needs rights on the folder only, so a 0444 file could be replaced without
// any error. The refusal therefore has to come from looking at the file's own permission.
TEST(SafeFile, ReadOnlyFileIsRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running with rights that ignore file permissions";
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.tbx"), OldBytes);
    ::chmod(QFile::encodeName(path).constData(), 0444);
    QString error;
    EXPECT_FALSE(WriteFileAtomically(path, NewBytes, &error));
    EXPECT_EQ(error, QStringLiteral("Permission denied"));
    EXPECT_EQ(dir.read(QStringLiteral("a.tbx")), OldBytes);
}

// A writable file in a folder that takes no new file is written in place: same inode.
TEST(SafeFile, ReadOnlyFolderWritesTheFileInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("closed"));
    const QString path = folder + QStringLiteral("/a.tbx");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three copies make 72 bytes while NewBytes has 41, so writing in place must also shorten
        // the file or an old tail would remain.
        f.write(OldBytes + OldBytes + OldBytes);
    }
    const ino_t inode = statOf(path).st_ino;
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    QString error;
    // The result is kept and checked only after the folder is writable again; an assertion that
    // returned earlier would leave a folder whose file cannot be removed.
    const bool written = WriteFileAtomically(path, NewBytes, &error);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(written) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), NewBytes);
    EXPECT_EQ(statOf(path).st_ino, inode);
}

// Reaches the in-place route without depending on permissions, so it also runs as root. The old 48
// bytes again exceed the new 41.
TEST(SafeFile, FolderRefusingTheTemporaryFileFallsBackToWritingInPlace) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.tbx"), OldBytes + OldBytes);
    const ino_t inode = statOf(path).st_ino;
    int creates = 0;
    // The counter rises only on Create steps, because && stops before it otherwise. The first
    // Create gets EACCES and later ones pass, so the in-place route can open the file.
    FaultGuard guard([&creates](SafeFileStep step, const QString&) {
        return step == SafeFileStep::Create && creates++ == 0 ? EACCES : 0;
    });
    ASSERT_TRUE(WriteFileAtomically(path, NewBytes));
    EXPECT_EQ(dir.read(QStringLiteral("a.tbx")), NewBytes);
    EXPECT_EQ(statOf(path).st_ino, inode);
}

TEST(SafeFile, WritingInPlaceOnAFullFileSystemLeavesTheOldFile) {
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("small.tbx"));
    disk.put(QStringLiteral("small.tbx"), OldBytes);
    disk.fill();
    int creates = 0;
    // The hook compares the path it is given with the target, so only steps reported for this file
    // are counted.
    FaultGuard guard([&creates, path](SafeFileStep step, const QString& at) {
        return step == SafeFileStep::Create && at == path && creates++ == 0 ? EACCES : 0;
    });
    // More than the page the old content holds, so the write needs room it cannot get.
    const QByteArray large(3 * 4096, 'n');
    QString error;
    EXPECT_FALSE(WriteFileAtomically(path, large, &error));
    // One Create was refused and a second one followed, which shows that the in-place route was
    // really entered before space ran out.
    EXPECT_EQ(creates, 2);
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), OldBytes);
}

TEST(SafeFile, ChangedSinceSeesOtherBytesButNotATouch) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.tbx"), OldBytes);
    // Made from bytes alone, with no identity filled in, so the comparison has to rest on the
    // content.
    const FileStamp stamp = StampOf(OldBytes);
    EXPECT_FALSE(ChangedSince(path, stamp));
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
    EXPECT_FALSE(ChangedSince(path, stamp));

    QByteArray same = OldBytes;
    // With 24 bytes this is index 21, the x of ".txt", which becomes a capital X.
    same[same.size() - 3] = 'X'; // same size, other content
    dir.write(QStringLiteral("a.tbx"), same);
    EXPECT_TRUE(ChangedSince(path, stamp));
    dir.write(QStringLiteral("a.tbx"), OldBytes + "x,2,/x\r\n");
    EXPECT_TRUE(ChangedSince(path, stamp));

    // A missing file counts as unchanged, even against an empty stamp: there is no content that a
    // save could destroy.
    QFile::remove(path);
    EXPECT_FALSE(ChangedSince(path, stamp));
    EXPECT_FALSE(ChangedSince(path, FileStamp{}));
}

// With the file's identity recorded, an unchanged identity decides without reading (the
// hash is not looked at), and a changed one lets the content decide: a touch is no change,
// other bytes of the same size are.
TEST(SafeFile, ChangedSinceTrustsAnUnchangedIdentity) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.tbx"), OldBytes);
    FileStamp stamp = StampOf(OldBytes);
    stamp.identity = IdentityOf(path);
    ASSERT_TRUE(stamp.identity.known);
    EXPECT_EQ(stamp.identity.size, OldBytes.size());
    // A stamp with the right identity and a hash that cannot match shows which of the two decided:
    // false means the identity, true means the content.
    FileStamp wrongHash = stamp;
    wrongHash.hash = QByteArray(32, 'x');
    EXPECT_FALSE(ChangedSince(path, wrongHash)) << "the identity decided: the file was not read";

    // Times long past: other times than the write gave, whatever the clock's tick.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
    EXPECT_NE(IdentityOf(path), stamp.identity);
    EXPECT_TRUE(ChangedSince(path, wrongHash)) << "another identity: the content decides";
    EXPECT_FALSE(ChangedSince(path, stamp)) << "a touch is no change";

    QByteArray same = OldBytes;
    same[same.size() - 3] = 'X';
    {
        QFile f(path); // rewritten in place: the same file, the same size
        // ReadWrite does not truncate, so the old bytes are overwritten one for one and the length
        // never changes.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(same);
    }
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
    // The stamp still holds the identity from before the first touch, so the times differ and the
    // bytes are compared; the changed letter at index 21 gives true.
    EXPECT_TRUE(ChangedSince(path, stamp));
    EXPECT_FALSE(IdentityOf(dir.file(QStringLiteral("none"))).known);
    EXPECT_FALSE(IdentityOf(dir.path()).known) << "a folder has no identity of a file";
}

// The lock is on the settings file itself: nothing else is made, and a holder waiting
// while the file is replaced ends up holding the new one.
TEST(SafeFile, LockExcludesOtherHoldersUntilReleased) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("Tanabx.ini"), OldBytes);
    const QByteArray name = QFile::encodeName(path);
    // flock belongs to the open file description, so a fresh open conflicts with a lock held by
    // this same process. LOCK_NB returns at once instead of waiting, and close gives up a lock
    // that was gained.
    auto tryLock = [&] {
        const int fd = ::open(name.constData(), O_RDONLY);
        const bool got = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        return got;
    };
    std::atomic<bool> waiterHolds{false};
    std::atomic<bool> release{false};
    // Declared outside the block so that the thread outlives the first lock, whose release it
    // waits for, and can be joined later.
    std::thread waiter;
    {
        FileLock lock(path);
        ASSERT_TRUE(lock.locked());
        EXPECT_FALSE(tryLock());
        waiter = std::thread([&] {
            FileLock second(path);
            waiterHolds = second.locked();
            while (!release)
                std::this_thread::yield();
        });
        // Replacing the file under the lock gives the path a new inode. A waiter that kept its
        // lock on the old one would exclude nobody who opens the path afterwards.
        ASSERT_TRUE(WriteFileAtomically(path, NewBytes));
    }
    while (!waiterHolds)
        std::this_thread::yield();
    // The waiter holds the file that is there now, not the one it waited on.
    EXPECT_FALSE(tryLock());
    release = true;
    // The second lock is released when the thread's function ends, so only after the join must
    // tryLock succeed.
    waiter.join();
    EXPECT_TRUE(tryLock());
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("Tanabx.ini")});

    // A missing settings file is not made for the lock; a pipe gets no lock and no wait.
    const QString fresh = dir.file(QStringLiteral("new.ini"));
    EXPECT_TRUE(FileLock(fresh).locked());
    EXPECT_FALSE(QFileInfo::exists(fresh));
    const QString fifo = dir.file(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer comes; returning here at all is
    // part of what is checked.
    EXPECT_FALSE(FileLock(fifo).locked());
}
