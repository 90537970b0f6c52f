// The gate every worker passes around the program's code (EnterWorker, LeaveWorker): once
// closed, no work enters, and closing waits for the work inside to leave, however many
// workers pass it at the same moment. Closing is for good, so each case runs in a process
// of its own.

#include "platform/desktop/BlockingCall.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Far longer than any of these waits should take: a close that ran out of time instead
// of being woken shows as having taken it.
constexpr int CloseWaitMs = 20000;

// Exits with 0 when `ok`, with `code` otherwise.
void check(bool ok, int code) {
    if (!ok)
        std::_Exit(code);
}

void manyPassingAtOnce() {
    std::atomic<int> inside{0};
    std::atomic<bool> stop{false};
    std::atomic<long> passes{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&] {
            while (!stop.load()) {
                if (!EnterWorker())
                    continue;
                ++inside;
                ++passes;
                --inside;
                LeaveWorker();
            }
        });
    while (passes.load() < 100000)
        std::this_thread::yield();
    QElapsedTimer took;
    took.start();
    CloseWorkers(CloseWaitMs);
    check(took.elapsed() < CloseWaitMs, 2); // woken, not timed out
    check(WorkersClosed(), 3);
    check(inside.load() == 0, 4);
    const long after = passes.load();
    check(!EnterWorker(), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    check(passes.load() == after, 6); // nobody got in since
    stop = true;
    for (std::thread& t : workers)
        t.join();
    std::_Exit(0);
}

} // namespace

TEST(WorkerGate, ClosingWhileManyPassWaitsForThoseInsideAndLetsNoneIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(manyPassingAtOnce(), ::testing::ExitedWithCode(0), "");
}

namespace {

void oneHeldInside() {
    std::atomic<bool> entered{false}, release{false}, closed{false};
    std::thread holder([&] {
        check(EnterWorker(), 2);
        entered = true;
        while (!release.load())
            std::this_thread::yield();
        LeaveWorker();
    });
    while (!entered.load())
        std::this_thread::yield();
    QElapsedTimer took;
    took.start();
    std::thread closer([&] {
        CloseWorkers(CloseWaitMs);
        closed = true;
    });
    while (!WorkersClosed())
        std::this_thread::yield();
    check(!EnterWorker(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    check(!closed.load(), 4); // still waiting for the holder
    release = true;
    holder.join();
    closer.join();
    check(took.elapsed() < CloseWaitMs, 5); // woken by the leave
    std::_Exit(0);
}

} // namespace

TEST(WorkerGate, ClosingReturnsOnlyOnceTheLastWorkInsideHasLeft) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(oneHeldInside(), ::testing::ExitedWithCode(0), "");
}
