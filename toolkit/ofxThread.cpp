#include "ofxThread.h"

#include "ofLog.h"

ofxThread::~ofxThread() {
    // Derived classes stop their worker in their own destructor; this only reclaims a worker
    // that has already returned (or, as a last resort, stops one that was left running).
    waitForThread(true);
}

void ofxThread::startThread(bool blockingLock, bool verboseMessages) {
    if (threadRunning) {
        if (verbose) ofLog(OF_LOG_WARNING, "ofxThread: thread already running");
        return;
    }
    if (worker.joinable()) worker.join();  // a worker that ended by itself
    blocking = blockingLock;
    verbose = verboseMessages;
    threadRunning = true;
    worker = std::thread(&ofxThread::run, this);
}

void ofxThread::run() {
    threadedFunction();
    threadRunning = false;
}

void ofxThread::stopThread() { threadRunning = false; }

void ofxThread::waitForThread(bool stop) {
    if (stop) stopThread();
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
}

bool ofxThread::lock() {
    if (blocking) {
        mutex.lock();
        return true;
    }
    return mutex.try_lock();
}

void ofxThread::unlock() { mutex.unlock(); }
