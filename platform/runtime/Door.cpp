#include "platform/runtime/Door.h"

#include "platform/runtime/Screen.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace platform {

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
    holding_ = true;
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
    holding_ = false;
    release();
    return !gaveUp_;
}

bool Door::Hold() {
    if (holding_ || !call_->Running())
        return true;
    holding_ = true;
    QEventLoop loop;
    const auto quit = connect(call_, &BlockingCall::Done, &loop, &QEventLoop::quit);
    qApp->installEventFilter(this);
    loop.exec();
    qApp->removeEventFilter(this);
    disconnect(quit);
    holding_ = false;
    if (gaveUp_)
        end(); // an answer ends the wait itself, before its function runs
    release();
    return !gaveUp_;
}

void Door::release() {
    if (gaveUp_)
        kept_.clear();
    else if (!kept_.empty())
        QTimer::singleShot(0, this, &Door::handOver);
}

QWidget* Door::keyTarget() const {
    // A dialog the keys opened takes the rest; otherwise what has the focus, and without
    // any (no window manager gives it back) what had it in the window.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal->focusWidget() ? modal->focusWidget() : modal;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    if (!window_.isVisible())
        return nullptr;
    return window_.focusWidget() ? window_.focusWidget() : &window_;
}

void Door::handOver() {
    inFlight_ = nullptr; // the key handed over before has been taken by now
    // A wait that began meanwhile keeps the rest until it ends.
    if (holding_ || kept_.empty())
        return;
    const KeptKey k = kept_.front();
    kept_.pop_front();
    // Posted, not sent: each key is handled by the event loop as the key itself would
    // be (shortcuts first), and the next one is looked at only after it, by then perhaps
    // in a dialog it opened. A receiver deleted before its turn takes nothing.
    if (QWidget* to = keyTarget()) {
        auto* key = new QKeyEvent(k.type, k.key, k.modifiers, k.scanCode, k.virtualKey,
                                  k.nativeModifiers, k.text, k.autoRepeat);
        inFlight_ = key;
        QCoreApplication::postEvent(to, key);
    }
    QTimer::singleShot(0, this, &Door::handOver);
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
        // Kept for after the wait; Esc gives up and drops what came before it.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                GiveUp();
        } else {
            const KeptKey k{event->type(),           key->key(),
                            key->modifiers(),        key->text(),
                            key->isAutoRepeat(),     key->nativeScanCode(),
                            key->nativeVirtualKey(), key->nativeModifiers()};
            if (event == inFlight_)
                kept_.push_front(k); // handed over, and held again: still first
            else if (k.type == QEvent::KeyPress ||
                     std::any_of(kept_.begin(), kept_.end(), [&](const KeptKey& p) {
                         return p.type == QEvent::KeyPress && p.key == k.key;
                     }))
                kept_.push_back(k); // a release only after its press
        }
        return true;
    }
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
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        // What the command waits for is about to change what they would act on.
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
    return QApplication::notify(receiver, event);
}

} // namespace platform
