#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

bool syncAndClose(int fd, const QString& path) {
    if (injected(SafeFileStep::Sync, path) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    // Network file systems may report a failed write only here.
    if (injected(SafeFileStep::Close, path)) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    return ::close(fd) == 0;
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

int createTemporary(const QString& target, QByteArray& tempName) {
    const QFileInfo info(target);
    const QString base = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                         info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (injected(SafeFileStep::Create, target))
            return -1;
        tempName =
            QFile::encodeName(base + QString::number(QRandomGenerator::global()->generate64(), 36) +
                              QStringLiteral(".tmp"));
        // 0666 less the umask, as any new file of the user's gets.
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writing in place when the folder takes no temporary file. This costs what the
// temporary file buys: a failure part-way (an I/O error, a crash) leaves the file
// partly new and partly old or cut short, and a reader may see it half written. A full
// disk at least is found before any byte changes: the room the new content needs
// beyond the old size is reserved first.
bool writeInPlace(const QString& target, const QByteArray& bytes, QString* error) {
    const QByteArray name = QFile::encodeName(target);
    if (injected(SafeFileStep::Create, target))
        return setError(error, errno);
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return setError(error, errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size < bytes.size()) {
        const int e = ::posix_fallocate(fd, st.st_size, off_t(bytes.size() - st.st_size));
        if (e != 0 && e != EOPNOTSUPP && e != EINVAL) {
            ::close(fd);
            return setError(error, e);
        }
    }
    if (!writeAll(fd, bytes, target) || ::ftruncate(fd, off_t(bytes.size())) != 0) {
        const int e = errno;
        ::close(fd);
        return setError(error, e);
    }
    if (!syncAndClose(fd, target))
        return setError(error, errno);
    return true;
}

} // namespace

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

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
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

    QByteArray tempName;
    const int fd = createTemporary(target, tempName);
    if (fd < 0) {
        const int e = errno;
        // A folder the user may not write, holding a file the user may.
        if (exists && S_ISREG(old.st_mode) && (e == EACCES || e == EPERM))
            return writeInPlace(target, bytes, error);
        return setError(error, e);
    }

    auto abandon = [&](int e) {
        ::unlink(tempName.constData());
        return setError(error, e);
    };

    if (exists) {
        // The new file takes the old one's place for everyone who could use it: same
        // mode, same group (and owner, where the system lets us). A group we are not in
        // cannot be kept; the save goes on with ours rather than being refused.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const int e = errno;
            ::close(fd);
            return abandon(e);
        }
    }
    if (!writeAll(fd, bytes, target)) {
        const int e = errno;
        ::close(fd);
        return abandon(e);
    }
    if (!syncAndClose(fd, target))
        return abandon(errno);
    if (injected(SafeFileStep::Rename, target) ||
        ::rename(tempName.constData(), targetName.constData()) != 0)
        return abandon(errno);

    // The rename is done: the new file is in place whatever follows. Syncing the folder
    // makes it last through a crash; when that fails there is nothing left to undo.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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
    const QByteArray name = QFile::encodeName(path + QStringLiteral(".lock"));
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

} // namespace platform
