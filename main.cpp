#include "startup/Main.h"
#include "platform/Desktop.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::InitDesktop();
    Main();
    return app.exec();
}
