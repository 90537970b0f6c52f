#include "platform/desktop/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

SafeFileFault& fault() {
    static SafeFileFault f;
    return f;
}

// Runs the seam for `step`; true when the step is to fail (errno is then set).
bool injected(SafeFileStep step, const QString& path) {
    if (!fault())
        return false;
    const int e = fault()(step, path);
    if (e == 0)
        return false;
    errno = e;
    return true;
}

bool setError(QString* error, int e) {
    if (error)
        *error = SystemErrorText(e);
    return false;
}

// Writes all of `bytes` to `fd`, through short writes and interruptions.
bool writeAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (injected(SafeFileStep::Write, path))
            return false;
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The file a path names, through any symbolic links; the path itself when it names
// nothing yet.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
        return info.symLinkTarget();
    }
    return path;
}

// Named temporary files of `target`: "." name "." random base-36 ".tmp".
QString temporaryPrefix(const QFileInfo& target) {
    return QLatin1Char('.') + target.fileName() + QLatin1Char('.');
}

bool isTemporaryName(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".tmp")))
        return false;
    const QStringView middle =
        QStringView(name).mid(prefix.size(), name.size() - prefix.size() - 4);
    if (middle.isEmpty())
        return false;
    for (const QChar c : middle)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    return true;
}

// Removes the named temporary files of `target` that no save holds any longer: what a
// crash of an earlier save left. A save holds its own locked from creation to rename.
void removeStaleTemporaries(const QFileInfo& target) {
    const QString prefix = temporaryPrefix(target);
    const QDir folder(target.absolutePath());
    const QStringList names = folder.entryList({prefix + QStringLiteral("*.tmp")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name, prefix))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file just locked, not one made under the same name since.
            struct stat now {};
            if (::lstat(path.constData(), &now) == 0 && now.st_ino == st.st_ino &&
                now.st_dev == st.st_dev)
                ::unlink(path.constData());
        }
        ::close(fd);
    }
}

QByteArray randomTemporaryName(const QFileInfo& target) {
    return QFile::encodeName(target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target) +
                             QString::number(QRandomGenerator::global()->generate64(), 36) +
                             QStringLiteral(".tmp"));
}

// Takes the lock that marks a named temporary file as in use. False when the file was
// removed as stale between its creation and the lock: the caller makes another.
bool holdTemporary(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// A temporary file for `target`, open for writing. It is unnamed when the file system
// allows (`tempName` is then empty until linkTemporary names it); else it has a name
// of its own, locked while the descriptor is open.
int createTemporary(const QString& target, QByteArray& tempName) {
    const QFileInfo info(target);
    tempName.clear();
    if (injected(SafeFileStep::Create, target))
        return -1;
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // 0666 less the umask, as any new file of the user's gets.
    int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        return fd;
    }
    // A kernel or file system without unnamed files says so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = randomTemporaryName(info);
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (holdTemporary(fd))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed temporary file `fd` a name beside `target`, in `tempName`. A file
// that has one already keeps it.
bool linkTemporary(int fd, const QString& target, QByteArray& tempName) {
    if (!tempName.isEmpty())
        return true;
    const QFileInfo info(target);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = randomTemporaryName(info);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, tempName.constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc, the descriptor itself (where the system allows it).
        if (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, tempName.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST) {
            tempName.clear();
            return false;
        }
    }
    tempName.clear();
    errno = EEXIST;
    return false;
}

void syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

// Reads all of `fd` from its start.
bool readAll(int fd, QByteArray& out) {
    out.clear();
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buffer, n);
        at += n;
    }
}

// Reads a regular file whole; a pipe or a device is not read (nor waited on).
bool readFile(const QString& path, QByteArray& out) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    const bool read = readAll(fd, out);
    const int e = errno;
    ::close(fd);
    errno = e;
    return read;
}

