#pragma once
// A real, tiny tmpfs mounted on a fresh folder and filled to the last byte, for saves
// that must fail with "No space left on device". Mounting needs root; when the mount is
// refused, available() is false and reason() says why.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class FullDisk {
public:
    FullDisk() {
        if (::geteuid() != 0) {
            reason_ = QStringLiteral("mounting a small file system needs root");
            return;
        }
        const QByteArray where = QFile::encodeName(dir_.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0) {
            reason_ = QStringLiteral("mount refused: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        mounted_ = true;
    }
    ~FullDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool available() const { return mounted_; }
    QString reason() const { return reason_; }
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    // Writes `bytes` to `name` while there is room, then fills every block left.
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    void fill() const {
        const QByteArray name = QFile::encodeName(file(QStringLiteral("filler")));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        // The last partial page, byte by byte.
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};
