#include "platform/Window.h"

#include "platform/FileSystem.h"

#include <QEvent>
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
    return TwipsToPixelsRounded(twips);
}

QRect screenRect(const QWidget* w) {
    const QScreen* s = w->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// Before the window manager has framed a window its outer size is not known, so a size
// given then is taken as the inner one. This keeps the outer size asked for and gives it
// again, once, when the frame first shows: otherwise a size saved at exit and restored at
// the next start would grow by the frame with every run.
class OuterSizeKeeper : public QObject {
public:
    static OuterSizeKeeper& of(QWidget* w) {
        // Found by name: the class has no meta-object of its own to be told apart by.
        QObject* found = w->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly);
        return found ? *static_cast<OuterSizeKeeper*>(found) : *new OuterSizeKeeper(w);
    }
    void keepWidth(int px) { width_ = px; }
    void keepHeight(int px) { height_ = px; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        // The frame is known once the window manager has taken the window; the first
        // activation or paint after that is the first sure moment to look.
        if (watched == window_ && (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show ||
                                   t == QEvent::WindowActivate || t == QEvent::Paint)) {
            const QSize extra = frameExtra(window_);
            if (!extra.isNull() && (width_ > 0 || height_ > 0)) {
                const int w = width_ > 0 ? qMax(0, width_ - extra.width()) : window_->width();
                const int h = height_ > 0 ? qMax(0, height_ - extra.height()) : window_->height();
                width_ = height_ = 0;
                window_->resize(w, h);
            }
        }
        return false;
    }

private:
    explicit OuterSizeKeeper(QWidget* w) : QObject(w), window_(w) {
        setObjectName(name());
        w->installEventFilter(this);
    }
    static QString name() { return QStringLiteral("platform.OuterSizeKeeper"); }
    QWidget* window_;
    int width_ = 0;
    int height_ = 0;
};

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
    const QSize extra = frameExtra(w);
    if (extra.isNull())
        OuterSizeKeeper::of(w).keepWidth(toPixels(twips));
    w->resize(qMax(0, toPixels(twips) - extra.width()), w->height());
}

void SetWindowHeight(QWidget* w, double twips) {
    const QSize extra = frameExtra(w);
    if (extra.isNull())
        OuterSizeKeeper::of(w).keepHeight(toPixels(twips));
    w->resize(w->width(), qMax(0, toPixels(twips) - extra.height()));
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
