/*
 * Sets up the platform layer and the application object, passes Main the absolute path of the
 * first argument, or an empty text without one, and then runs the event loop.
 */
#include "startup/Main.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Fonts.h"
#include "platform/runtime/Door.h"

#include <QFileInfo>

int main(int argc, char* argv[]) {
    platform::KeepLargeBlocksApart();
    const platform::FontConfigWarmUp fonts;
    platform::Application app(argc, argv);
    platform::InitDesktop();
    // "Tanabx FILE" opens that entry file; any further name is ignored.
    const QStringList arguments = QCoreApplication::arguments();
    Main(arguments.size() > 1 && !arguments.at(1).isEmpty()
             ? QFileInfo(arguments.at(1)).absoluteFilePath()
             : QString());
    return app.exec();
}
