// The yardsticks for start-up: a Qt program that shows an empty main window and nothing
// else, built with the same compiler, flags and Qt as the program. With --menu the window
// also has a menu bar, the least a program with text on screen needs: that costs the font
// set-up, which the empty window never does.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    if (argc > 1 && std::strcmp(argv[1], "--menu") == 0)
        window.menuBar()
            ->addMenu(QStringLiteral("ファイル(&F)"))
            ->addAction(QStringLiteral("開く"));
    window.resize(427, 320);
    window.show();
    return app.exec();
}
