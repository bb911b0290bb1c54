#pragma once
// A worker thread with one re-entrant lock, for the camera's capture loop.
// Derive, override threadedFunction, loop while isThreadRunning().

#include <atomic>
#include <mutex>
#include <thread>

class ofxThread {
public:
    ofxThread() = default;
    virtual ~ofxThread();
    ofxThread(const ofxThread&) = delete;
    ofxThread& operator=(const ofxThread&) = delete;

    // blocking: lock() waits for the lock; otherwise it only tries. verbose: log thread messages.
    void startThread(bool blocking = true, bool verbose = false);
    // Clears the running flag; the worker ends at its next check.
    void stopThread();
    // With stop, clears the running flag first; then waits for the worker to end.
    void waitForThread(bool stop = true);
    bool isThreadRunning() const { return threadRunning; }
    // The worker's handle while it runs: its own CPU clock (pthread_getcpuclockid) tells what
    // the worker costs, apart from the threads of the libraries it calls.
    std::thread::native_handle_type workerHandle() { return worker.native_handle(); }

    // Re-entrant: the thread that holds the lock may take it again. Returns false only when
    // the lock is not blocking and someone else holds it.
    bool lock();
    void unlock();

protected:
    virtual void threadedFunction() {}

private:
    void run();

    std::thread worker;
    std::recursive_mutex mutex;
    std::atomic<bool> threadRunning{false};
    bool blocking = true;
    bool verbose = false;
};
