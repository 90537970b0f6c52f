#include "platform/runtime/Window.h"

#include "platform/runtime/FileSystem.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QHash>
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

// The functions of the X connection the xcb platform has open, looked up in the library
// already loaded for it: nothing is loaded or linked for them.
struct Xcb {
    struct Cookie {
        unsigned sequence;
    };
    struct AtomReply {
        quint8 responseType, pad0;
        quint16 sequence;
        quint32 length, atom;
    };
    Cookie (*internAtom)(void*, quint8, quint16, const char*);
    AtomReply* (*internAtomReply)(void*, Cookie, void**);
    Cookie (*getProperty)(void*, quint8, quint32, quint32, quint32, quint32, quint32);
    void* (*getPropertyReply)(void*, Cookie, void**);
    void* (*propertyValue)(const void*);
    int (*propertyLength)(const void*);
};

const Xcb* xcbFunctions() {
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
    return xcb ? &*xcb : nullptr;
}

// The X connection of the xcb platform; null without one.
void* xConnection() {
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && xcbFunctions() ? x11->connection() : nullptr;
}

// The X atom named `name`, looked up once; 0 without an X connection.
quint32 xAtom(const char* name) {
    static QHash<QByteArray, quint32> known;
    if (const auto found = known.constFind(name); found != known.cend())
        return *found;
    void* c = xConnection();
    if (!c)
        return 0;
    const Xcb* xcb = xcbFunctions();
    Xcb::AtomReply* reply =
        xcb->internAtomReply(c, xcb->internAtom(c, 0, quint16(qstrlen(name)), name), nullptr);
    if (!reply)
        return 0;
    const quint32 atom = reply->atom;
    std::free(reply);
    known.insert(name, atom);
    return atom;
}

