#pragma once
// One call that may block on a path (a stat, an open, a read of a file on a mount that
// stalls), run on a thread of its own so that the interface thread never waits for it.
// The answer comes back on the caller's thread, unless the call was cancelled or the
// caller is gone by then; a call stuck in the kernel keeps only its own thread.
//
// At the end of the program, work still running is given a moment to finish; an answer
// that comes after that goes nowhere, and the end never waits for a call that hangs.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class BlockingCall : public QObject {
    Q_OBJECT
public:
    explicit BlockingCall(QObject* parent = nullptr);
    ~BlockingCall() override;

    // Runs `work` on a worker thread; `answer` gets its result here. An earlier call that
    // has not answered yet is forgotten.
    template <class T>
    void Run(const QString& path, std::function<T()> work, std::function<void(T)> answer) {
        start(path, [work = std::move(work), answer = std::move(answer)]() -> Delivery {
            auto result = std::make_shared<T>(work());
            return [answer, result] { answer(std::move(*result)); };
        });
    }
    // Forgets the running call: its answer, when it comes, is dropped.
    void Cancel();
    // Whether a call runs whose answer is still awaited.
    bool Running() const { return running_; }
    // The path the running call is about.
    QString RunningPath() const { return running_ ? path_ : QString(); }
    // Runs the event loop until the awaited answer has been handled, or `timeoutMs` has
    // passed; returns whether nothing is awaited any more.
    bool Wait(int timeoutMs = 30000);

    // Called on the worker, with the call's path, before every call's work; tests make it
    // wait for a latch. nullptr removes it.
    static void SetHook(std::function<void(const QString& path)> hook);

signals:
    // The awaited answer has been handled, or the call was cancelled.
    void Done();

private:
    using Delivery = std::function<void()>;
    struct Box;
    void start(const QString& path, std::function<Delivery()> work);
    void deliver(quint64 generation, const Delivery& delivery);

    std::shared_ptr<Box> box_;
    quint64 generation_ = 0;
    bool running_ = false;
    QString path_;
};

// Work that a worker thread runs in the program's code: entered before, left after. After
// CloseWorkers no work enters any more (Enter returns false), so work that returns from a
// blocking call late does nothing further.
bool EnterWorker();
void LeaveWorker();
// Lets no further work enter and waits up to `waitMs` for the work inside to leave.
void CloseWorkers(int waitMs = 300);
// Makes CloseWorkers run when the application object goes (once there is one).
void CloseWorkersWithTheApplication();
// Whether CloseWorkers has run.
bool WorkersClosed();

} // namespace platform