QByteArray contentHash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The copies of saves in place of `target` are "<name>.<path hash>.<content hash>.old":
// the name of the target (its first 32 characters), a hash of its whole path, and the
// hash of the content the save was writing.
const QLatin1String CopySuffix(".old");

QString copyPrefix(const QString& target) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const QByteArray pathHash =
        QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QFileInfo(target).fileName().left(32) + QLatin1Char('.') +
           QString::fromLatin1(pathHash) + QLatin1Char('.');
}

// The copies left of saves in place of `target`, newest first.
QStringList leftCopies(const QString& target) {
    const QString folder = SaveCopyFolder();
    if (folder.isEmpty())
        return {};
    const QString prefix = copyPrefix(target);
    QDir dir(folder);
    QStringList copies;
    const QFileInfoList found = dir.entryInfoList({prefix + QLatin1Char('*') + CopySuffix},
                                                  QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo& info : found) {
        const QString name = info.fileName();
        // The hash between the prefix and the suffix, and nothing else.
        if (name.size() == prefix.size() + 64 + CopySuffix.size() && name.startsWith(prefix))
            copies << info.absoluteFilePath();
    }
    return copies;
}

QByteArray copyHash(const QString& copy) {
    const QString name = QFileInfo(copy).fileName();
    return name.mid(name.size() - CopySuffix.size() - 64, 64).toLatin1();
}

void removeCopies(const QStringList& copies) {
    for (const QString& copy : copies)
        ::unlink(QFile::encodeName(copy).constData());
    if (!copies.isEmpty())
        syncFolderOf(copies.front());
}

bool writeReplacing(const QString& target, const SavePieces& pieces, QString* error,
                    bool mayWriteInPlace, bool keepCopy);

// The pieces of bytes that are all there already.
SavePieces whole(const QByteArray& bytes) {
    return [&bytes, given = false](QByteArray& piece) mutable {
        if (given)
            return SavePiece::End;
        piece = bytes;
        given = true;
        return SavePiece::Piece;
    };
}

// Writes `bytes` over the content of the open file `fd`, to its end, and syncs it.
bool overwrite(int fd, const QString& target, const QByteArray& bytes, off_t oldSize) {
    // A full disk is found before any byte changes: the room the new content needs
    // beyond the old size is reserved first.
    if (oldSize < bytes.size()) {
        if (injected(SafeFileStep::Reserve, target))
            return false;
        const int e = ::posix_fallocate(fd, oldSize, off_t(bytes.size() - oldSize));
        if (e != 0 && e != EOPNOTSUPP && e != EINVAL) {
            errno = e;
            return false;
        }
    }
    if (::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(fd, bytes, target))
        return false;
    if (injected(SafeFileStep::Truncate, target) || ::ftruncate(fd, off_t(bytes.size())) != 0)
        return false;
    return !injected(SafeFileStep::Sync, target) && ::fsync(fd) == 0;
}

