// The yardstick for start-up: a Qt program that shows an empty main window and nothing
// else, built with the same compiler, flags and Qt as the program.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(427, 320);
    window.show();
    return app.exec();
}
