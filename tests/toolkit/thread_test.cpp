// The worker-thread base class with real threads.

#include "ofxThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using namespace std::chrono_literals;

class Counter : public ofxThread {
public:
    // Joins here, while the counters and this class's threadedFunction still exist; by the time
    // the base destructor runs, both are gone under the worker.
    ~Counter() override { waitForThread(true); }
    std::atomic<int> turns{0};
    std::atomic<bool> sawLockTaken{false};

protected:
    void threadedFunction() override {
        while (isThreadRunning()) {
            if (lock()) {
                ++turns;
                unlock();
            } else {
                // Reached only when lock() gives up instead of waiting; the lock test uses it as
                // proof that the worker tried and was refused.
                sawLockTaken = true;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
};

TEST(Thread, WaitForThreadStopsAndJoinsTheWorker) {
    Counter counter;
    counter.startThread(true, false);
    EXPECT_TRUE(counter.isThreadRunning());
    while (counter.turns < 3) std::this_thread::sleep_for(1ms);
    counter.waitForThread(true);
    EXPECT_FALSE(counter.isThreadRunning());
    // A worker still alive would add up to about 20 turns during the sleep below, at one turn per
    // millisecond.
    int after = counter.turns;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(counter.turns, after);   // nothing runs any more
}

TEST(Thread, LockIsReentrantAndKeepsTheWorkerOut) {
    Counter counter;
    counter.startThread(false, false);   // the worker only tries the lock
    ASSERT_TRUE(counter.lock());
    ASSERT_TRUE(counter.lock());          // same thread again
    counter.unlock();                     // still held once
    while (!counter.sawLockTaken) std::this_thread::sleep_for(1ms);
    // The worker raises turns only under the lock, which this thread holds, so the count is steady
    // from here until the last unlock().
    int whileHeld = counter.turns;
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(counter.turns, whileHeld);
    counter.unlock();
    while (counter.turns == whileHeld) std::this_thread::sleep_for(1ms);
    counter.waitForThread(true);
}

TEST(Thread, AWorkerThatReturnsIsNoLongerRunning) {
    struct Once : ofxThread {
        void threadedFunction() override {}
    } once;
    once.startThread();
    once.waitForThread(false);
    EXPECT_FALSE(once.isThreadRunning());
}
}  // namespace