// The 32-bit values of the window's property `property` of type `type`, read from the X
// server itself; nullopt without an X connection or before the window exists there.
std::optional<QList<quint32>> windowProperty(const QWidget* w, const char* property, quint32 type) {
    if (!w->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    void* c = xConnection();
    const quint32 atom = xAtom(property);
    if (!c || !atom)
        return std::nullopt;
    const Xcb* xcb = xcbFunctions();
    void* reply = xcb->getPropertyReply(
        c, xcb->getProperty(c, 0, quint32(w->winId()), atom, type, 0, 64), nullptr);
    QList<quint32> values;
    if (!reply)
        return values;
    const int bytes = xcb->propertyLength(reply);
    const auto* v = static_cast<const quint32*>(xcb->propertyValue(reply));
    for (int i = 0; i + 4 <= bytes; i += 4)
        values << v[i / 4];
    std::free(reply);
    return values;
}

constexpr quint32 XcbAtomAtom = 4;
constexpr quint32 XcbAtomWindow = 33;

// Whether a window manager runs on the display (it names its check window on the root).
bool windowManagerRunning() {
    void* c = xConnection();
    const quint32 atom = xAtom("_NET_SUPPORTING_WM_CHECK");
    if (!c || !atom)
        return false;
    const Xcb* xcb = xcbFunctions();
    // The first screen's root window, from the connection's setup.
    struct ScreenIterator {
        const quint32* data; // an xcb_screen_t, whose first member is its root window
        int rem, index;
    };
    static void* const lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    static const auto getSetup =
        reinterpret_cast<const void* (*)(void*)>(lib ? dlsym(lib, "xcb_get_setup") : nullptr);
    static const auto rootsIterator = reinterpret_cast<ScreenIterator (*)(const void*)>(
        lib ? dlsym(lib, "xcb_setup_roots_iterator") : nullptr);
    if (!getSetup || !rootsIterator)
        return false;
    const ScreenIterator roots = rootsIterator(getSetup(c));
    if (!roots.data)
        return false;
    const quint32 root = *roots.data;
    void* reply =
        xcb->getPropertyReply(c, xcb->getProperty(c, 0, root, atom, XcbAtomWindow, 0, 1), nullptr);
    if (!reply)
        return false;
    const bool named = xcb->propertyLength(reply) == 4;
    std::free(reply);
    return named;
}
constexpr quint32 XcbAtomCardinal = 6;

// The frame extents that the window manager announces for a top-level window
// (_NET_FRAME_EXTENTS), read from the X server itself: Qt keeps its own copy, which lags
// behind when the frame changes (a window that leaves the maximized state gets its
// borders back after Qt has reported the new state). Nothing without an X server or
// before a window manager has framed the window. Zero margins on X before a window
// manager has framed the window, and always under a bare server: what Qt reports instead
// is at times computed from a frame still being built.
std::optional<QMargins> announcedFrame(const QWidget* w) {
    const auto v = windowProperty(w, "_NET_FRAME_EXTENTS", XcbAtomCardinal);
    if (!v)
        return std::nullopt;
    if (v->size() != 4)
        return QMargins();
    // left, right, top, bottom
    return QMargins(int(v->at(0)), int(v->at(2)), int(v->at(1)), int(v->at(3)));
}

// Whether the window manager has the window in a state other than the normal one
// (maximized either way, minimized, full screen, shaded), as its _NET_WM_STATE says now.
// Qt learns of a change later than the frame extents at times: the keeper below must not
// take a window being maximized for one whose frame merely changed.
bool announcedNotNormal(const QWidget* w) {
    const auto v = windowProperty(w, "_NET_WM_STATE", XcbAtomAtom);
    if (!v)
        return false;
    for (const char* state :
         {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_HIDDEN",
          "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SHADED"})
        if (v->contains(xAtom(state)))
            return true;
    return false;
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
// kept here and given as soon as the frame is known, and once more when the frame
// changes before they have landed, which makes the frame land exactly where it was asked
// to on every start. Placement asked for while the window is maximized or minimized is
// its normal placement: it is kept until the window is normal again, so that
// un-maximizing gives it back.
//
// The keeper lets go for good once the frame stands where it was asked to, and as soon as
// anyone else acts on the window: the user or the window manager moving or resizing it,
// or maximizing or minimizing it after it was placed. The window manager's own word on
// the state (_NET_WM_STATE) counts, not only Qt's: Qt learns of a maximize at times after
// the frame has changed for it, and the frame change must not be taken for a late frame.
class PlacementKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    ~PlacementKeeper() override {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    static PlacementKeeper& of(QWidget* w) {
        // Found by name: the class has no meta-object of its own to be told apart by.
        QObject* found = w->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly);
        auto& keeper = found ? *static_cast<PlacementKeeper*>(found) : *new PlacementKeeper(w);
        keeper.holding_ = true;
        return keeper;
    }
    static PlacementKeeper* find(const QWidget* w) {
        return static_cast<PlacementKeeper*>(
            w->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
    }

    // The outer place and size asked for and not given yet, in screen pixels.
    std::optional<int> left, top, width, height;
    // A window to be shown maximized is shown normal first, at its placement, and
    // maximized once that has landed: the window manager then keeps that placement as
    // the normal one, and un-maximizing gives it back (a window mapped maximized is
    // given back the rectangle it was mapped with, before its frame was known).
    bool maximizeLater = false;

    bool holding() const { return holding_; }

    // The outer rectangle the window is to have in the normal state.
    QRect normalRect() const {
        if (holding_ && given_ && !left && !top && !width && !height)
            return *given_;
        const QRect f = outerRect(window_);
        return QRect(left.value_or(f.left()), top.value_or(f.top()), width.value_or(f.width()),
                     height.value_or(f.height()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        // The frame is known once the window manager has taken the window; the first
        // activation or paint after that is the first sure moment to look.
        if (holding_ && watched == window_ &&
            (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show ||
             t == QEvent::WindowActivate || t == QEvent::Paint || t == QEvent::WindowStateChange))
            check(t == QEvent::WindowActivate || t == QEvent::Paint);
        return false;
    }

    // The window manager changes a frame and a state without a Qt event to say so at
    // once: its announcements arrive as changes of the window's properties.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!holding_ || type != "xcb_generic_event_t" ||
            !window_->testAttribute(Qt::WA_WState_Created))
            return false;
        struct PropertyNotify {
            quint8 responseType, pad0;
            quint16 sequence;
            quint32 window, atom;
        };
        const auto* e = static_cast<const PropertyNotify*>(message);
        constexpr quint8 XcbPropertyNotify = 28;
        if ((e->responseType & 0x7f) == XcbPropertyNotify &&
            e->window == quint32(window_->winId()) &&
            (e->atom == xAtom("_NET_FRAME_EXTENTS") || e->atom == xAtom("_NET_WM_STATE")))
            QMetaObject::invokeMethod(
                this, [this] { check(true); }, Qt::QueuedConnection);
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

    // `shown`: the window is drawn or active, or the window manager has just announced its
    // frame or state; the place Qt reports then is the one on the screen, not merely the
    // one asked for.
    void check(bool shown) {
        if (!holding_ || !window_->isVisible())
            return;
        if (!normalState(window_) || announcedNotNormal(window_)) {
            // Maximized or minimized after being placed: the window manager keeps the
            // normal placement from here on. Before (a window shown maximized), the
            // placement waits for the normal state.
            if (given_)
                letGo();
            return;
        }
        const QMargins frame = frameMargins(window_);
        if (frame.isNull()) {
            // Without a window manager the placement was given directly: nothing to keep.
            if (!windowManagerRunning())
                letGo();
            return; // not framed yet
        }
        if (left || top || width || height) {
            const QRect wanted = normalRect();
            left = top = width = height = std::nullopt;
            give(wanted, frame);
            return;
        }
        if (!given_) {
            letGo();
            return;
        }
        if (outerRect(window_) == *given_) {
            if (shown)
                letGo(); // landed
            return;
        }
        if (frame == givenFrame_) {
            // Same frame, another place or size: moved or resized by someone else.
            if (window_->geometry() != givenClient_)
                letGo();
            return;
        }
        // The frame changed before the placement landed (a frame that came late, or
        // changed as it was built): given once more with the new frame, a few times at most.
        if (++tries_ > 3) {
            letGo();
            return;
        }
        give(*given_, frame);
    }

    void give(const QRect& outer, const QMargins& frame) {
        // The client area is placed, not the frame, so that Qt's own idea of the frame
        // does not come in.
        given_ = outer;
        givenFrame_ = frame;
        const QRect client = outer.marginsRemoved(frame);
        givenClient_ =
            QRect(client.left(), client.top(), qMax(0, client.width()), qMax(0, client.height()));
        window_->setGeometry(givenClient_);
    }

    void letGo() {
        holding_ = false;
        given_.reset();
        tries_ = 0;
        left = top = width = height = std::nullopt;
        if (maximizeLater) {
            maximizeLater = false;
            window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) |
                                    Qt::WindowMaximized);
        }
    }

    bool holding_ = false;
    std::optional<QRect> given_;
    QMargins givenFrame_;
    QRect givenClient_;
    int tries_ = 0;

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
    const int titleBar = frameMargins(w).top();
    const QRect fitted =
        FitOnScreen(wanted, availableScreens(), titleBar > 0 ? titleBar : TitleBarGuess);
    if (fitted == wanted)
        return;
    SetWindowLeft(w, PixelsToTwips(fitted.left()));
    SetWindowTop(w, PixelsToTwips(fitted.top()));
    SetWindowWidth(w, PixelsToTwips(fitted.width()));
    SetWindowHeight(w, PixelsToTwips(fitted.height()));
}

bool TitleBarInReach(const QRect& r, const QList<QRect>& screens, int titleBar) {
    // A piece the pointer can take hold of: a few letters wide, half a bar high.
    constexpr int GrabWidth = 40;
    const QRect bar(r.left(), r.top(), r.width(), qMax(1, titleBar));
    for (const QRect& s : screens) {
        const QRect common = s.intersected(bar);
        if (!common.isEmpty() && common.width() >= qMin(GrabWidth, bar.width()) &&
            common.height() >= qMax(1, bar.height() / 2))
            return true;
    }
    return false;
}

QRect FitOnScreen(const QRect& r, const QList<QRect>& screens, int titleBar) {
    if (screens.isEmpty())
        return r;
    if (TitleBarInReach(r, screens, titleBar)) {
        // Where it was asked to be; only a size beyond all the screens together is cut to
        // them (no one drags a window that large, and its pixels would cost memory).
        QRect all;
        for (const QRect& s : screens)
            all |= s;
        return QRect(r.topLeft(), r.size().boundedTo(all.size()));
    }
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
    if (const PlacementKeeper* keeper = PlacementKeeper::find(w); keeper && keeper->maximizeLater)
        return vbMaximized;
    const Qt::WindowStates s = w->windowState();
    if (s & Qt::WindowMinimized)
        return vbMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return vbMaximized;
    return 0;
}

void SetWindowState(QWidget* w, int state) {
    PlacementKeeper* keeper = PlacementKeeper::find(w);
    if (keeper)
        keeper->maximizeLater = false;
    if (state == vbMaximized && keeper && keeper->holding() && !w->isVisible() &&
        windowManagerRunning()) {
        keeper->maximizeLater = true;
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        return;
    }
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
