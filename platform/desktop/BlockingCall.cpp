#include "platform/desktop/BlockingCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Never destroyed: a worker that comes back from the kernel after the end of main still
// finds it.
// Entering, leaving and asking whether it is closed touch one atomic word and take no
// lock: every look-up of a path passes the gate, on several workers at once. Only
// closing waits, and only then does leaving wake it.
struct Gate {
    static constexpr unsigned Closed = 1u << 31;
    std::atomic<unsigned> state{0}; // the work inside, and Closed
    std::mutex mutex;               // for `left` only
    std::condition_variable left;
    bool routineAdded = false; // under mutex
};

Gate& gate() {
    static Gate* g = new Gate;
    return *g;
}

void closeAtExit() {
    CloseWorkers();
}

std::mutex& hookMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::function<void(const QString&)>& hook() {
    static auto* h = new std::function<void(const QString&)>;
    return *h;
}

} // namespace

bool EnterWorker() {
    Gate& g = gate();
    unsigned state = g.state.load(std::memory_order_relaxed);
    do {
        if (state & Gate::Closed)
            return false;
    } while (!g.state.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed));
    return true;
}

void LeaveWorker() {
    Gate& g = gate();
    // Closing sets its bit and then looks at the count under the lock: either it sees
    // this leave, or this leave sees the bit and wakes it under that lock.
    if (g.state.fetch_sub(1, std::memory_order_release) & Gate::Closed) {
        std::lock_guard lock(g.mutex);
        g.left.notify_all();
    }
}

void CloseWorkers(int waitMs) {
    Gate& g = gate();
    std::unique_lock lock(g.mutex);
    g.state.fetch_or(Gate::Closed, std::memory_order_acq_rel);
    g.left.wait_for(lock, std::chrono::milliseconds(waitMs),
                    [&] { return (g.state.load(std::memory_order_acquire) & ~Gate::Closed) == 0; });
}

bool WorkersClosed() {
    return (gate().state.load(std::memory_order_acquire) & Gate::Closed) != 0;
}

void CloseWorkersWithTheApplication() {
    Gate& g = gate();
    {
        std::lock_guard lock(g.mutex);
        if (g.routineAdded || !QCoreApplication::instance())
            return;
        g.routineAdded = true;
    }
    qAddPostRoutine(closeAtExit);
}

struct BlockingCall::Box {
    QMutex mutex;
    BlockingCall* receiver = nullptr;
};

BlockingCall::BlockingCall(QObject* parent) : QObject(parent), box_(std::make_shared<Box>()) {
    box_->receiver = this;
    CloseWorkersWithTheApplication();
}

BlockingCall::~BlockingCall() {
    QMutexLocker lock(&box_->mutex);
    box_->receiver = nullptr;
}

void BlockingCall::start(const QString& path, std::function<Delivery()> work) {
    const quint64 generation = ++generation_;
    running_ = true;
    path_ = path;
    std::thread([box = box_, generation, path, work = std::move(work)] {
        {
            std::function<void(const QString&)> wait;
            {
                std::lock_guard lock(hookMutex());
                wait = hook();
            }
            if (wait)
                wait(path);
        }
        if (!EnterWorker())
            return;
        Delivery delivery;
        try {
            delivery = work();
        } catch (...) {
            // Nothing to hand back; the caller still hears that the call is over.
        }
        {
            QMutexLocker lock(&box->mutex);
            if (box->receiver && !WorkersClosed()) {
                BlockingCall* receiver = box->receiver;
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, generation, delivery = std::move(delivery)] {
                        receiver->deliver(generation, delivery);
                    },
                    Qt::QueuedConnection);
            }
        }
        LeaveWorker();
    }).detach();
}

void BlockingCall::deliver(quint64 generation, const Delivery& delivery) {
    if (generation != generation_ || !running_)
        return; // cancelled, or a later call runs
    running_ = false;
    if (delivery)
        delivery();
    emit Done();
}

void BlockingCall::Cancel() {
    if (!running_)
        return;
    running_ = false;
    ++generation_;
    emit Done();
}

bool BlockingCall::Wait(int timeoutMs) {
    if (!running_)
        return true;
    QEventLoop loop;
    connect(this, &BlockingCall::Done, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !running_;
}

void BlockingCall::SetHook(std::function<void(const QString& path)> h) {
    std::lock_guard lock(hookMutex());
    hook() = std::move(h);
}

} // namespace platform
