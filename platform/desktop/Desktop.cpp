#include "platform/desktop/Desktop.h"

#include "platform/desktop/DesktopStyle.h"
#include "platform/desktop/ResourcePicture.h"
#include <QApplication>
#include <QFile>

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <malloc.h>

namespace platform {

void InitDesktop() {
    QCoreApplication::setApplicationName(QStringLiteral("Tanabx"));
    // Pairs the window with its menu entry (the Wayland app id, the X11 class hint).
    QGuiApplication::setDesktopFileName(QStringLiteral("tanabx"));
    // Numbers, sizes and dates in Qt's dialogs follow the Japanese interface too.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication::setStyle(new DesktopStyle);
    // The menus stay in the window, as on every desktop: asking the session bus for a
    // global menu bar costs a round trip at every start.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);

    // The interface is Japanese whatever the host's locale, Qt's own dialogs included.
    auto* qtbase = new QTranslator(QCoreApplication::instance());
    if (qtbase->load(QStringLiteral("qtbase_ja"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtbase);
    else
        delete qtbase;

    const QString icon = QStringLiteral(":/icons/app.png");
    if (QFile::exists(icon))
        QApplication::setWindowIcon(LoadResourceIcon({icon}));
}

void KeepLargeBlocksApart() {
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
}

} // namespace platform
