#pragma once
// The one way the interface waits for work that may stall on a path (a look-up, a read or
// a write on a mount that does not answer): the work runs on a worker thread
// (BlockingCall) while the window goes on drawing and answering. After DelayMs the window
// shows that it waits and for what: the busy text in its sign, the wait pointer. Esc gives
// up; an answer that comes after that goes nowhere.
//
// Two kinds of wait go through it:
// - Await: the command waits for the answer before it goes on. The window takes no
//   input meanwhile (a command would act on what is about to change) except Esc, and
//   closing it gives up first and then closes it. What the user does meanwhile is kept, in
//   its order, and posted once the wait is over and the command has gone on with the
//   answer, one event a turn (a key or click that opens a dialog leaves the next ones to
//   the dialog); a wait given up with Esc drops it all:
//   - keys (shortcuts and menu keys included) and an input method's text, each to what has
//     the focus then; a key held down counts once (its auto-repeats are dropped: the user
//     saw none of them act), and a key released meanwhile is released afterwards;
//   - clicks on the window's controls (buttons, toolbar, menu bar, a list's header, fields),
//     to the control clicked, if it is still shown, enabled and not behind a dialog; the
//     focus a click gives moves then, not during the wait, so that the keys typed after
//     the click follow it;
//   - not clicks, drags or a context menu on a list's rows: what lies under the pointer is
//     about to change (rows read in, sorted, added). The window beeps for each such press,
//     and for a drag on a control, which is dropped as well.
// - Start: the window goes on being used while the work runs (the editor's look at a
//   path); the answer comes to a function later. The window decides what Esc does
//   (GiveUp).

#include "platform/desktop/BlockingCall.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;
class QLabel;

namespace platform {

class Door : public QObject {
    Q_OBJECT
public:
    // The door of `window`, made on first use (a child of it).
    static Door& Of(QWidget& window);

    // How long work may run before the window shows that it waits.
    static constexpr int DelayMs = 300;

    // Where the window shows the busy text: `show(text)` when it begins to show that it
    // waits, `show(QString())` when the wait is over. Without one, the door shows the text
    // in a line of its own along the window's bottom edge.
    void SetSign(std::function<void(const QString& text)> show);

    // A window not shown yet is shown as soon as a wait begins (the program's start).
    bool ShowAtOnce = false;

    // Runs `work`, about `path`, on a worker and returns once it has answered, with its
    // result in `result`; returns false, `result` untouched, when the user gave up (or
    // another wait runs). `text` is what the window shows after DelayMs.
    template <class T>
    bool Await(const QString& path, const QString& text, std::function<T()> work, T& result) {
        bool answered = false;
        const bool waited = await(path, text, [&] {
            call_->Run<T>(path, std::move(work), [&](T r) {
                result = std::move(r);
                answered = true;
            });
        });
        return waited && answered;
    }

    // Runs `work` on a worker and returns at once; `answer` gets its result here later,
    // unless the wait was given up first. A wait that runs is given up.
    template <class T>
    void Start(const QString& path, const QString& text, std::function<T()> work,
               std::function<void(T)> answer) {
        begin(path, text);
        call_->Run<T>(path, std::move(work), [this, answer = std::move(answer)](T r) {
            end();
            answer(std::move(r));
        });
    }

    // Holds the window's input, as an Await does, until the running Start wait has
    // answered (its answer function has run); returns false when the user gave up. Returns
    // true at once when no Start wait runs.
    bool Hold();

    // Gives up the wait that runs.
    void GiveUp();
    // Whether a wait runs.
    bool Busy() const { return call_->Running(); }
    // The path the running wait is about.
    QString Path() const { return call_->RunningPath(); }
    // Whether the window shows that it waits.
    bool Shown() const { return shown_; }
    // Runs the event loop until the running work has answered or `timeoutMs` has passed
    // (for tests); returns whether nothing runs any more.
    bool WaitForAnswer(int timeoutMs = 30000);

    // For the application object: takes a press from the window system on a window whose
    // input a door holds before Qt acts on it (a press gives the focus before any event
    // filter sees it); returns whether it was taken.
    static bool TakePress(QObject* receiver, QEvent* event);

    ~Door() override;

signals:
    // The window shows that it waits.
    void SignShown();
    // The wait is over: answered or given up.
    void Finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Door(QWidget& window);
    void setHolding(bool on);
    bool await(const QString& path, const QString& text, const std::function<void()>& start);
    void begin(const QString& path, const QString& text);
    void end();
    void showSign();
    void hideLine();
    bool inWindow(QObject* watched) const;
    // The held input's end: what was kept goes out from the event loop, unless given up.
    void release();
    void handOver();
    QWidget* keyTarget() const;
    // Keeps `event` for after the wait; `to` is the control clicked (none for keys).
    void keep(const QEvent* event, QWidget* to);
    // Whether `key` repeats a key held down (dropping the release kept of the pair).
    bool repeated(const QKeyEvent& key);
    // Whether a click on `widget` lands on a list's rows (not its header).
    static bool onRows(const QWidget* widget);
    bool holdMouse(QWidget* watched, QEvent* event);

    // What the user did while the input was held.
    struct Kept {
        std::unique_ptr<QEvent> event;
        QPointer<QWidget> to; // the control clicked; keys go to what has the focus then
        bool mouse = false;
    };

    QWidget& window_;
    BlockingCall* call_;
    QTimer* delay_;
    std::function<void(const QString&)> sign_;
    QLabel* line_ = nullptr;
    QSize grownFrom_, grownMin_, grownMax_; // the window's size before the line was added
    QString text_;
    bool holding_ = false; // an Await runs: the window's input is held
    bool gaveUp_ = false;
    bool shown_ = false;
    bool heldPointer_ = false; // the sign shows the application's wait pointer
    std::deque<Kept> kept_;
    const QEvent* inFlight_ = nullptr; // the event handed over last (compared, never read)
    bool pressKept_ = false;           // a press on a control kept, its release not yet come
    bool pressDropped_ = false;        // a press dropped: its release goes with it
    QPointF pressedAt_;                // where the kept press was, on the screen
};

// The door, enforced: the program's functions that touch the file system (DirLookup,
// GetAttr, the path probes, the entry file's and the help file's reads and writes, the
// opener's checks) call OffInterfaceThread first. Armed, a call made on the interface
// thread while it handles an event (a key, a click, a timer, an answer) ends the program
// with the function named: it belongs on a worker, through the door. The program's start
// before its event loop and the settings file beside it are allowed (see the README).
// Armed in debug builds, in the unit suite, and where TANABX_CHECK_THREADS=1 is set.
void OffInterfaceThread(const char* what);
void ArmInterfaceThreadChecks(bool armed);
bool InterfaceThreadChecksArmed();

// The program's application object: counts the events the interface thread is handling,
// for OffInterfaceThread.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace platform
