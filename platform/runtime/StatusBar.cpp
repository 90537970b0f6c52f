/*
 * Builds four framed labels, keeps the clock and lock panels current from a one-second timer, and
 * turns mouse events on the labels into PanelClick. Refresh() reads the time and the X11 indicator
 * bits and writes both into the panels. Callers count panels from 1, while panels_ and
 * pressedPanel_ count from 0.
 */
#include "platform/runtime/StatusBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace platform {
namespace {

// The lock indicators under X11, read through the X library the xcb platform has
// already loaded; nothing is loaded or linked for it.
std::optional<unsigned> x11Indicators() {
    // The interface is null when the application does not run on the xcb platform, and the state
    // is then unknown.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return std::nullopt;
    using GetIndicatorState = int (*)(void*, unsigned, unsigned*);
    // Looked up once; a failed lookup is remembered too. RTLD_NOLOAD yields a handle only if the
    // library is already in the process.
    static GetIndicatorState get = [] {
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return lib ? reinterpret_cast<GetIndicatorState>(dlsym(lib, "XkbGetIndicatorState"))
                   : nullptr;
    }();
    if (!get)
        return std::nullopt;
    unsigned state = 0;
    constexpr unsigned XkbUseCoreKbd = 0x0100;
    // Zero is the call's success code.
    if (get(x11->display(), XkbUseCoreKbd, &state) != 0)
        return std::nullopt;
    return state;
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (int i = 0; i < PanelCount; ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        // The labels receive the mouse events, not the bar, so eventFilter() has to watch them.
        label->installEventFilter(this);
        panels_[i] = label;
    }
    panels_[0]->setMinimumWidth(40);
    panels_[0]->setTextFormat(Qt::PlainText);
    addWidget(panels_[0], 1);
    panels_[2]->setText(QStringLiteral("NUM"));
    panels_[3]->setText(QStringLiteral("CAPS"));
    for (int i = 1; i < PanelCount; ++i) {
        panels_[i]->setAlignment(Qt::AlignCenter);
        addPermanentWidget(panels_[i]);
    }
    // Wide enough for five characters, so the panel need not grow when 9:59 turns to 10:00.
    panels_[1]->setMinimumWidth(
        panels_[1]->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 14);

    tick_ = new QTimer(this);
    tick_->setInterval(1000);
    connect(tick_, &QTimer::timeout, this, &StatusBar::Refresh);
    tick_->start();
    // Fills the panels at once; the first tick comes a second later.
    Refresh();
}

StatusBar::~StatusBar() = default;

QString StatusBar::PanelText(int index) const {
    return index >= 1 && index <= PanelCount ? panels_[index - 1]->text() : QString();
}

void StatusBar::SetPanelText(int index, const QString& text) {
    if (index >= 1 && index <= PanelCount)
        panels_[index - 1]->setText(text);
}

// isEnabled() also takes the parents into account, so a disabled bar makes its panels read as
// greyed.
bool StatusBar::PanelEnabled(int index) const {
    return index >= 1 && index <= PanelCount && panels_[index - 1]->isEnabled();
}

std::optional<bool> StatusBar::NumLockOn() {
    const auto s = x11Indicators();
    return s ? std::optional<bool>((*s & 0x2) != 0) : std::nullopt;
}

std::optional<bool> StatusBar::CapsLockOn() {
    const auto s = x11Indicators();
    return s ? std::optional<bool>((*s & 0x1) != 0) : std::nullopt;
}

void StatusBar::Refresh() {
    const QString now = QTime::currentTime().toString(QStringLiteral("H:mm"));
    // The timer fires sixty times a minute, but the text is set only when it differs.
    if (panels_[1]->text() != now)
        panels_[1]->setText(now);
    // Greyed where the window system cannot tell.
    const auto locks = x11Indicators();
    panels_[2]->setEnabled(locks && (*locks & 0x2));
    panels_[3]->setEnabled(locks && (*locks & 0x1));
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) {
        for (int i = 0; i < PanelCount; ++i) {
            if (watched != panels_[i])
                continue;
            // A click is a left press and a left release on the same panel.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            if (t == QEvent::MouseButtonPress) {
                pressedPanel_ = i;
            } else {
                // The label pressed on keeps the mouse until release, so the release arrives here
                // even when the pointer has left it; the rectangle, in the label's own
                // coordinates, decides.
                const bool click =
                    pressedPanel_ == i && panels_[i]->rect().contains(mouse->position().toPoint());
                // Cleared before the signal, so a handler finds no press pending.
                pressedPanel_ = -1;
                if (click)
                    emit PanelClick(i + 1);
            }
            break;
        }
    }
    // The event is passed on, not consumed.
    return QStatusBar::eventFilter(watched, event);
}

} // namespace platform
