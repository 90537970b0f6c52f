#include "platform/desktop/DialogFocus.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform {
namespace {

// Where the focus goes once a window that is no dialog closes; a child of that window.
class FocusReturn : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> to;
};

// (A class without a meta-object of its own: findChild would take any child for it.)
FocusReturn* focusReturnOf(const QObject* window) {
    for (QObject* child : window->children())
        if (auto* back = dynamic_cast<FocusReturn*>(child))
            return back;
    return nullptr;
}

// Once the events of the closing have been handled: the modal window still open (a
// dialog under the one that closed) or else the owner's window takes the focus, unless
// the program has meanwhile handed it to a window of its own.
void giveFocusBack(const QPointer<QWidget>& owner) {
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = owner;
    if (!target || !target->isVisible() || target->isMinimized())
        return;
    QWidget* active = QApplication::activeWindow();
    if (active && active != target && active->isVisible())
        return;
    target->activateWindow();
    target->raise();
}

class DialogFocusKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide)
            return false;
        auto* dialog = qobject_cast<QWidget*>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        const FocusReturn* to = focusReturnOf(dialog);
        if (!qobject_cast<QDialog*>(dialog) && !to)
            return false;
        // Only a dialog that had the focus hands it on: another program's window the
        // user has gone to meanwhile keeps it.
        const QWidget* active = QApplication::activeWindow();
        if (active && active != dialog)
            return false;
        QWidget* parent = to ? to->to.data() : dialog->parentWidget();
        QPointer<QWidget> owner = parent ? parent->window() : nullptr;
        QTimer::singleShot(0, this, [owner] { giveFocusBack(owner); });
        return false;
    }
};

} // namespace

void ReturnFocusOnClose(QWidget* window, QWidget* to) {
    KeepFocusAfterDialogs();
    FocusReturn* back = focusReturnOf(window);
    if (!back)
        back = new FocusReturn(window);
    back->to = to;
}

void KeepFocusAfterDialogs() {
    static DialogFocusKeeper* keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new DialogFocusKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace platform
