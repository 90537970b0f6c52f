#include "mainwindow/ListReading.h"

#include "mainwindow/frm_Main.h"
#include "platform/FileSystem.h"
#include "platform/Screen.h"
#include "platform/StatusBar.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

using namespace platform;

ListReading& ListReading::Of(frm_Main& window) {
    if (auto* found = window.findChild<ListReading*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new ListReading(window);
}

ListReading::ListReading(frm_Main& window) : QObject(&window), window_(window) {}

QString ListReading::BusyText(const QString& path) {
    // The name alone: the panel is narrow, and what to do must stay in sight.
    const QString name = path.mid(path.lastIndexOf(PathSeparator()) + 1);
    return QStringLiteral("%1 を読み込み中… Esc で中止").arg(name);
}

bool ListReading::run(const QString& path, const std::function<void(BlockingCall&)>& start) {
    if (call_)
        return false; // one wait at a time
    BlockingCall call;
    QEventLoop loop;
    connect(&call, &BlockingCall::Done, &loop, &QEventLoop::quit);
    QTimer busy;
    busy.setSingleShot(true);
    connect(&busy, &QTimer::timeout, this, &ListReading::showBusy);
    call_ = &call;
    path_ = path;
    cancelled_ = false;
    busyShown_ = false;
    start(call);
    if (call.Running()) {
        if (Starting && !window_.isVisible())
            window_.show();
        busy.start(BusyDelayMs);
        qApp->installEventFilter(this);
        loop.exec();
        qApp->removeEventFilter(this);
    }
    call_ = nullptr;
    if (busyShown_) {
        SetMousePointer(vbDefault);
        if (window_.StatusBar1 && window_.StatusBar1->PanelText(1) == BusyText(path_))
            window_.StatusBar1->SetPanelText(1, QString());
    }
    return !cancelled_;
}

std::optional<bool> ListReading::FileFound(const QString& path) {
    bool found = false;
    if (!Await<bool>(
            path, [path] { return !DirLookup(path, AnyFileMask).isEmpty(); }, found))
        return std::nullopt;
    return found;
}

void ListReading::Cancel() {
    if (!call_)
        return;
    cancelled_ = true;
    call_->Cancel();
}

void ListReading::showBusy() {
    if (!call_ || !call_->Running())
        return;
    busyShown_ = true;
    // A file opened at start: the window comes rather than waiting unseen.
    if (!window_.isVisible())
        window_.show();
    SetMousePointer(vbHourglass);
    if (window_.StatusBar1)
        window_.StatusBar1->SetPanelText(1, BusyText(path_));
    emit BusyShown();
}

bool ListReading::inWindow(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == &window_ || widget->window() == &window_);
}

bool ListReading::eventFilter(QObject* watched, QEvent* event) {
    if (!call_ || !inWindow(watched))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            Cancel();
        return true;
    case QEvent::ShortcutOverride:
        // Taken here, so that no menu key starts a command meanwhile.
        event->accept();
        return true;
    case QEvent::Close:
        // Closing stops the wait first; then the window closes as it always does.
        if (watched == &window_) {
            event->ignore();
            Cancel();
            QTimer::singleShot(0, &window_, [w = &window_] { w->close(); });
            return true;
        }
        return false;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        // The list is about to be replaced: no command may act on it meanwhile.
        return true;
    default:
        return false;
    }
}
