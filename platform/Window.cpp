#include "platform/Window.h"

#include "platform/FileSystem.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMargins>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <dlfcn.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <limits>
#include <optional>

namespace platform {
namespace {

// The X atom _NET_FRAME_EXTENTS, once looked up.
quint32 extentsAtom = 0;

// The frame extents that the window manager announces for a top-level window
// (_NET_FRAME_EXTENTS), read from the X server itself: Qt keeps its own copy, which lags
// behind when the frame changes (a window that leaves the maximized state gets its
// borders back after Qt has reported the new state). Nothing without an X server or
// before a window manager has framed the window. The X connection is the one the xcb
// platform has open; nothing is loaded or linked for it. Zero margins on X before a window
// manager has framed the window, and always under a bare server: what Qt reports instead
// is at times computed from a frame still being built.
std::optional<QMargins> announcedFrame(const QWidget* w) {
    if (!w->testAttribute(Qt::WA_WState_Created) || !qGuiApp)
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    struct Cookie {
        unsigned sequence;
    };
    struct AtomReply {
        quint8 responseType, pad0;
        quint16 sequence;
        quint32 length, atom;
    };
    struct Xcb {
        Cookie (*internAtom)(void*, quint8, quint16, const char*);
        AtomReply* (*internAtomReply)(void*, Cookie, void**);
        Cookie (*getProperty)(void*, quint8, quint32, quint32, quint32, quint32, quint32);
        void* (*getPropertyReply)(void*, Cookie, void**);
        void* (*propertyValue)(const void*);
        int (*propertyLength)(const void*);
    };
    static const std::optional<Xcb> xcb = []() -> std::optional<Xcb> {
        void* lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib)
            return std::nullopt;
        Xcb f{};
        f.internAtom = reinterpret_cast<decltype(f.internAtom)>(dlsym(lib, "xcb_intern_atom"));
        f.internAtomReply =
            reinterpret_cast<decltype(f.internAtomReply)>(dlsym(lib, "xcb_intern_atom_reply"));
        f.getProperty = reinterpret_cast<decltype(f.getProperty)>(dlsym(lib, "xcb_get_property"));
        f.getPropertyReply =
            reinterpret_cast<decltype(f.getPropertyReply)>(dlsym(lib, "xcb_get_property_reply"));
        f.propertyValue =
            reinterpret_cast<decltype(f.propertyValue)>(dlsym(lib, "xcb_get_property_value"));
        f.propertyLength = reinterpret_cast<decltype(f.propertyLength)>(
            dlsym(lib, "xcb_get_property_value_length"));
        if (!f.internAtom || !f.internAtomReply || !f.getProperty || !f.getPropertyReply ||
            !f.propertyValue || !f.propertyLength)
            return std::nullopt;
        return f;
    }();
    if (!xcb)
        return std::nullopt;
    void* c = x11->connection();
    if (!extentsAtom) {
        static const char name[] = "_NET_FRAME_EXTENTS";
        AtomReply* reply =
            xcb->internAtomReply(c, xcb->internAtom(c, 0, sizeof name - 1, name), nullptr);
        if (!reply)
            return std::nullopt;
        extentsAtom = reply->atom;
        std::free(reply);
    }
    constexpr quint32 Cardinal = 6;
    void* reply = xcb->getPropertyReply(
        c, xcb->getProperty(c, 0, quint32(w->winId()), extentsAtom, Cardinal, 0, 4), nullptr);
    if (!reply)
        return QMargins();
    QMargins margins;
    if (xcb->propertyLength(reply) == 4 * 4) {
        const auto* v = static_cast<const quint32*>(xcb->propertyValue(reply));
        // left, right, top, bottom
        margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(reply);
    return margins;
}

// The window's frame around its client area: as announced, else as Qt knows it (zero
// before the window manager has framed the window, and always under a bare server).
QMargins frameMargins(const QWidget* w) {
    if (w->isWindow() && w->isVisible())
        if (const auto announced = announcedFrame(w))
            return *announced;
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return {qMax(0, inner.left() - outer.left()), qMax(0, inner.top() - outer.top()),
            qMax(0, outer.right() - inner.right()), qMax(0, outer.bottom() - inner.bottom())};
}

QSize frameExtra(const QWidget* w) {
    const QMargins m = frameMargins(w);
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// The outer rectangle, frame included.
QRect outerRect(const QWidget* w) {
    return w->geometry().marginsAdded(frameMargins(w));
}

int toPixels(double twips) {
    return TwipsToPixelsRounded(twips);
}

QList<QRect> availableScreens() {
    QList<QRect> rects;
    for (const QScreen* s : QGuiApplication::screens())
        rects << s->availableGeometry();
    return rects;
}

QRect screenRect(const QWidget* w) {
    const QScreen* s = w->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

bool normalState(const QWidget* w) {
    return !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Before a window manager has framed a window, its frame is not known, so a place and
// size given then can only be applied to the client area; and a window manager that
// frames late places the frame where the client was asked to be, or one frame height
// higher, depending on when the frame arrives. So the outer place and size asked for are
// kept here and given again, once, as soon as the frame is known, which makes the frame
// land exactly where it was asked to on every start. Placement asked for while the window
// is maximized or minimized is its normal placement: it is kept until the window is
// normal again, so that un-maximizing gives it back.
class PlacementKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    ~PlacementKeeper() override {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    static PlacementKeeper& of(QWidget* w) {
        // Found by name: the class has no meta-object of its own to be told apart by.
        QObject* found = w->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly);
        return found ? *static_cast<PlacementKeeper*>(found) : *new PlacementKeeper(w);
    }
    static PlacementKeeper* find(const QWidget* w) {
        return static_cast<PlacementKeeper*>(
            w->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
    }

    std::optional<int> left, top, width, height;

    // The outer rectangle the window is to have in the normal state.
    QRect normalRect() const {
        const QRect f = outerRect(window_);
        return QRect(left.value_or(f.left()), top.value_or(f.top()), width.value_or(f.width()),
                     height.value_or(f.height()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        // The frame is known once the window manager has taken the window; the first
        // activation or paint after that is the first sure moment to look.
        if (watched == window_ &&
            (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show ||
             t == QEvent::WindowActivate || t == QEvent::Paint || t == QEvent::WindowStateChange))
            applyOnce();
        return false;
    }

    // The window manager changes a frame without a Qt event to say so: its announcement
    // arrives as a change of the window's property.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if ((!target_ && !left && !top && !width && !height) || !extentsAtom ||
            type != "xcb_generic_event_t" || !window_->testAttribute(Qt::WA_WState_Created))
            return false;
        struct PropertyNotify {
            quint8 responseType, pad0;
            quint16 sequence;
            quint32 window, atom;
        };
        const auto* e = static_cast<const PropertyNotify*>(message);
        constexpr quint8 XcbPropertyNotify = 28;
        if ((e->responseType & 0x7f) == XcbPropertyNotify && e->atom == extentsAtom &&
            e->window == quint32(window_->winId()))
            QMetaObject::invokeMethod(this, [this] { applyOnce(); }, Qt::QueuedConnection);
        return false;
    }

private:
    explicit PlacementKeeper(QWidget* w) : QObject(w), window_(w) {
        setObjectName(name());
        w->installEventFilter(this);
        if (qApp)
            qApp->installNativeEventFilter(this);
    }
    static QString name() { return QStringLiteral("platform.PlacementKeeper"); }

    void applyOnce() {
        if (!window_->isVisible())
            return;
        if (!normalState(window_)) {
            target_.reset();
            return;
        }
        const QMargins frame = frameMargins(window_);
        if (frame.isNull())
            return;
        bool again = false;
        if (left || top || width || height) {
            target_ = normalRect();
            left = top = width = height = std::nullopt;
        } else if (!target_ || frame == targetFrame_) {
            return;
        } else {
            again = true;
        }
        // The frame can still change after it first shows (a window leaving the maximized
        // state gets its borders back a moment after Qt has reported the new state): the
        // place asked for is given once more when it does. The client area is placed, not
        // the frame, so that Qt's own idea of the frame does not come in.
        targetFrame_ = frame;
        const QRect client = target_->marginsRemoved(frame);
        if (again)
            target_.reset();
        window_->setGeometry(client.left(), client.top(), qMax(0, client.width()),
                             qMax(0, client.height()));
    }

    std::optional<QRect> target_;
    QMargins targetFrame_;

    QWidget* window_;
};

// Puts the frame's top-left corner at `p` by placing the client area within the frame.
void moveFrame(QWidget* w, QPoint p) {
    const QMargins m = frameMargins(w);
    w->move(p + QPoint(m.left(), m.top()) - (w->geometry().topLeft() - w->frameGeometry().topLeft()));
}

// Whether placement given now can only be kept for later: no frame yet, or not in the
// normal state.
bool keepForLater(const QWidget* w) {
    return !normalState(w) || frameExtra(w).isNull();
}

} // namespace

RECT GetWindowRect(const QWidget* window) {
    const QRect r = outerRect(window);
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

double WindowLeft(const QWidget* w) {
    return PixelsToTwips(outerRect(w).left());
}
double WindowTop(const QWidget* w) {
    return PixelsToTwips(outerRect(w).top());
}
double WindowWidth(const QWidget* w) {
    return PixelsToTwips(outerRect(w).width());
}
double WindowHeight(const QWidget* w) {
    return PixelsToTwips(outerRect(w).height());
}

void SetWindowLeft(QWidget* w, double twips) {
    const int px = toPixels(twips);
    const bool later = keepForLater(w);
    if (later)
        PlacementKeeper::of(w).left = px;
    if (normalState(w))
        moveFrame(w, QPoint(px, outerRect(w).top()));
}

void SetWindowTop(QWidget* w, double twips) {
    const int px = toPixels(twips);
    if (keepForLater(w))
        PlacementKeeper::of(w).top = px;
    if (normalState(w))
        moveFrame(w, QPoint(outerRect(w).left(), px));
}

void SetWindowWidth(QWidget* w, double twips) {
    const int px = toPixels(twips);
    if (keepForLater(w))
        PlacementKeeper::of(w).width = px;
    if (normalState(w))
        w->resize(qMax(0, px - frameExtra(w).width()), w->height());
}

void SetWindowHeight(QWidget* w, double twips) {
    const int px = toPixels(twips);
    if (keepForLater(w))
        PlacementKeeper::of(w).height = px;
    if (normalState(w))
        w->resize(w->width(), qMax(0, px - frameExtra(w).height()));
}

QRect NormalWindowRect(const QWidget* w) {
    if (const PlacementKeeper* keeper = PlacementKeeper::find(w))
        return keeper->normalRect();
    return outerRect(w);
}

void KeepOnScreen(QWidget* w) {
    const QRect wanted = NormalWindowRect(w);
    const QRect fitted = FitOnScreen(wanted, availableScreens());
    if (fitted == wanted)
        return;
    SetWindowLeft(w, PixelsToTwips(fitted.left()));
    SetWindowTop(w, PixelsToTwips(fitted.top()));
    SetWindowWidth(w, PixelsToTwips(fitted.width()));
    SetWindowHeight(w, PixelsToTwips(fitted.height()));
}

QRect FitOnScreen(const QRect& r, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return r;
    // The screen that shows most of the window, else the one nearest to its centre.
    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(r);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    if (!best) {
        const QPoint c(r.left() / 2 + r.right() / 2, r.top() / 2 + r.bottom() / 2);
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (const QRect& s : screens) {
            const qint64 dx = c.x() < s.left() ? s.left() - c.x() : c.x() > s.right() ? c.x() - s.right() : 0;
            const qint64 dy = c.y() < s.top() ? s.top() - c.y() : c.y() > s.bottom() ? c.y() - s.bottom() : 0;
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                best = &s;
            }
        }
    }
    const QRect& s = *best;
    const int width = qBound(0, r.width(), s.width());
    const int height = qBound(0, r.height(), s.height());
    const int left = qBound(s.left(), r.left(), s.left() + s.width() - width);
    const int top = qBound(s.top(), r.top(), s.top() + s.height() - height);
    return QRect(left, top, width, height);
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

namespace platform {

QWidget* OwnerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (w->isModal())
            return w;
        if (!main && qobject_cast<QMainWindow*>(w))
            main = w;
    }
    return main;
}

} // namespace platform
