#include "platform/runtime/Door.h"

#include "platform/runtime/Screen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <vector>

namespace platform {

namespace {

std::vector<Door*> holdingDoors; // the doors whose window's input is held now

} // namespace

Door& Door::Of(QWidget& window) {
    if (auto* found = window.findChild<Door*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new Door(window);
}

Door::Door(QWidget& window)
    : QObject(&window), window_(window), call_(new BlockingCall(this)), delay_(new QTimer(this)) {
    delay_->setSingleShot(true);
    delay_->setInterval(DelayMs);
    connect(delay_, &QTimer::timeout, this, &Door::showSign);
}

void Door::SetSign(std::function<void(const QString& text)> show) {
    sign_ = std::move(show);
}

void Door::begin(const QString& path, const QString& text) {
    if (call_->Running())
        GiveUp();
    Q_UNUSED(path);
    text_ = text;
    gaveUp_ = false;
    shown_ = false;
    if (ShowAtOnce && !window_.isVisible())
        window_.show();
    delay_->start();
}

void Door::end() {
    delay_->stop();
    const bool wasShown = shown_;
    shown_ = false;
    if (wasShown) {
        if (heldPointer_)
            SetMousePointer(vbDefault);
        else
            window_.unsetCursor();
    }
    if (sign_)
        sign_(QString());
    else if (line_ && line_->isVisible())
        hideLine();
    emit Finished();
}

bool Door::await(const QString& path, const QString& text, const std::function<void()>& start) {
    if (holding_ || call_->Running())
        return false; // one wait at a time
    begin(path, text);
    setHolding(true);
    QEventLoop loop;
    const auto quit = connect(call_, &BlockingCall::Done, &loop, &QEventLoop::quit);
    start();
    if (call_->Running()) {
        qApp->installEventFilter(this);
        loop.exec();
        qApp->removeEventFilter(this);
    }
    disconnect(quit);
    end();
    setHolding(false);
    release();
    return !gaveUp_;
}

bool Door::Hold() {
    if (holding_ || !call_->Running())
        return true;
    setHolding(true);
    QEventLoop loop;
    const auto quit = connect(call_, &BlockingCall::Done, &loop, &QEventLoop::quit);
    qApp->installEventFilter(this);
    loop.exec();
    qApp->removeEventFilter(this);
    disconnect(quit);
    setHolding(false);
    if (gaveUp_)
        end(); // an answer ends the wait itself, before its function runs
    release();
    return !gaveUp_;
}

void Door::setHolding(bool on) {
    holding_ = on;
    std::erase(holdingDoors, this);
    if (on)
        holdingDoors.push_back(this);
}

Door::~Door() {
    std::erase(holdingDoors, this);
}

bool Door::TakePress(QObject* receiver, QEvent* event) {
    if (!event->spontaneous() || !receiver->isWidgetType())
        return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    for (Door* door : holdingDoors)
        if (door->call_->Running() && door->inWindow(receiver))
            return door->holdMouse(static_cast<QWidget*>(receiver), event);
    return false;
}

void Door::release() {
    pressKept_ = pressDropped_ = false;
    if (gaveUp_)
        kept_.clear();
    else if (!kept_.empty())
        QTimer::singleShot(0, this, &Door::handOver);
}

QWidget* Door::keyTarget() const {
    // A menu or dialog the kept input opened takes the rest; otherwise what has the focus,
    // and without any (no window manager gives it back) what had it in the window.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal->focusWidget() ? modal->focusWidget() : modal;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    if (!window_.isVisible())
        return nullptr;
    return window_.focusWidget() ? window_.focusWidget() : &window_;
}

namespace {

// Whether a click on `to` would reach it now, as the window system would route it: shown,
// enabled, not behind a dialog. A press outside a menu that is open closes the menu and
// goes no further; a release still reaches its control (the menu bar whose press opened it).
bool reachable(QWidget* to, QEvent::Type type) {
    if (!to->isVisible() || !to->isEnabled())
        return false;
    const auto within = [to](const QWidget* top) {
        return to->window() == top || top->isAncestorOf(to);
    };
    QWidget* popup = QApplication::activePopupWidget();
    if (popup && !within(popup) &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        popup->close();
        return false;
    }
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || within(modal);
}

// The focus a press gives, as a press from the window system gives it: to the first
// widget from `to` outwards that takes focus by a click.
void focusByClick(QWidget* to, QPoint at) {
    for (QWidget* w = to; w; w = w->parentWidget()) {
        const QWidget* f = w->focusProxy() ? w->focusProxy() : w;
        if (w->isEnabled() && w->rect().contains(at) && (w->focusPolicy() & Qt::ClickFocus) &&
            (f->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow())
            return;
        at += w->pos();
    }
}

} // namespace

void Door::handOver() {
    inFlight_ = nullptr; // the event handed over before has been taken by now
    // A wait that began meanwhile keeps the rest until it ends.
    if (holding_ || kept_.empty())
        return;
    Kept k = std::move(kept_.front());
    kept_.pop_front();
    // Posted, not sent: each is handled by the event loop as the input itself would be
    // (shortcuts first), and the next one is looked at only after it, by then perhaps in a
    // dialog it opened. A receiver deleted before its turn takes nothing.
    QWidget* to = nullptr;
    if (!k.mouse) {
        to = keyTarget();
    } else if (k.to && reachable(k.to, k.event->type())) {
        to = k.to;
        const auto type = k.event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            focusByClick(to, static_cast<QMouseEvent*>(k.event.get())->position().toPoint());
    }
    if (to) {
        inFlight_ = k.event.get();
        QCoreApplication::postEvent(to, k.event.release());
    }
    QTimer::singleShot(0, this, &Door::handOver);
}

void Door::keep(const QEvent* event, QWidget* to) {
    Kept k{std::unique_ptr<QEvent>(event->clone()), to, to != nullptr};
    if (event == inFlight_) {
        // Handed over, and held again by a wait that began meanwhile: still first.
        kept_.push_front(std::move(k));
    } else {
        kept_.push_back(std::move(k));
    }
}

bool Door::repeated(const QKeyEvent& key) {
    if (&key == inFlight_)
        return false;
    // The X server repeats a key held down as a release and a press at the same time. Qt
    // marks them by looking for the press once the release comes, which a busy moment can
    // miss: the pair is found here among the kept ones as well.
    const auto keptRelease = [&] {
        if (kept_.empty() || kept_.back().event->type() != QEvent::KeyRelease)
            return false;
        const auto* k = static_cast<const QKeyEvent*>(kept_.back().event.get());
        return k->key() == key.key() && k->timestamp() == key.timestamp() && key.timestamp() != 0;
    };
    if (key.type() == QEvent::KeyPress && (key.isAutoRepeat() || keptRelease())) {
        if (keptRelease())
            kept_.pop_back(); // the repeat's release
        return true;
    }
    return key.isAutoRepeat();
}

bool Door::onRows(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QHeaderView*>(w))
            return false;
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    }
    return false;
}

// A press on a control is kept with its release, unless the two are a drag; anything on a
// list's rows is dropped. Either way the window takes none of it now.
bool Door::holdMouse(QWidget* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::MouseMove) {
        // Moves with a button held would drag or select: held; hovering goes on.
        return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    }
    if (type == QEvent::ContextMenu) {
        if (!onRows(watched) && !pressDropped_)
            keep(event, watched);
        return true;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (event == inFlight_) {
        keep(event, watched);
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (onRows(watched)) {
            pressDropped_ = true;
            pressKept_ = false;
            QApplication::beep();
        } else {
            pressDropped_ = false;
            pressKept_ = true;
            pressedAt_ = mouse->globalPosition();
            keep(event, watched);
        }
        return true;
    }
    // The release.
    if (pressDropped_ || onRows(watched)) {
        pressDropped_ = false;
        return true;
    }
    if (pressKept_ && (mouse->globalPosition() - pressedAt_).manhattanLength() >=
                          QApplication::startDragDistance()) {
        // A drag (a header's edge, a toolbar moved): dropped with its press, which is the
        // last of that control's kept.
        while (!kept_.empty() && kept_.back().mouse && kept_.back().to == watched) {
            const auto t = kept_.back().event->type();
            kept_.pop_back();
            if (t == QEvent::MouseButtonPress)
                break;
        }
        QApplication::beep();
    } else {
        keep(event, watched);
    }
    pressKept_ = false;
    return true;
}

void Door::GiveUp() {
    if (!call_->Running())
        return;
    gaveUp_ = true;
    kept_.clear();
    call_->Cancel();
    if (!holding_)
        end(); // an Await ends where it waits
}

bool Door::WaitForAnswer(int timeoutMs) {
    return call_->Wait(timeoutMs);
}

void Door::showSign() {
    if (!call_->Running())
        return;
    shown_ = true;
    // A file opened at start: the window comes rather than waiting unseen.
    if (!window_.isVisible())
        window_.show();
    heldPointer_ = holding_;
    if (holding_)
        SetMousePointer(vbHourglass);
    else
        window_.setCursor(Qt::WaitCursor);
    if (sign_) {
        sign_(text_);
    } else {
        if (!line_) {
            line_ = new QLabel(&window_);
            line_->setObjectName(QStringLiteral("lbl_Waiting"));
            line_->setAccessibleName(QStringLiteral("待機中"));
            line_->setAutoFillBackground(true);
            line_->setContentsMargins(4, 2, 4, 2);
        }
        // The line gets room of its own below what the window shows: the window grows by
        // it while the wait lasts, so that it covers none of the window's controls.
        const int height = line_->sizeHint().height();
        grownFrom_ = window_.size();
        grownMin_ = window_.minimumSize();
        grownMax_ = window_.maximumSize();
        const QSize grown(grownFrom_.width(), grownFrom_.height() + height);
        window_.setMinimumSize(grown);
        window_.setMaximumSize(grown);
        window_.resize(grown);
        line_->setGeometry(0, grownFrom_.height(), grown.width(), height);
        line_->setText(line_->fontMetrics().elidedText(text_, Qt::ElideMiddle, grown.width() - 8));
        line_->setToolTip(call_->RunningPath());
        line_->show();
        line_->raise();
    }
    emit SignShown();
}

void Door::hideLine() {
    line_->hide();
    window_.setMinimumSize(grownMin_);
    window_.setMaximumSize(grownMax_);
    window_.resize(grownFrom_);
}

bool Door::inWindow(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == &window_ || widget->window() == &window_);
}