// Writing in place when the folder takes no temporary file. The old content goes first,
// complete and synced, to a copy in the per-user settings folder named after the target
// and the hash of `bytes`; the copy is removed once the new content is synced. A crash
// in between leaves the copy, which the next RecoverCutSave of the file finds. Without
// `keepCopy` (putting such a copy back) no copy is made: the one being put back stays
// until this is done.
bool writeInPlace(const QString& target, const QByteArray& bytes, QString* error, bool keepCopy) {
    const QByteArray name = QFile::encodeName(target);
    if (keepCopy) {
        // An earlier save of this file that was cut is settled first, so that the copy
        // made now holds a complete list.
        QString why;
        if (RecoverCutSave(target, &why) == CutSave::NotRestored) {
            if (error)
                *error = why;
            return false;
        }
    }
    if (injected(SafeFileStep::Create, target))
        return setError(error, errno);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return setError(error, errno);
    auto fail = [&](int e) {
        ::close(fd);
        return setError(error, e);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    QString copy;
    QByteArray old;
    if (keepCopy) {
        if (!readAll(fd, old))
            return fail(errno);
        const QString folder = SaveCopyFolder();
        if (folder.isEmpty())
            return fail(ENOENT);
        (void)QDir().mkpath(folder);
        copy = QDir(folder).filePath(copyPrefix(target) + QString::fromLatin1(contentHash(bytes)) +
                                     CopySuffix);
        QString why;
        if (!writeReplacing(copy, whole(old), &why, false, false)) {
            ::close(fd);
            if (error)
                *error = QStringLiteral("保存前の内容の控えを %1 に作れませんでした。%2")
                             .arg(folder, why);
            return false;
        }
    }
    if (!overwrite(fd, target, bytes, st.st_size)) {
        const int e = errno;
        // The old content back, so that what failed costs nothing; when even that fails,
        // the copy stays for the next load.
        if (keepCopy && overwrite(fd, target, old, off_t(bytes.size())))
            removeCopies({copy});
        return fail(e);
    }
    if (injected(SafeFileStep::Close, target)) {
        const int e = errno;
        ::close(fd);
        return setError(error, e);
    }
    if (::close(fd) != 0)
        return setError(error, errno);
    if (keepCopy) {
        if (injected(SafeFileStep::Discard, copy))
            return setError(error, errno);
        removeCopies({copy});
    }
    return true;
}

bool writeReplacing(const QString& path, const SavePieces& pieces, QString* error,
                    bool mayWriteInPlace, bool keepCopy) {
    if (path.isEmpty())
        return setError(error, ENOENT);
    const QString target = resolvedTarget(path);
    const QByteArray targetName = QFile::encodeName(target);

    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return setError(error, EISDIR);
    // A file the user may not write is not replaced, even where the folder would allow it.
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return setError(error, errno);

    removeStaleTemporaries(QFileInfo(target));
    QByteArray tempName;
    const int fd = createTemporary(target, tempName);
    if (fd < 0) {
        const int e = errno;
        // A folder the user may not write, holding a file the user may: the new content is
        // needed whole first (its hash names the copy of the old one).
        if (mayWriteInPlace && exists && S_ISREG(old.st_mode) && (e == EACCES || e == EPERM)) {
            QByteArray bytes;
            QByteArray piece;
            SavePiece next;
            while ((next = pieces(piece)) == SavePiece::Piece)
                bytes.append(piece);
            if (next == SavePiece::Abandon)
                return setError(error, ECANCELED);
            return writeInPlace(target, bytes, error, keepCopy);
        }
        return setError(error, e);
    }

    auto abandon = [&](int e) {
        if (!tempName.isEmpty())
            ::unlink(tempName.constData());
        ::close(fd);
        return setError(error, e);
    };

    if (exists) {
        // The new file takes the old one's place for everyone who could use it: same
        // mode, same group (and owner, where the system lets us). A group we are not in
        // cannot be kept; the save goes on with ours rather than being refused.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno);
    }
    // Each piece is written as it comes.
    QByteArray piece;
    for (;;) {
        const SavePiece next = pieces(piece);
        if (next == SavePiece::End)
            break;
        if (next == SavePiece::Abandon)
            return abandon(ECANCELED);
        if (!writeAll(fd, piece, target))
            return abandon(errno);
        piece = QByteArray();
    }
    if (injected(SafeFileStep::Sync, target) || ::fsync(fd) != 0)
        return abandon(errno);
    // Network file systems may report a failed write only at the close; the sync above
    // has asked for the same answer, and the descriptor stays open (holding the lock
    // that keeps a named temporary file from being taken for debris) until the rename.
    if (injected(SafeFileStep::Close, target))
        return abandon(errno);
    if (!linkTemporary(fd, target, tempName))
        return abandon(errno);
    if (injected(SafeFileStep::Rename, target) ||
        ::rename(tempName.constData(), targetName.constData()) != 0)
        return abandon(errno);
    ::close(fd);

    // The rename is done: the new file is in place whatever follows. Syncing the folder
    // makes it last through a crash; when that fails there is nothing left to undo.
    syncFolderOf(target);
    return true;
}

} // namespace

