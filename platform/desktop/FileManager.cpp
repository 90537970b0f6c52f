#include "platform/desktop/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QFileInfo>
#include <QUrl>

namespace platform {
namespace {

const QString Service = QStringLiteral("org.freedesktop.FileManager1");
const QString ObjectPath = QStringLiteral("/org/freedesktop/FileManager1");

// Whether a file manager answers on the bus now or can be started by it. Both questions
// go to the bus daemon only, which answers at once.
bool offered(QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    const QDBusReply<bool> registered = daemon->isServiceRegistered(Service);
    if (registered.isValid() && registered.value())
        return true;
    const QDBusReply<QStringList> activatable =
        daemon->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(Service);
}

} // namespace

bool ShowItemInFileManager(const QString& path,
                           const std::function<bool(const QString& folder)>& openFolder) {
    return ShowItemsInFileManager(QStringList{path}, openFolder);
}

bool ShowItemsInFileManager(const QStringList& paths,
                            const std::function<bool(const QString& folder)>& openFolder) {
    if (paths.isEmpty())
        return false;
    const QString folder = QFileInfo(paths.constFirst()).absolutePath();
    QStringList uris;
    for (const QString& path : paths)
        uris
            << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !offered(bus))
        return openFolder(folder);

    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Service,
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    // Starting a file manager may take a while: the window goes on meanwhile, and a
    // refusal (or no answer) falls back to opening the folder.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder] {
                         watcher->deleteLater();
                         if (watcher->isError())
                             openFolder(folder);
                     });
    return true;
}

} // namespace platform
