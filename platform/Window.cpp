#include "platform/Window.h"

#include "platform/FileSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace platform {
namespace {

// The frame's extra size around the client area; zero before the window manager has
// decorated the window (and always under a bare server).
QSize frameExtra(const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return {outer.width() - inner.width(), outer.height() - inner.height()};
}

int toPixels(double twips) {
    return int(std::lround(twips / TwipsPerPixel));
}

QRect screenRect(const QWidget* w) {
    const QScreen* s = w->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

RECT GetWindowRect(const QWidget* window) {
    const QRect r = window->frameGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

double WindowLeft(const QWidget* w) {
    return PixelsToTwips(w->frameGeometry().left());
}
double WindowTop(const QWidget* w) {
    return PixelsToTwips(w->frameGeometry().top());
}
double WindowWidth(const QWidget* w) {
    return PixelsToTwips(w->frameGeometry().width());
}
double WindowHeight(const QWidget* w) {
    return PixelsToTwips(w->frameGeometry().height());
}

void SetWindowLeft(QWidget* w, double twips) {
    w->move(toPixels(twips), w->frameGeometry().top());
}
void SetWindowTop(QWidget* w, double twips) {
    w->move(w->frameGeometry().left(), toPixels(twips));
}

void SetWindowWidth(QWidget* w, double twips) {
    w->resize(qMax(0, toPixels(twips) - frameExtra(w).width()), w->height());
}

void SetWindowHeight(QWidget* w, double twips) {
    w->resize(w->width(), qMax(0, toPixels(twips) - frameExtra(w).height()));
}

double ScaleWidth(const QWidget* w) {
    return PixelsToTwips(w->width());
}
double ScaleHeight(const QWidget* w) {
    return PixelsToTwips(w->height());
}

int WindowState(const QWidget* w) {
    const Qt::WindowStates s = w->windowState();
    if (s & Qt::WindowMinimized)
        return vbMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return vbMaximized;
    return 0;
}

void SetWindowState(QWidget* w, int state) {
    switch (state) {
    case 0:
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    case vbMinimized:
        w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        break;
    case vbMaximized:
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    default:
        throw RuntimeError("Invalid property value");
    }
}

double ScreenWidth(const QWidget* w) {
    return PixelsToTwips(screenRect(w).width());
}
double ScreenHeight(const QWidget* w) {
    return PixelsToTwips(screenRect(w).height());
}

} // namespace platform