bool Door::eventFilter(QObject* watched, QEvent* event) {
    if (!holding_ || !call_->Running() || !inWindow(watched))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Kept for after the wait; Esc gives up and drops what came before it. A key held
        // down counts once: its repeats are dropped.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                GiveUp();
        } else if (!repeated(*key)) {
            keep(event, nullptr);
        }
        return true;
    }
    case QEvent::InputMethod:
        // An input method's text, kept as the keys are.
        keep(event, nullptr);
        return true;
    case QEvent::ShortcutOverride:
        // Taken here, so that no menu key starts a command meanwhile.
        event->accept();
        return true;
    case QEvent::Close:
        // Closing gives up first; then the window closes as it always does.
        if (watched == &window_) {
            event->ignore();
            GiveUp();
            QTimer::singleShot(0, &window_, [w = &window_] { w->close(); });
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        return holdMouse(static_cast<QWidget*>(watched), event);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // What the command waits for is about to change what a drop would act on.
        return true;
    default:
        return false;
    }
}

namespace {

#ifdef NDEBUG
std::atomic<bool> armed{false};
#else
std::atomic<bool> armed{true};
#endif
int handling = 0; // events the interface thread is inside, nested loops counted

} // namespace

void ArmInterfaceThreadChecks(bool on) {
    armed = on;
}

bool InterfaceThreadChecksArmed() {
    return armed;
}

void OffInterfaceThread(const char* what) {
    if (!armed || handling == 0)
        return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        qFatal("%s called on the interface thread: it may wait for the disk; run it through "
               "platform::Door",
               what);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    if (qEnvironmentVariable("TANABX_CHECK_THREADS") == QLatin1String("1"))
        ArmInterfaceThreadChecks(true);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    const bool mine = QThread::currentThread() == thread();
    if (mine)
        ++handling;
    struct Leave {
        bool mine;
        ~Leave() {
            if (mine)
                --handling;
        }
    } leave{mine};
    // A press in a window whose input is held is taken before Qt gives the focus by it.
    if (mine && Door::TakePress(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

} // namespace platform