const char* SafeFileStepName(SafeFileStep step) {
    switch (step) {
    case SafeFileStep::Create:
        return "Create";
    case SafeFileStep::Write:
        return "Write";
    case SafeFileStep::Sync:
        return "Sync";
    case SafeFileStep::Close:
        return "Close";
    case SafeFileStep::Rename:
        return "Rename";
    case SafeFileStep::Reserve:
        return "Reserve";
    case SafeFileStep::Truncate:
        return "Truncate";
    case SafeFileStep::Discard:
        return "Discard";
    }
    return "?";
}

void SetSafeFileFault(SafeFileFault f) {
    fault() = std::move(f);
}

QString SystemErrorText(int errnoValue) {
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    const char* text = ::strerror_r(errnoValue, buffer, sizeof buffer);
#else
    const char* text = ::strerror_r(errnoValue, buffer, sizeof buffer) == 0 ? buffer : "";
#endif
    if (!text || !*text)
        return QStringLiteral("Error %1").arg(errnoValue);
    return QString::fromLocal8Bit(text);
}

QString SaveCopyFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

CutSave RecoverCutSave(const QString& path, QString* error, QString* copyName) {
    const QString target = resolvedTarget(path);
    const QStringList copies = leftCopies(target);
    if (copies.isEmpty())
        return CutSave::None;
    QByteArray current;
    // A file that is gone or cannot be read is left alone, and so are the copies.
    if (!readFile(target, current))
        return CutSave::None;
    const QByteArray hash = contentHash(current);
    for (const QString& copy : copies)
        if (copyHash(copy) == hash) {
            removeCopies(copies);
            return CutSave::KeptNew;
        }
    // The newest copy holds what the file held before the last save began.
    QByteArray old;
    QString why;
    if (!readFile(copies.front(), old))
        why = SystemErrorText(errno);
    else if (writeReplacing(target, whole(old), &why, true, false)) {
        removeCopies(copies);
        return CutSave::RestoredOld;
    }
    if (error)
        *error = why;
    if (copyName)
        *copyName = copies.front();
    return CutSave::NotRestored;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    return writeReplacing(path, whole(bytes), error, true, true);
}

bool WriteFileAtomically(const QString& path, const SavePieces& pieces, QString* error) {
    return writeReplacing(path, pieces, error, true, true);
}

FileStamp StampOf(const QByteArray& bytes) {
    FileStamp stamp;
    stamp.known = true;
    stamp.size = bytes.size();
    stamp.hash = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
    return stamp;
}

namespace {

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    if (!S_ISREG(st.st_mode))
        return id;
    id.known = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

} // namespace

FileIdentity IdentityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

FileIdentity IdentityOfHandle(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return identityOf(st);
}

bool ChangedSince(const QString& path, const FileStamp& stamp) {
    if (!stamp.known)
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false; // gone
    if (!S_ISREG(st.st_mode) || qint64(st.st_size) != stamp.size)
        return true;
    if (stamp.identity.known && identityOf(st) == stamp.identity)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return true;
    return hash.result() != stamp.hash;
}

FileLock::FileLock(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        // Without waiting for a writer: a pipe is no settings file and gets no lock.
        fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 && errno == ENOENT) {
            // Nothing to lock yet, and nothing is made for it: the folder stands in.
            const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
            fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
            return;
        }
        if (fd_ < 0)
            return;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
        // The holder before us may have replaced the file: the lock is then on one that
        // is no longer there, and the new one is taken instead.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) != 0 || ::stat(name.constData(), &named) != 0 ||
            (held.st_ino == named.st_ino && held.st_dev == named.st_dev))
            return;
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

} // namespace platform
