#include "platform/desktop/BlockingCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Never destroyed: a worker that comes back from the kernel after the end of main still
// finds it.
struct Gate {
    std::mutex mutex;
    std::condition_variable left;
    int inside = 0;
    bool closed = false;
    bool routineAdded = false;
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
    std::lock_guard lock(g.mutex);
    if (g.closed)
        return false;
    ++g.inside;
    return true;
}

void LeaveWorker() {
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    --g.inside;
    g.left.notify_all();
}

void CloseWorkers(int waitMs) {
    Gate& g = gate();
    std::unique_lock lock(g.mutex);
    g.closed = true;
    g.left.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return g.inside == 0; });
}

bool WorkersClosed() {
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    return g.closed;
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
