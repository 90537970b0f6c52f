// A file manager on the session bus that shows nothing: every call of the freedesktop
// FileManager1 interface is written to the file named first on the command line, one
// line a call ("ShowItems <uri> ..."). A second argument names a file created once the
// service is on the bus.
//
//   file_manager_recorder calls.log ready

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <cstdio>

class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManager(QString log) : log_(std::move(log)) {}

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) {
        record(QStringLiteral("ShowItems"), uris);
    }
    Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString&) {
        record(QStringLiteral("ShowFolders"), uris);
    }
    Q_SCRIPTABLE void ShowItemProperties(const QStringList& uris, const QString&) {
        record(QStringLiteral("ShowItemProperties"), uris);
    }

private:
    void record(const QString& method, const QStringList& uris) {
        QFile f(log_);
        if (f.open(QIODevice::Append))
            f.write((QStringList{method} + uris).join(QLatin1Char(' ')).toUtf8() + '\n');
    }
    QString log_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: file_manager_recorder LOG [READY]\n");
        return 2;
    }
    FileManager manager(args[1]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        std::fprintf(stderr, "cannot register on the session bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    if (args.size() > 2) {
        QFile ready(args[2]);
        if (ready.open(QIODevice::WriteOnly))
            ready.write("ready\n");
    }
    return app.exec();
}

#include "file_manager_recorder.moc"
