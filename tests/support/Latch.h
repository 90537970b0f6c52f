#pragma once
// Holding paths: calls about a held path wait on a worker until the test lets them go.

#include "platform/desktop/BlockingCall.h"
#include "platform/runtime/PathProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <mutex>

// Calls about held paths wait until the test lets them go; both seams, the one of single
// blocking calls and the one of the list's look-ups, go through it.
class Latch {
public:
    void install() {
        platform::BlockingCall::SetHook([this](const QString& path) { pass(path); });
        platform::PathChecker::SetCheck([this](const QString& path) {
            pass(path);
            return platform::ProbePath(path);
        });
    }
    void uninstall() {
        releaseAll();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.isEmpty(); });
        lock.unlock();
        platform::BlockingCall::SetHook(nullptr);
        platform::PathChecker::SetCheck(nullptr);
    }
    void hold(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.remove(path);
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }
    bool waiting(const QString& path) {
        std::lock_guard lock(mutex_);
        return waiting_.contains(path);
    }

private:
    void pass(const QString& path) {
        std::unique_lock lock(mutex_);
        waiting_.insert(path);
        changed_.wait(lock, [&] { return !held_.contains(path); });
        waiting_.remove(path);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    QSet<QString> held_;
    QSet<QString> waiting_;
};

// Runs the event loop until `done` holds; the time allowed runs out only on a fault.
template <class Pred> inline bool spinUntil(Pred done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
