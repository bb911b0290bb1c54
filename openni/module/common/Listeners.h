// Handlers registered with one of a node's events (new data, mirror changed, new user, ...).
// Raising runs the handlers holding the list's lock, so unregistering waits for a raise in
// progress and a handler is never called after its unregistration has returned. The lock is
// re-entrant: a handler may register or unregister handlers of the same list while it runs.
#pragma once

#include <XnModuleInterface.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace common {

// Handles are unique across every list of the process, so one handle can stand for entries in
// several lists (the new-user and lost-user handlers of one registration).
inline uintptr_t nextListenerHandle() {
    static std::atomic<uintptr_t> next{1};
    return next++;
}

template <typename Handler>
class Listeners {
public:
    // A new registration; its handle goes back to the caller.
    XnStatus add(Handler handler, void* cookie, XnCallbackHandle& handle) {
        const uintptr_t id = nextListenerHandle();
        handle = reinterpret_cast<XnCallbackHandle>(id);
        return attach(handle, handler, cookie);
    }

    // An entry under a handle made by another list's add.
    XnStatus attach(XnCallbackHandle handle, Handler handler, void* cookie) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        entries_.push_back({reinterpret_cast<uintptr_t>(handle), handler, cookie});
        return XN_STATUS_OK;
    }

    void remove(XnCallbackHandle handle) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                       entries_.end());
    }

    // Calls every handler with `args` and its cookie, once. A handler may register or unregister
    // others: one registered during the raise waits for the next; one unregistered during it is
    // not called any more (its cookie may be gone with the registration).
    template <typename... Args>
    void raise(Args... args) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        const std::vector<Entry> before(entries_);
        for (const Entry& e : before) {
            if (e.handler && registered(e.id)) e.handler(args..., e.cookie);
        }
    }

private:
    struct Entry {
        uintptr_t id;
        Handler handler;
        void* cookie;
    };
    bool registered(uintptr_t id) const {  // callers hold lock_
        return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    }
    std::recursive_mutex lock_;
    std::vector<Entry> entries_;
};

// Node state changes: new data, generation started or stopped, mirror, mode, ...
using StateListeners = Listeners<XnModuleStateChangedHandler>;
// Per-user events: new, lost, exit, re-enter.
using UserListeners = Listeners<XnModuleUserHandler>;

}  // namespace common
