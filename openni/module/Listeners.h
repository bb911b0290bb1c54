// Handlers registered with one of a node's events (new data, mirror changed, ...). Raising runs
// the handlers holding the lock, so unregistering waits for a raise in progress and a handler is
// never called after its unregistration has returned.
#pragma once

#include <XnModuleInterface.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vcam {

class Listeners {
public:
    XnStatus add(XnModuleStateChangedHandler handler, void* cookie, XnCallbackHandle& handle) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        const uintptr_t id = nextId_++;
        entries_.push_back({id, handler, cookie});
        handle = reinterpret_cast<XnCallbackHandle>(id);
        return XN_STATUS_OK;
    }

    void remove(XnCallbackHandle handle) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                       entries_.end());
    }

    void raise() {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (const Entry& e : std::vector<Entry>(entries_)) e.handler(e.cookie);
    }

private:
    struct Entry {
        uintptr_t id;
        XnModuleStateChangedHandler handler;
        void* cookie;
    };
    std::recursive_mutex lock_;
    std::vector<Entry> entries_;
    uintptr_t nextId_ = 1;
};

}  // namespace vcam
