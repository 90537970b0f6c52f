#pragma once
// A fresh folder for a test's files, removed afterwards.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // Writes raw bytes and returns the file's path.
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString p = file(name);
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return p;
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString mkdir(const QString& name) const {
        QDir(dir_.path()).mkpath(name);
        return file(name);
    }

private:
    QTemporaryDir dir_;
};
